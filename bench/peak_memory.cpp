// Peak memory (VmHWM) of the program when its first frame is on screen, beside an empty OpenGL
// window's, each on a private 1024 x 768 Xvfb.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "private_xvfb.h"
#include "support.h"
#include "x_windows.h"

namespace {

using Clock = std::chrono::steady_clock;

// Shown, and its middle no longer one flat colour: a frame has been drawn.
bool first_frame(Display* dpy, const std::string& title, bool any_colour) {
    // The window must exist by its title and be viewable before any pixels count, so a stale
    // screen cannot pass for a frame.
    const Window w = find_titled(dpy, DefaultRootWindow(dpy), title);
    if (w == 0 || !viewable(dpy, w)) {
        return false;
    }
    // Reads the whole 1024 x 768 root, so the sample points below are screen coordinates, not
    // window coordinates.
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, 1024, 768, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return false;
    }
    const unsigned long first = XGetPixel(image, 100, 100);
    bool varied = false;
    bool coloured = false;
    // A grid of 20 rows by 32 columns, 640 samples, set against the pixel at (100, 100) and
    // against pure white.
    for (int y = 100; y < 700; y += 31) {
        for (int x = 100; x < 1000; x += 29) {
            const unsigned long p = XGetPixel(image, x, y);
            varied = varied || p != first;
            coloured = coloured || (p & 0xFFFFFF) != 0xFFFFFF;
        }
    }
    XDestroyImage(image);
    // A program that clears to one flat colour never varies, so for it, any sample that is not
    // white counts as drawn.
    return any_colour ? coloured : varied;
}

// Returns a default Memory when the server, connection or folder fails, or when no frame comes
// within 30 s; main treats a non-positive peak as failure.
Memory measure(const char* binary, const char* argument, const std::string& title,
               bool any_colour) {
    PrivateXvfb server(1024, 768);
    if (server.name().empty()) {
        return {};
    }
    Display* dpy = XOpenDisplay(server.name().c_str());
    const std::string dir = runtime_folder("orvanta-peak");
    if (dpy == nullptr || dir.empty()) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", server.name().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        // An empty argument still reaches the child as argv[1].
        execl(binary, binary, argument, static_cast<char*>(nullptr));
        // _exit runs no atexit handlers and does not flush the parent's stdio buffers inside the
        // child.
        _exit(127);
    }
    Memory m;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    // Polls every 20 ms, reading memory at the first poll that sees a frame, so the figure can
    // trail the frame by up to one interval.
    while (Clock::now() < deadline) {
        if (first_frame(dpy, title, any_colour)) {
            m = memory_of(pid);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The program is killed and reaped even when no frame came, before the server is torn down
    // with this scope.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(dpy);
    std::filesystem::remove_all(dir);
    return m;
}

}  // namespace

int main() {
    // The empty window is judged by any colour because it clears to a single colour and never
    // varies.
    const Memory empty = measure(EMPTY_GL_BINARY, "", "Empty OpenGL Window", true);
    const Memory viewer = measure(ORVANTA_BINARY, "/S", "Orvanta Ekran Koruyucusu", false);
    std::printf("memory at the first frame       peak (VmHWM)   resident (VmRSS)\n");
    std::printf("  empty OpenGL window:         %8ld kB      %8ld kB\n", empty.hwm_kb,
                empty.rss_kb);
    std::printf("  orvanta /S:                  %8ld kB      %8ld kB\n", viewer.hwm_kb,
                viewer.rss_kb);
    // The difference is printed only when both peaks were read.
    const bool ok = empty.hwm_kb > 0 && viewer.hwm_kb > 0;
    if (ok) {
        std::printf("  difference:                  %8ld kB      %8ld kB\n",
                    viewer.hwm_kb - empty.hwm_kb, viewer.rss_kb - empty.rss_kb);
    }
    return ok ? 0 : 1;
}
