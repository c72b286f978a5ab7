// The application: its title, its task-bar presence, the screen, the argument text, the start and
// the immediate end.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/close_signal.h"
#include "platform/x11_platform.h"

namespace tk {

using x11::state;

namespace {

std::string command_text;

// Descriptors 0 to 2 that the caller left closed would go to the first files and sockets opened
// here: a library's message on stderr would then land in the X stream or the signal pipe.
void open_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

}  // namespace

namespace App {

std::string Title;

void SetTaskVisible(bool visible) {
    x11::State& s = state();
    s.task_visible = visible;
    if (s.display == nullptr) {
        return;
    }
    for (Form* form : s.loaded_forms) {
        if (form->hWnd() == 0) {
            continue;
        }
        const bool skip = !visible || !form->show_in_taskbar;
        x11::set_net_wm_state(form->hWnd(), x11::atom("_NET_WM_STATE_SKIP_TASKBAR"), skip);
        x11::set_net_wm_state(form->hWnd(), x11::atom("_NET_WM_STATE_SKIP_PAGER"), skip);
    }
    XFlush(s.display);
}

}  // namespace App

namespace Screen {

float TwipsPerPixelX() {
    return x11::twips_per_pixel();
}
float TwipsPerPixelY() {
    return x11::twips_per_pixel();
}

// The primary monitor's size.
float Width() {
    const x11::State& s = state();
    return s.display == nullptr ? 0.0f : static_cast<float>(s.primary.width) * TwipsPerPixelX();
}

float Height() {
    const x11::State& s = state();
    return s.display == nullptr ? 0.0f : static_cast<float>(s.primary.height) * TwipsPerPixelY();
}

}  // namespace Screen

const std::string& Command() {
    return command_text;
}

void End(int status) {
    std::fflush(nullptr);
    if (state().display != nullptr) {
        XFlush(state().display);
    }
    _exit(status);
}

void init(const char* display_name) {
    close_signal::install();
    if (!x11::open_display(display_name)) {
        std::fputs("orvanta: cannot open display\n", stderr);
        std::exit(1);
    }
}

namespace x11 {

Display* require_display() {
    if (state().display == nullptr && !open_display(nullptr)) {
        std::fputs("orvanta: cannot open display\n", stderr);
        End(1);
    }
    return state().display;
}

}  // namespace x11

int run(int argc, char** argv, void (*main_proc)()) {
    open_standard_descriptors();
    // Before the display: a close signal while the server has not answered yet, or while Main
    // loads a window, is then a request like any other, not the end by the default action.
    close_signal::install();
    // A write past the file size limit is then a failed write, not the end of the program.
    ::signal(SIGXFSZ, SIG_IGN);
    command_text.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            command_text += ' ';
        }
        command_text += argv[i];
    }
    // Only a mode that shows something needs the display: a switch that does nothing ends as well
    // where none can be opened. What needs one and finds none says so (require_display).
    x11::open_display(nullptr);
    if (main_proc != nullptr) {
        main_proc();
    }
    x11::run_loop();
    return 0;
}

}  // namespace tk
