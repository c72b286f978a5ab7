/*
 * Starts openbox on a harness server with a private configuration and log folder, and does not
 * return until the window manager is really working. It first waits for openbox to publish an EWMH
 * check window that names itself. It then waits for openbox to reparent a probe window into a
 * frame. In each wait, openbox ending early or the deadline passing stops the process and throws
 * with the reason. The destructor stops whatever process is still recorded in pid_.
 */
#include "tests/harness/detail.h"

#include <X11/Xatom.h>

#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace xh {
namespace {

// Openbox's defaults, without the user's own rc.xml getting in.
constexpr char rc_xml[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <desktops><number>1</number></desktops>
</openbox_config>
)";

// O_EXCL makes an existing file an error rather than something to overwrite. sizeof - 1 leaves out
// the literal's terminating NUL. A short write counts as failure, and the descriptor is closed
// before either throw.
void write_config(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("WindowManager: cannot create its configuration file");
    const ssize_t want = sizeof rc_xml - 1;
    const bool ok = write(fd, rc_xml, want) == want;
    close(fd);
    if (!ok)
        throw std::runtime_error("WindowManager: cannot write its configuration file");
}

// Reads one 32-bit WINDOW value and returns 0 when the property is absent, has another type or
// format, or the request fails. Xlib's buffer is freed on every path.
Window window_property(Display* dpy, Window w, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window result = 0;
    if (XGetWindowProperty(dpy, w, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        result = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return result;
}

}  // namespace

WindowManager::WindowManager(const Xvfb& server) {
    // folder_ is a member, so its directory already exists here and is removed with the object.
    const std::string config = folder_ / "rc.xml";
    write_config(config);
    detail::Spawn what;
    what.argv = {"openbox", "--sm-disable", "--config-file", config};
    what.env["DISPLAY"] = server.name();
    // Its log goes to its own folder, not the user's cache.
    what.env["XDG_CACHE_HOME"] = folder_.path();
    try {
        pid_ = detail::spawn(what);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("openbox could not be started: ") + e.what());
    }

    Display* dpy = server.display();
    const Window root = DefaultRootWindow(dpy);
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    int status = 0;
    bool ended = false;
    // Stops openbox only while it has not been reaped already, since a reaped pid may name another
    // process. It then clears pid_ and throws.
    auto fail = [&](const std::string& why) {
        if (!ended)
            detail::stop(pid_, SIGTERM, std::chrono::seconds(2));
        pid_ = -1;
        throw std::runtime_error("openbox " + why);
    };

    // It announces itself (a check window naming itself, as EWMH has it) early in its start.
    const bool announced = wait_until(
        [&] {
            // Reaping first makes an openbox that crashed end the wait at once instead of at the
            // deadline. The assignment both records the end and returns true.
            if (detail::reap(pid_, status))
                return ended = true;
            XSync(dpy, False);
            Window w = window_property(dpy, root, check);
            // Root's property must point at a window whose own property points back at itself, so
            // a stale root property left by another window is not taken.
            return w != 0 && window_property(dpy, w, check) == w;
        },
        kEventually);
    if (ended)
        fail("ended with status " + std::to_string(status) + " before managing the screen");
    if (!announced)
        fail("did not announce itself in time");

    // Map requests that come before its start is over are lost, so wait until it has framed a
    // window of ours; a request that went unanswered is repeated.
    Window probe = XCreateSimpleWindow(dpy, root, 0, 0, 1, 1, 0, 0, 0);
    XStoreName(dpy, probe, "orvanta-harness-probe");
    // Starting one second in the past makes the first poll map the probe at once; after that it is
    // mapped again every 200 ms until framed.
    auto last_map = Clock::now() - std::chrono::seconds(1);
    const bool managing = wait_until(
        [&] {
            if (detail::reap(pid_, status))
                return ended = true;
            if (Clock::now() - last_map > std::chrono::milliseconds(200)) {
                XMapWindow(dpy, probe);
                last_map = Clock::now();
            }
            XSync(dpy, False);
            // A parent other than root means openbox has put the probe in a frame, so it is
            // handling map requests.
            return parent(dpy, probe) != root;
        },
        kEventually);
    // The probe is destroyed whether or not the wait succeeded, before any throw.
    XDestroyWindow(dpy, probe);
    XSync(dpy, False);
    if (ended)
        fail("ended with status " + std::to_string(status) + " before managing the screen");
    if (!managing)
        fail("did not manage windows in time");
}

// pid_ is positive only after a successful start; a failed start clears it in fail.
WindowManager::~WindowManager() {
    if (pid_ > 0)
        detail::stop(pid_, SIGTERM, std::chrono::seconds(5));
}

}  // namespace xh
