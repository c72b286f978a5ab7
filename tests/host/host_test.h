// What the host's tests share: the program's names, a private temporary folder, a window of
// another client to act as the preview or dialog owner, and a run of the built program watched
// from start to end.
#pragma once

#include "tests/harness/xharness.h"  // first: it brings GoogleTest in before Xlib

#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace host_test {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

inline constexpr const char* kCaption = "Orvanta Ekran Koruyucusu";
inline constexpr const char* kTitle = "Orvanta Panorama";

// A folder of its own for one test, removed at the end.
struct TempDir : xh::TempDir {
    std::string file(const std::string& name) const { return *this / name; }
};

// The environment every spawned copy gets: its files in the test's own folder.
inline std::map<std::string, std::string> private_env(const TempDir& dir) {
    return {{"XDG_RUNTIME_DIR", dir.path()},
            {"XDG_CONFIG_HOME", dir.file("config")},
            {"XDG_CACHE_HOME", dir.file("cache")},
            {"XDG_DATA_HOME", dir.file("data")},
            {"ORVANTA_PASSWORD_FILE", dir.file("password")},
            {"ORVANTA_REGISTRY_FILE", dir.file("registry.reg")}};
}

// A plain window of the test's own connection: another client than the program.
inline Window make_window(Display* dpy, int x, int y, int width, int height,
                          unsigned long background = 0xFFFFFF) {
    const Window w =
        XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, 0, background);
    XMapWindow(dpy, w);
    XSync(dpy, False);
    return w;
}

// Place and size of a window relative to its parent; nothing once it is gone.
struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
    bool viewable = false;
};
inline std::optional<Placement> placement(Display* dpy, Window w) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(dpy, w, &a) == 0) {
        return std::nullopt;
    }
    return Placement{a.x, a.y, a.width, a.height, a.map_state == IsViewable};
}

// Children of the root that are viewable (without a window manager these are what is seen).
inline std::set<Window> viewable_top_levels(Display* dpy) {
    std::set<Window> out;
    for (Window w : xh::children(dpy, DefaultRootWindow(dpy))) {
        const auto p = placement(dpy, w);
        if (p && p->viewable) {
            out.insert(w);
        }
    }
    return out;
}

// One run of the built program, watched until it ends or the timeout passes.
struct Observation {
    std::optional<int> status;    // empty: still running at the timeout (then killed)
    Ms elapsed{0};                // from the start to the end seen
    bool caption_window = false;  // a window with the caption existed, shown or hidden
    Ms caption_window_at{0};      // from the start to when that window was first seen
    bool caption_window_viewable = false;
    std::vector<std::string> shown;  // titles of new top-level windows that became viewable
};

inline Observation observe(const xh::Xvfb& server, const std::vector<std::string>& args,
                           const TempDir& dir, Ms timeout = xh::kEventually,
                           std::map<std::string, std::string> env = {}) {
    Display* dpy = server.display();
    const std::set<Window> before = viewable_top_levels(dpy);
    std::set<Window> reported;
    std::vector<std::string> argv{ORVANTA_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::map<std::string, std::string> full_env = private_env(dir);
    for (auto& [k, v] : env) {
        full_env[k] = v;
    }

    Observation o;
    const auto start = xh::Clock::now();
    xh::Process program(server, argv, full_env);
    xh::wait_until(
        [&] {
            if (const Window w = xh::find_window(dpy, kCaption)) {
                if (!o.caption_window) {
                    o.caption_window_at = std::chrono::duration_cast<Ms>(xh::Clock::now() - start);
                }
                o.caption_window = true;
                const auto p = placement(dpy, w);
                o.caption_window_viewable = o.caption_window_viewable || (p && p->viewable);
            }
            for (Window w : viewable_top_levels(dpy)) {
                if (!before.contains(w) && reported.insert(w).second) {
                    o.shown.push_back(xh::window_title(dpy, w));
                }
            }
            return !program.running();
        },
        timeout);
    o.elapsed = std::chrono::duration_cast<Ms>(xh::Clock::now() - start);
    o.status = program.wait_exit(0ms);
    return o;
}

}  // namespace host_test
