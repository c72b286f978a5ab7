// How soon the built program ends after what ends it: the preview's watchdog (its host window
// gone, a close request to its panel), the viewer's F10 and active-window rule, and a close signal
// to a viewer touring a 3840 x 2160 screen or held by an X server that stopped answering. Each run
// starts the program on a private Xvfb, waits until it has settled, triggers at a random moment (so
// the watchdog's phase differs from run to run) and times the way to the end of the process, the
// system's reclaiming of it included. The tests check these ends as orders of events, or with a
// margin for a busy machine; the figures are here.
//
// Usage: orvanta_end_latency [runs per case, default 10] [program, default this build's orvanta]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "private_xvfb.h"
#include "support.h"
#include "x_windows.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kCaption = "Orvanta Ekran Koruyucusu";
constexpr auto kPatience = 30s;

std::string program = ORVANTA_BINARY;

bool wait_for(const std::function<bool()>& cond) {
    const auto deadline = Clock::now() + kPatience;
    while (!cond()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

std::vector<Window> children(Display* dpy, Window w) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    std::vector<Window> out;
    if (XQueryTree(dpy, w, &root, &parent, &kids, &n) && kids != nullptr) {
        out.assign(kids, kids + n);
    }
    if (kids != nullptr) {
        XFree(kids);
    }
    return out;
}

Window parent_of(Display* dpy, Window w) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &kids, &n)) {
        parent = 0;
    }
    if (kids != nullptr) {
        XFree(kids);
    }
    return parent;
}

bool focus_inside(Display* dpy, Window w) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    for (Window at = focus; at != 0 && at != PointerRoot; at = parent_of(dpy, at)) {
        if (at == w) {
            return true;
        }
    }
    return false;
}

int ignore_errors(Display*, XErrorEvent*) {
    return 0;
}

std::mt19937 random_phase(17);

// A wait of a random part of the watchdog's interval and some, so triggers fall anywhere in it.
void random_wait() {
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 500)(random_phase)));
}

// The program on a server of its own; the end is when the process is gone and reaped.
class Run {
  public:
    Run(int width, int height) : server_(width, height) {
        if (!server_.name().empty()) {
            dpy_ = XOpenDisplay(server_.name().c_str());
        }
        dir_ = runtime_folder("orvanta-end");
    }
    ~Run() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (dpy_ != nullptr) {
            XCloseDisplay(dpy_);
        }
        if (!dir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
        }
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    Display* dpy() const { return dpy_; }
    pid_t pid() const { return pid_; }
    pid_t server_pid() const { return server_.pid(); }

    bool start(std::vector<std::string> args) {
        if (dpy_ == nullptr || dir_.empty()) {
            return false;
        }
        args.insert(args.begin(), program);
        pid_ = fork();
        if (pid_ == 0) {
            setenv("DISPLAY", server_.name().c_str(), 1);
            setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
            std::vector<char*> argv;
            for (std::string& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid_ > 0;
    }

    bool ended() {
        if (!ended_ && waitpid(pid_, nullptr, WNOHANG) == pid_) {
            ended_ = true;
        }
        return ended_;
    }

    // Milliseconds from t to the end; nothing when it did not come.
    std::optional<double> end_after(Clock::time_point t) {
        while (!ended()) {
            if (Clock::now() - t >= kPatience) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(200us);
        }
        return ms_since(t);
    }

  private:
    PrivateXvfb server_;
    Display* dpy_ = nullptr;
    std::string dir_;
    pid_t pid_ = -1;
    bool ended_ = false;
};

struct Figures {
    std::vector<double> ms;
    int missing = 0;
    void add(std::optional<double> v) {
        if (v) {
            ms.push_back(*v);
        } else {
            ++missing;
        }
    }
    void print(const char* what, const char* promise) {
        std::sort(ms.begin(), ms.end());
        std::printf("%-42s", what);
        if (!ms.empty()) {
            std::printf("min %7.1f  median %7.1f  max %7.1f ms", ms.front(), median(ms), ms.back());
        }
        std::printf("  (%zu runs", ms.size());
        if (missing != 0) {
            std::printf(", %d never came", missing);
        }
        std::printf(")  %s\n", promise);
        std::fflush(stdout);
    }
};

// "/p <host>": a host window of the server's own, the program's panel inside it.
struct Preview {
    Run run{320, 240};
    Window host = 0;
    Window panel = 0;
    bool ready = false;

    Preview() {
        Display* dpy = run.dpy();
        if (dpy == nullptr) {
            return;
        }
        host = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 10, 10, 152, 112, 0, 0, 0);
        XMapWindow(dpy, host);
        XSync(dpy, False);
        if (!run.start({"/p", std::to_string(host)}) ||
            !wait_for([&] { return children(dpy, host).size() == 1; })) {
            return;
        }
        panel = children(dpy, host).front();
        ready = true;
    }
};

void host_gone(Figures& end) {
    Preview p;
    if (!p.ready) {
        end.add(std::nullopt);
        return;
    }
    random_wait();
    XDestroyWindow(p.run.dpy(), p.host);
    XSync(p.run.dpy(), False);
    end.add(p.run.end_after(Clock::now()));
}

void close_request(Figures& home, Figures& end) {
    Preview p;
    if (!p.ready) {
        home.add(std::nullopt);
        end.add(std::nullopt);
        return;
    }
    Display* dpy = p.run.dpy();
    XSelectInput(dpy, p.panel, StructureNotifyMask);
    XSync(dpy, False);
    random_wait();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = p.panel;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, p.panel, False, NoEventMask, &e);
    XSync(dpy, False);
    const auto sent = Clock::now();
    std::optional<double> went_home;
    wait_for([&] {
        XEvent got;
        while (!went_home && XCheckWindowEvent(dpy, p.panel, StructureNotifyMask, &got)) {
            if (got.type == ReparentNotify) {
                went_home = ms_since(sent);
            }
        }
        return went_home.has_value() || p.run.ended();
    });
    home.add(went_home);
    end.add(p.run.end_after(sent));
}

// The viewer shown, drawn and holding the focus, after its tour has had time to record it (or,
// given a longer settle, to start moving the view).
struct Viewer {
    Run run;
    Window form = 0;
    bool ready = false;

    explicit Viewer(int width = 1024, int height = 768, std::chrono::milliseconds settle = 1s)
        : run(width, height) {
        Display* dpy = run.dpy();
        if (dpy == nullptr || !run.start({})) {
            return;
        }
        ready = wait_for([&] {
            form = find_titled(dpy, DefaultRootWindow(dpy), kCaption);
            return form != 0 && viewable(dpy, form) && focus_inside(dpy, form);
        });
        std::this_thread::sleep_for(settle);
    }
};

void f10(Figures& end) {
    Viewer v;
    if (!v.ready) {
        end.add(std::nullopt);
        return;
    }
    Display* dpy = v.run.dpy();
    const KeyCode key = XKeysymToKeycode(dpy, XStringToKeysym("F10"));
    XTestFakeKeyEvent(dpy, key, True, CurrentTime);
    XSync(dpy, False);
    const auto pressed = Clock::now();
    XTestFakeKeyEvent(dpy, key, False, CurrentTime);
    XSync(dpy, False);
    end.add(v.run.end_after(pressed));
}

void focus_taken(Figures& end) {
    Viewer v;
    if (!v.ready) {
        end.add(std::nullopt);
        return;
    }
    Display* dpy = v.run.dpy();
    const Window other = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 200, 200, 0, 0, 0);
    XMapRaised(dpy, other);
    XSync(dpy, False);
    wait_for([&] { return viewable(dpy, other); });
    XSetInputFocus(dpy, other, RevertToParent, CurrentTime);
    XSync(dpy, False);
    end.add(v.run.end_after(Clock::now()));
}

// Every tour frame at this size takes longer than the tour timer's 10 ms.
void signal_while_touring(Figures& end) {
    Viewer v(3840, 2160, 4s);
    if (!v.ready) {
        end.add(std::nullopt);
        return;
    }
    random_wait();
    kill(v.run.pid(), SIGTERM);
    end.add(v.run.end_after(Clock::now()));
}

// The tour's next tick waits in Xlib for a reply from the stopped server.
void signal_while_held(Figures& end) {
    Viewer v;
    if (!v.ready) {
        end.add(std::nullopt);
        return;
    }
    kill(v.run.server_pid(), SIGSTOP);
    std::this_thread::sleep_for(200ms);
    kill(v.run.pid(), SIGTERM);
    end.add(v.run.end_after(Clock::now()));
    kill(v.run.server_pid(), SIGCONT);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    if (argc > 2) {
        program = argv[2];
    }
    XSetErrorHandler(ignore_errors);
    std::printf("%s, %d runs per case; from the trigger to the process's end\n", program.c_str(),
                runs);

    Figures host_end, home, close_end, key_end, focus_end;
    for (int i = 0; i < runs; ++i) {
        host_gone(host_end);
    }
    host_end.print("preview: host window destroyed -> end", "(watchdog: 400 ms)");
    for (int i = 0; i < runs; ++i) {
        close_request(home, close_end);
    }
    home.print("preview: close request -> panel home", "(at once)");
    close_end.print("preview: close request -> end", "(watchdog: 400 ms)");
    for (int i = 0; i < runs; ++i) {
        f10(key_end);
    }
    key_end.print("viewer: F10 -> end", "(at once)");
    for (int i = 0; i < runs; ++i) {
        focus_taken(focus_end);
    }
    focus_end.print("viewer: focus to another client -> end", "(next tour tick, 10 ms)");
    Figures touring_end, held_end;
    for (int i = 0; i < runs; ++i) {
        signal_while_touring(touring_end);
    }
    touring_end.print("viewer 3840x2160, touring: SIGTERM -> end", "(next pass of the loop)");
    for (int i = 0; i < runs; ++i) {
        signal_while_held(held_end);
    }
    held_end.print("viewer, server stopped: SIGTERM -> end", "(deadline: 2 s)");
    return 0;
}
