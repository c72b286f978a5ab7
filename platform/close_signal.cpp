// Close signals: the handlers, the pipe that wakes the loop, and the deadline.
#include "platform/close_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/files.h"

namespace tk::close_signal {
namespace {

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

int wake_pipe[2] = {-1, -1};
std::atomic<bool> arrived{false};
std::atomic<bool> deadline_armed{false};
std::atomic<int> deadline_status{0};
// The deadline fell due while a Hold lived; the last Hold to go ends the program.
std::atomic<bool> deadline_due{false};
std::atomic<int> holds{0};
std::atomic<bool> ending{false};

constexpr int kCloseSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The flag is what the loop looks at on every pass; the pipe only wakes it from poll().
void on_close_signal(int) {
    const int saved = errno;
    arrived.store(true);
    if (wake_pipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_pipe[1], &byte, 1);
    }
    if (!deadline_armed.exchange(true)) {
        ::alarm(kDeadlineSeconds);
    }
    errno = saved;
}

// Only async-signal-safe calls: it runs in the handler or as the last Hold goes.
void end_at_deadline() {
    if (ending.exchange(true)) {
        return;  // another thread is already at it
    }
    files::remove_private_files_now();
    static const char message[] =
        "orvanta: the close request went unanswered for 2 seconds; ending now\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(deadline_status.load());
}

void on_deadline(int) {
    // A SIGALRM that no close signal armed (kill -ALRM, an alarm a launcher left running) is no
    // request to close.
    if (!deadline_armed.load()) {
        return;
    }
    // Due first, holds second: a Hold that goes meanwhile then sees it due (see ~Hold).
    deadline_due.store(true);
    if (holds.load() == 0) {
        end_at_deadline();
    }
}

void handle(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;  // the flag alone still reaches the loop's next pass
    }
    handle(SIGALRM, on_deadline);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGALRM);
    for (const int signal_number : kCloseSignals) {
        handle(signal_number, on_close_signal);
        sigaddset(&unblock, signal_number);
    }
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
}

int wake_fd() {
    return wake_pipe[0];
}

bool take() {
    return arrived.exchange(false);
}

void empty_wake_pipe() {
    char buffer[64];
    while (wake_pipe[0] >= 0 && ::read(wake_pipe[0], buffer, sizeof buffer) > 0) {
    }
}

void answered() {
    ::alarm(0);
    deadline_armed.store(false);
    deadline_due.store(false);
}

int set_status_on_deadline(int status) {
    return deadline_status.exchange(status);
}

Hold::Hold() {
    holds.fetch_add(1);
}

Hold::~Hold() {
    if (holds.fetch_sub(1) == 1 && deadline_due.load()) {
        end_at_deadline();
    }
}

}  // namespace tk::close_signal
