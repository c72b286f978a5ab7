#include "tests/harness/detail.h"

#include <X11/Xatom.h>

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

}  // namespace

Xvfb::Xvfb(XvfbOptions options) : options_(options) {
    // Children inherit it; Mesa then always takes llvmpipe, the same on every machine.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    detail::install_error_handler();

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("Xvfb: pipe: ") + std::strerror(errno));
    const int log = open_log();

    detail::Spawn what;
    what.argv = {"Xvfb",
                 "-displayfd",
                 std::to_string(fds[1]),
                 "-screen",
                 "0",
                 std::to_string(options_.width) + "x" + std::to_string(options_.height) + "x24",
                 "-nolisten",
                 "tcp",
                 "-noreset"};
    if (!options_.glx) {
        what.argv.push_back("-extension");
        what.argv.push_back("GLX");
    }
    what.inherit_fd = fds[1];
    what.output_fd = log;
    try {
        pid_ = detail::spawn(what);
    } catch (const std::exception& e) {
        close(fds[0]);
        close(fds[1]);
        if (log >= 0)
            close(log);
        throw std::runtime_error(std::string("Xvfb could not be started (is xvfb installed?): ") +
                                 e.what());
    }
    close(fds[1]);
    const int number = read_display_number(fds[0]);
    close(fds[0]);

    auto fail = [&](const std::string& why) {
        if (pid_ > 0)
            detail::stop(pid_, SIGTERM, std::chrono::seconds(2));
        pid_ = -1;
        std::string output = read_log(log);
        if (log >= 0)
            close(log);
        throw std::runtime_error("Xvfb: " + why +
                                 (output.empty() ? "" : "; its output:\n" + output));
    };
    if (number == ended) {
        int status = 0;
        if (wait_until([&] { return detail::reap(pid_, status); }, std::chrono::seconds(2))) {
            pid_ = -1;
            fail("ended with status " + std::to_string(status) + " before it was ready");
        }
        fail("closed its -displayfd pipe without naming a display");
    }
    if (number == timed_out)
        fail("named no display within " + std::to_string(start_deadline.count() / 1000) + " s");
    name_ = ":" + std::to_string(number);
    display_ = XOpenDisplay(name_.c_str());
    if (!display_)
        fail("cannot open display " + name_);
    if (log >= 0)
        close(log);

    // Read by Xft and by our toolkit for the screen's dots per inch.
    const std::string resources = "Xft.dpi:\t" + std::to_string(options_.dpi) + "\n";
    XChangeProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
    XSync(display_, False);
}

Xvfb::~Xvfb() {
    if (display_)
        XCloseDisplay(display_);
    if (pid_ > 0)
        detail::stop(pid_, SIGTERM, std::chrono::seconds(5));
}

void Xvfb::export_display() const {
    setenv("DISPLAY", name_.c_str(), 1);
}

}  // namespace xh
