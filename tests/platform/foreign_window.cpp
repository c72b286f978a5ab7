// Another client for the tests: one top-level window with a title.
// foreign_window TITLE WIDTH HEIGHT MAPPED TAKE_FOCUS
// SIGUSR1 destroys the window (the process stays); SIGUSR2 gives the window the input focus.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Set only by the signal handlers and read by the main loop. destroy_requested is never cleared;
// the loop zeroes w instead, so the window is destroyed once and later focus requests are ignored.
volatile sig_atomic_t destroy_requested = 0;
volatile sig_atomic_t focus_requested = 0;

void on_usr1(int) {
    destroy_requested = 1;
}
void on_usr2(int) {
    focus_requested = 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fputs("usage: foreign_window TITLE WIDTH HEIGHT MAPPED TAKE_FOCUS\n", stderr);
        return 2;
    }
    // The handlers are installed before anything else, so an early SIGUSR1 or SIGUSR2 is not met
    // by the default action, which ends the process.
    signal(SIGUSR1, on_usr1);
    signal(SIGUSR2, on_usr2);
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        return 1;
    }
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const bool mapped = std::atoi(argv[4]) != 0;
    bool take_focus = std::atoi(argv[5]) != 0;
    const Window root = DefaultRootWindow(dpy);
    Window w = XCreateSimpleWindow(dpy, root, 40, 40, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, 0, 0xFFFFFF);
    XStoreName(dpy, w, argv[1]);
    XSelectInput(dpy, w, StructureNotifyMask);
    if (mapped) {
        XMapRaised(dpy, w);
    }
    XFlush(dpy);
    // poll waits at most 20 ms for X traffic, so a flag set by a signal is acted on within about
    // 20 ms even when no events arrive.
    for (;;) {
        while (XPending(dpy) > 0) {
            XEvent e;
            XNextEvent(dpy, &e);
            // The focus is taken only on the first MapNotify, which StructureNotifyMask delivers:
            // X refuses focus for a window that is not yet viewable.
            if (e.type == MapNotify && take_focus) {
                XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
                take_focus = false;
            }
        }
        if (destroy_requested && w != 0) {
            XDestroyWindow(dpy, w);
            w = 0;
        }
        if (focus_requested && w != 0) {
            focus_requested = 0;
            XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
        }
        XSync(dpy, False);
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, 20);
    }
}
