/*
 * Starts the built viewer on a private X server and gives end-to-end tests the means to look at it
 * through X and screenshots. The RunningViewer constructor takes its steps in order. It brings up
 * the server and the optional window manager, then calls before_start. It starts the binary with
 * XDG_RUNTIME_DIR set to its own temporary folder. It then waits for the captioned window, for
 * that window to be viewable with the panorama drawn, and for it to hold the focus; watch runs at
 * every poll of the last two waits. The box finders walk the window tree for a given outer size.
 * The image helpers sample both screenshots on a grid and compare their grey levels to estimate
 * slide, zoom and mean difference.
 */
#include "tests/viewer_input/e2e_viewer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>
#include <limits>
#include <set>
#include <string>
#include <utility>

namespace viewer_e2e {

using namespace std::chrono_literals;

namespace {

// Integer grey level from 0 to 255, weighting red, green and blue 3:6:1. For example, pure green
// (0, 255, 0) gives 1530 / 10 = 153.
int luminance(std::uint32_t p) {
    return (xh::red(p) * 3 + xh::green(p) * 6 + xh::blue(p)) / 10;
}

}  // namespace

// A server of just that size, with no window manager and no callbacks.
RunningViewer::RunningViewer(int width, int height)
    : RunningViewer(xh::XvfbOptions{.width = width, .height = height}) {}

RunningViewer::RunningViewer(xh::XvfbOptions options, bool window_manager,
                             const std::function<void(Display*)>& before_start,
                             const std::function<void(Display*, Window)>& watch)
    : server_(std::move(options)) {
    // The window manager is running before the program starts, so it is already there when the
    // viewer maps its window.
    if (window_manager) {
        window_manager_.emplace(server_);
    }
    if (before_start) {
        before_start(dpy());
    }
    // Taken just before the launch, so started() includes the time the program needs to show its
    // window.
    started_ = std::chrono::steady_clock::now();
    process_ = std::make_unique<xh::Process>(
        server_, std::vector<std::string>{ORVANTA_BINARY},
        std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", folder_.path()}});
    // Gives 0 if the window never appears; that case is handled just below.
    form_ = xh::wait_for_window(dpy(), kCaption, xh::kEventually);
    if (form_ == 0) {
        ADD_FAILURE() << "the viewer window did not appear";
        // Leaves form_ at 0 and skips the remaining waits, so tests check form() before going on.
        return;
    }
    // Wraps wait_until so that watch sees the window at every poll. It captures by reference and
    // is used only inside this constructor.
    auto wait_watching = [&](const std::function<bool()>& cond) {
        return xh::wait_until(
            [&] {
                if (watch) {
                    watch(dpy(), form_);
                }
                return cond();
            },
            xh::kEventually);
    };
    EXPECT_TRUE(wait_watching([&] {
        return xh::geometry(dpy(), form_).viewable && xh::panorama_shown(dpy());
    })) << "the viewer window was not shown and drawn";
    // Keys typed before the window has taken the focus would go wherever the pointer is.
    EXPECT_TRUE(wait_watching([&] { return focus_inside(dpy(), form_); }))
        << "the viewer window did not take the focus";
}

namespace {

// Depth-first search in children() order: each child is tried before its own descendants, and the
// first match wins. The geometry excludes the one-pixel border, hence the +2. For example, a 610 x
// 80 banner matches an inside of 608 x 78. Hidden windows are skipped as matches but are still
// searched.
std::optional<Window> find_box(Display* dpy, Window w, int width, int height, bool shown_only) {
    for (Window child : xh::children(dpy, w)) {
        const xh::Geometry g = xh::geometry(dpy, child);
        if ((g.viewable || !shown_only) && g.width + 2 == width && g.height + 2 == height) {
            return child;
        }
        if (auto inner = find_box(dpy, child, width, height, shown_only)) {
            return inner;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<Window> shown_box(Display* dpy, Window w, int width, int height) {
    return find_box(dpy, w, width, height, true);
}

std::optional<Window> placed_box(Display* dpy, Window w, int width, int height) {
    return find_box(dpy, w, width, height, false);
}

// Climbs the parent chain from the focus window. It stops at 0, at PointerRoot or at the root, so
// focus on w itself or on any window inside it counts.
bool focus_inside(Display* dpy, Window w) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    for (Window at = focus; at != 0 && at != PointerRoot; at = xh::parent(dpy, at)) {
        if (at == w) {
            return true;
        }
        if (at == DefaultRootWindow(dpy)) {
            break;
        }
    }
    return false;
}

// Alternates the targets: move 0 goes to a, move 1 to b, move 2 to a again. done is first checked
// only after one move has been made. Returns the result of wait_until.
bool keep_moving_until(Display* dpy, xh::Point a, xh::Point b, const std::function<bool()>& done,
                       std::chrono::milliseconds timeout) {
    int moves = 0;
    return xh::wait_until(
        [&] {
            if (moves > 0 && done()) {
                return true;
            }
            const xh::Point& to = moves++ % 2 == 0 ? a : b;
            xh::pointer_move(dpy, to.x, to.y);
            return false;
        },
        timeout);
}

// Tries every shift and keeps the one with the smallest mean absolute grey difference, sampling
// every second row and column. Starting x at max_shift and stopping before width - max_shift keeps
// x + s inside before. Because the comparison is strict, a tie keeps the most negative shift.
int horizontal_slide(const xh::Shot& before, const xh::Shot& after, int y0, int y1, int max_shift) {
    int best = 0;
    double best_diff = std::numeric_limits<double>::max();
    for (int s = -max_shift; s <= max_shift; ++s) {
        double sum = 0;
        int n = 0;
        for (int y = y0; y < y1; y += 2) {
            for (int x = max_shift; x < after.width - max_shift; x += 2) {
                sum += std::abs(luminance(after.at(x, y)) - luminance(before.at(x + s, y)));
                ++n;
            }
        }
        if (sum / n < best_diff) {
            best_diff = sum / n;
            best = s;
        }
    }
    return best;
}

// Maps each sampled point of after back to before about the centre. For example, with a width of
// 800 and k = 1.25, x = 700 maps to 400 + 300 / 1.25 = 640. The strip is skipped both where the
// point is and where its source lies. Points whose source falls outside before are skipped. If
// nothing is ever sampled, the result stays 1.
double magnification(const xh::Shot& before, const xh::Shot& after, int y0, int y1) {
    const double cx = after.width / 2.0, cy = after.height / 2.0;
    double best = 1;
    double best_diff = std::numeric_limits<double>::max();
    for (double k = 0.7; k <= 1.5; k += 0.01) {
        double sum = 0;
        int n = 0;
        for (int y = 0; y < after.height; y += 6) {
            if (y >= y0 && y < y1) {
                continue;
            }
            for (int x = 0; x < after.width; x += 6) {
                const int sx = static_cast<int>(std::lround(cx + (x - cx) / k));
                const int sy = static_cast<int>(std::lround(cy + (y - cy) / k));
                if (sx < 0 || sy < 0 || sx >= before.width || sy >= before.height ||
                    (sy >= y0 && sy < y1)) {
                    continue;
                }
                sum += std::abs(luminance(after.at(x, y)) - luminance(before.at(sx, sy)));
                ++n;
            }
        }
        if (n > 0 && sum / n < best_diff) {
            best_diff = sum / n;
            best = k;
        }
    }
    return best;
}

// Samples every second row and column across the width of a. A range with no rows gives 0.
double difference(const xh::Shot& a, const xh::Shot& b, int y0, int y1) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; y += 2) {
        for (int x = 0; x < a.width; x += 2) {
            sum += std::abs(luminance(a.at(x, y)) - luminance(b.at(x, y)));
            ++n;
        }
    }
    return n == 0 ? 0 : sum / n;
}

}  // namespace viewer_e2e
