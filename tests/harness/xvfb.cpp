#include "tests/harness/detail.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace xh {
namespace {

constexpr auto start_deadline = kEventually;

// Xvfb talks a lot on stderr (xkbcomp warnings); keep it aside and show it only on failure.
int open_log() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/orvanta-xvfb-XXXXXX";
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        unlink(pattern.c_str());
    return fd;
}

std::string read_log(int fd) {
    std::string text;
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t n;
    off_t at = 0;
    while ((n = pread(fd, buffer, sizeof buffer, at)) > 0) {
        text.append(buffer, static_cast<size_t>(n));
        at += n;
    }
    // The first lines say why it failed; a crash's backtrace follows them.
    if (text.size() > 2000)
        text = text.substr(0, 2000) + "...";
    return text;
}

constexpr int timed_out = -1;
constexpr int ended = -2;

// The display number Xvfb writes to -displayfd once it accepts connections.
int read_display_number(int fd) {
    std::string digits;
    const auto deadline = Clock::now() + start_deadline;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return timed_out;
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            return timed_out;
        if (r < 0)
            return ended;
        char c;
        ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return ended;
        if (c == '\n')
            break;
        if (c < '0' || c > '9')
            return ended;
        digits += c;
    }
    return digits.empty() ? ended : std::atoi(digits.c_str());
}

// A server started and named on its -displayfd pipe.
struct Started {
    pid_t pid = -1;
    int number = 0;
};

// Starts the server of argv (what names it in errors) with -displayfd added and waits until it
// names its display; throws with its output when it fails.
Started start_server(const std::string& what, std::vector<std::string> argv,
                     std::map<std::string, std::string> env) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error(what + ": pipe: " + std::strerror(errno));
    const int log = open_log();

    detail::Spawn spawn;
    spawn.argv = std::move(argv);
    spawn.argv.insert(spawn.argv.begin() + 1, {"-displayfd", std::to_string(fds[1])});
    spawn.env = std::move(env);
    spawn.inherit_fd = fds[1];
    spawn.output_fd = log;
    Started started;
    try {
        started.pid = detail::spawn(spawn);
    } catch (const std::exception& e) {
        close(fds[0]);
        close(fds[1]);
        if (log >= 0)
            close(log);
        throw std::runtime_error(what + " could not be started (is it installed?): " + e.what());
    }
    close(fds[1]);
    const int number = read_display_number(fds[0]);
    close(fds[0]);

    auto fail = [&](const std::string& why) {
        if (started.pid > 0)
            detail::stop(started.pid, SIGTERM, std::chrono::seconds(2));
        std::string output = read_log(log);
        if (log >= 0)
            close(log);
        throw std::runtime_error(what + ": " + why +
                                 (output.empty() ? "" : "; its output:\n" + output));
    };
    if (number == ended) {
        int status = 0;
        if (wait_until([&] { return detail::reap(started.pid, status); },
                       std::chrono::seconds(2))) {
            started.pid = -1;
            fail("ended with status " + std::to_string(status) + " before it was ready");
        }
        fail("closed its -displayfd pipe without naming a display");
    }
    if (number == timed_out)
        fail("named no display within " + std::to_string(start_deadline.count() / 1000) + " s");
    if (log >= 0)
        close(log);
    started.number = number;
    return started;
}

std::vector<std::string> xvfb_argv(int width, int height) {
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    return {"Xvfb", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
}

std::string display_name(int number) {
    // Appended, not ":" + text: GCC 12 at -O3 takes that for an overlapping copy (-Wrestrict).
    std::string name = ":";
    name += std::to_string(number);
    return name;
}

// The server's own monitor gives way to the ones asked for: its CRTCs are switched off (the
// screen keeps its size) and each monitor is added as RandR 1.5 has it.
bool set_monitors(Display* dpy, const std::vector<Monitor>& monitors, int dpi) {
    const Window root = DefaultRootWindow(dpy);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(dpy, &event_base, &error_base) ||
        !XRRQueryVersion(dpy, &major, &minor) || major < 1 || (major == 1 && minor < 5))
        return false;
    detail::reset_x_error();
    XRRScreenResources* resources = XRRGetScreenResources(dpy, root);
    if (!resources)
        return false;
    for (int i = 0; i < resources->ncrtc; ++i)
        XRRSetCrtcConfig(dpy, resources, resources->crtcs[i], CurrentTime, 0, 0, None, RR_Rotate_0,
                         nullptr, 0);
    XRRFreeScreenResources(resources);
    for (size_t i = 0; i < monitors.size(); ++i) {
        const Monitor& m = monitors[i];
        XRRMonitorInfo* info = XRRAllocateMonitor(dpy, 0);
        const std::string name = "orvanta-test-" + std::to_string(i);
        info->name = XInternAtom(dpy, name.c_str(), False);
        info->primary = m.primary;
        info->automatic = False;
        info->x = m.x;
        info->y = m.y;
        info->width = m.width;
        info->height = m.height;
        info->mwidth = m.width * 254 / (dpi * 10);
        info->mheight = m.height * 254 / (dpi * 10);
        XRRSetMonitor(dpy, root, info);
        XRRFreeMonitors(info);
    }
    XSync(dpy, False);
    int count = 0;
    XRRMonitorInfo* listed = XRRGetMonitors(dpy, root, True, &count);
    if (listed)
        XRRFreeMonitors(listed);
    return detail::last_x_error() == Success && count == static_cast<int>(monitors.size());
}

}  // namespace

Xvfb::Xvfb(XvfbOptions options) : options_(std::move(options)) {
    // Children inherit it; Mesa then always takes llvmpipe, the same on every machine.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    detail::install_error_handler();

    std::vector<std::string> argv;
    std::map<std::string, std::string> env;
    if (options_.heads.size() > 1) {
        // Heads side by side from the left, each its own Xephyr window on a private Xvfb.
        options_.width = 0;
        options_.height = 0;
        argv = {"Xephyr", "+xinerama"};
        for (const Head& head : options_.heads) {
            options_.width += head.width;
            options_.height = std::max(options_.height, head.height);
            argv.insert(argv.end(), {"-screen", std::to_string(head.width) + "x" +
                                                    std::to_string(head.height)});
        }
        argv.insert(argv.end(), {"-nolisten", "tcp", "-noreset"});
        const Started host = start_server("Xvfb", xvfb_argv(options_.width, options_.height), {});
        host_pid_ = host.pid;
        env = {{"DISPLAY", display_name(host.number)}};
    } else {
        argv = xvfb_argv(options_.width, options_.height);
    }
    if (!options_.glx)
        argv.insert(argv.end(), {"-extension", "GLX"});
    Started server;
    try {
        server = start_server(argv.front(), argv, env);
    } catch (...) {
        stop();  // the host of Xephyr's heads
        throw;
    }
    pid_ = server.pid;
    name_ = display_name(server.number);
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) {
        stop();
        throw std::runtime_error("cannot open display " + name_);
    }

    // Read by Xft and by our toolkit for the screen's dots per inch.
    const std::string resources = "Xft.dpi:\t" + std::to_string(options_.dpi) + "\n";
    XChangeProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
    XSync(display_, False);
    if (!options_.monitors.empty() && !set_monitors(display_, options_.monitors, options_.dpi)) {
        stop();
        throw std::runtime_error("the server on " + name_ + " did not take the monitors");
    }
}

void Xvfb::stop() {
    if (display_)
        XCloseDisplay(display_);
    display_ = nullptr;
    if (pid_ > 0)
        detail::stop(pid_, SIGTERM, std::chrono::seconds(5));
    pid_ = -1;
    if (host_pid_ > 0)
        detail::stop(host_pid_, SIGTERM, std::chrono::seconds(5));
    host_pid_ = -1;
}

Xvfb::~Xvfb() {
    stop();
}

void Xvfb::export_display() const {
    setenv("DISPLAY", name_.c_str(), 1);
}

}  // namespace xh
