// The built viewer started as a person starts it, with what it writes on stdout and stderr kept
// in a file of the test's own folder.
#pragma once

#include "tests/harness/xharness.h"  // first: it brings GoogleTest in before Xlib
#include "tests/services/support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace viewer_run {

constexpr const char* kCaption = "Orvanta Ekran Koruyucusu";

class ViewerRun {
  public:
    // argv runs the viewer (ORVANTA_BINARY, or a wrapper that execs it); XDG folders and TMPDIR
    // not named in env are taken away.
    ViewerRun(const xh::Xvfb& server, const std::string& output_path, std::vector<std::string> argv,
              std::map<std::string, std::string> env)
        : output_path_(output_path) {
        std::vector<std::string> unset;
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "TMPDIR"}) {
            if (!env.contains(name)) {
                unset.emplace_back(name);
            }
        }
        env["DISPLAY"] = server.name();
        env.emplace("MESA_SHADER_CACHE_DISABLE", "true");
        const int out = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        process_ = std::make_unique<xh::Process>(std::move(argv), env, unset, out);
        if (out >= 0) {
            ::close(out);
        }
    }

    xh::Process& process() { return *process_; }
    std::string output() const { return services_test::read_file(output_path_); }

  private:
    std::string output_path_;
    std::unique_ptr<xh::Process> process_;
};

// Waits for the viewer's window and the panorama in it.
inline ::testing::AssertionResult panorama_on_screen(Display* dpy) {
    const Window w = xh::wait_for_window(dpy, kCaption, xh::kEventually);
    if (w == 0) {
        return ::testing::AssertionFailure() << "the viewer window did not appear";
    }
    if (!xh::wait_until([&] { return xh::geometry(dpy, w).viewable && xh::panorama_shown(dpy); },
                        xh::kEventually)) {
        return ::testing::AssertionFailure() << "no panorama on the screen";
    }
    return ::testing::AssertionSuccess();
}

// A coarse print of the screen, to see the view move.
inline std::vector<std::uint32_t> coarse_screen(Display* dpy) {
    const xh::Shot shot = xh::screenshot(dpy);
    std::vector<std::uint32_t> samples;
    for (int y = 0; y < shot.height; y += 32) {
        for (int x = 0; x < shot.width; x += 32) {
            samples.push_back(shot.at(x, y));
        }
    }
    return samples;
}

// Waits until the tour has moved the view from what the screen shows now.
inline bool tour_moves(Display* dpy) {
    const std::vector<std::uint32_t> before = coarse_screen(dpy);
    return xh::wait_until([&] { return coarse_screen(dpy) != before; }, xh::kEventually);
}

}  // namespace viewer_run
