// The one message loop: X events, the timer queue and the close request from a signal. It sleeps
// in poll() until the next event or the next timer is due.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/close_signal.h"
#include "platform/x11_platform.h"

namespace tk {

using x11::state;

namespace {

constexpr unsigned kShortestInterval = 10;  // ms, as the system the program was written for

double interval_seconds(const Timer& timer) {
    return std::max(timer.Interval(), kShortestInterval) / 1000.0;
}

}  // namespace

Timer::Timer(Form& owner, unsigned interval_ms, bool enabled)
    : owner_(owner), interval_ms_(interval_ms), enabled_(enabled) {
    ToolkitAccess::timers(owner).push_back(this);
    if (enabled_ && owner.loaded()) {
        x11::start_timer(*this, x11::now());
    }
}

Timer::~Timer() {
    x11::stop_timer(*this);
    auto& list = ToolkitAccess::timers(owner_);
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Timer::SetEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    if (!enabled) {
        x11::stop_timer(*this);
    } else if (owner_.loaded()) {
        x11::start_timer(*this, x11::now());
    }
}

namespace x11 {

void start_timer(Timer& timer, double from) {
    if (ToolkitAccess::running(timer)) {
        return;
    }
    ToolkitAccess::running(timer) = true;
    ToolkitAccess::due(timer) = from + interval_seconds(timer);
    state().running_timers.push_back(&timer);
}

void stop_timer(Timer& timer) {
    ToolkitAccess::running(timer) = false;
    auto& list = state().running_timers;
    list.erase(std::remove(list.begin(), list.end(), &timer), list.end());
}

namespace {

std::vector<Timer*> ticking;  // timers whose Tick is running (a modal box inside a Tick)

bool fire_due_timers() {
    State& s = state();
    const double t = now();
    std::vector<Timer*> due;
    for (Timer* timer : s.running_timers) {
        if (ToolkitAccess::due(*timer) <= t &&
            std::find(ticking.begin(), ticking.end(), timer) == ticking.end()) {
            due.push_back(timer);
        }
    }
    std::sort(due.begin(), due.end(),
              [](Timer* a, Timer* b) { return ToolkitAccess::due(*a) < ToolkitAccess::due(*b); });
    for (Timer* timer : due) {
        // A handler may have stopped or destroyed a timer further down the list.
        if (std::find(s.running_timers.begin(), s.running_timers.end(), timer) ==
            s.running_timers.end()) {
            continue;
        }
        // The next tick counts from this one: ticks never come closer than the interval, and
        // missed ones are not made up for.
        ToolkitAccess::due(*timer) = now() + interval_seconds(*timer);
        if (timer->Tick) {
            ticking.push_back(timer);
            timer->Tick();
            ticking.erase(std::find(ticking.begin(), ticking.end(), timer));
        }
    }
    return !due.empty();
}

double next_due() {
    double first = std::numeric_limits<double>::infinity();
    for (Timer* timer : state().running_timers) {
        if (std::find(ticking.begin(), ticking.end(), timer) == ticking.end()) {
            first = std::min(first, ToolkitAccess::due(*timer));
        }
    }
    return first;
}

// A close signal becomes a request to close every form, as from the window manager. While a
// modal box is open it first closes the box (see run_modal); the code after the box runs and,
// when the program is still there, the forms hear of it.
void deliver_close_request() {
    State& s = state();
    if (close_signal::take()) {
        s.close_requested = true;
    }
    if (!s.close_requested || s.modal_depth > 0) {
        return;
    }
    s.close_requested = false;
    std::vector<Form*> forms = s.loaded_forms;
    for (Form* form : forms) {
        if (std::find(s.loaded_forms.begin(), s.loaded_forms.end(), form) != s.loaded_forms.end()) {
            SendMessageA(form->hWnd(), WM_CLOSE, 0, 0);
        }
    }
    close_signal::answered();
}

// Serves what is ready, then sleeps until the next event, timer or the deadline. A close signal
// is looked for on every pass: a pass that served something returns before poll(), and a tick
// slower than its interval makes every pass one of those.
void serve_once(double deadline) {
    State& s = state();
    Display* dpy = s.display;
    deliver_close_request();
    bool served = false;
    while (XPending(dpy) > 0) {
        XEvent event;
        XNextEvent(dpy, &event);
        dispatch(event);
        served = true;
    }
    served = fire_due_timers() || served;
    XFlush(dpy);
    // What was just served may have ended the caller's wait (a key that closes a modal box, a
    // tick that unloads the last form): let the caller look before sleeping.
    if (served || XEventsQueued(dpy, QueuedAlready) > 0) {
        return;
    }
    const double wake = std::min(deadline, next_due());
    int timeout_ms = -1;
    if (std::isfinite(wake)) {
        const double left = wake - now();
        timeout_ms = left <= 0 ? 0 : static_cast<int>(std::ceil(left * 1000.0));
    }
    pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {close_signal::wake_fd(), POLLIN, 0}};
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    if (poll(fds, count, timeout_ms) > 0 && count == 2 && (fds[1].revents & POLLIN)) {
        close_signal::empty_wake_pipe();
        deliver_close_request();
    }
}

}  // namespace

void run_modal(const std::function<bool()>& done) {
    State& s = state();
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(++d) {}
        ~Depth() { --depth; }
    } inside(s.modal_depth);
    // A close request ends the box as if it were cancelled.
    while (!done() && !s.close_requested) {
        serve_once(std::numeric_limits<double>::infinity());
    }
}

void run_loop() {
    while (!state().loaded_forms.empty()) {
        serve_once(std::numeric_limits<double>::infinity());
    }
}

}  // namespace x11

void pump(double seconds) {
    const double deadline = x11::now() + seconds;
    while (x11::now() < deadline) {
        x11::serve_once(deadline);
    }
}

bool pump_until(const std::function<bool()>& done, double timeout_seconds) {
    const double deadline = x11::now() + timeout_seconds;
    while (!done()) {
        const double t = x11::now();
        if (t >= deadline) {
            return false;
        }
        // Wake now and then: the condition may hang on something that sends us no event.
        x11::serve_once(std::min(deadline, t + 0.01));
    }
    return true;
}

void sync() {
    if (Display* dpy = state().display) {
        XSync(dpy, False);
    }
}

}  // namespace tk
