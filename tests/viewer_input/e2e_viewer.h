// The built program run under a private X server and looked at as a person would.
#pragma once

#include "tests/harness/xharness.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace viewer_e2e {

inline constexpr const char* kCaption = "Orvanta Ekran Koruyucusu";

// orvanta started without a switch (the full-screen view), shown, drawn and focused.
class RunningViewer {
  public:
    RunningViewer(int width, int height);
    // On a server of that layout (several monitors, say), under openbox when window_manager;
    // before_start looks at the server once it is up, before the program starts. watch runs at
    // every look the start-up takes once the window exists, so a test sees what happens while a
    // slow machine is still showing it.
    explicit RunningViewer(xh::XvfbOptions options, bool window_manager = false,
                           const std::function<void(Display*)>& before_start = {},
                           const std::function<void(Display*, Window)>& watch = {});
    Display* dpy() const { return server_.display(); }
    Window form() const { return form_; }
    int width() const { return server_.width(); }
    int height() const { return server_.height(); }
    xh::Process& process() { return *process_; }
    std::chrono::steady_clock::time_point started() const { return started_; }

  private:
    // The texture step's temporary folder has one fixed name: viewers running side by side
    // (ctest -j) each get a private folder of their own for it.
    xh::TempDir folder_{"viewer"};
    xh::Xvfb server_;
    std::optional<xh::WindowManager> window_manager_;
    std::chrono::steady_clock::time_point started_;
    std::unique_ptr<xh::Process> process_;
    Window form_ = 0;
};

// A viewable window under w whose outer size (with its one-pixel border) is width x height.
std::optional<Window> shown_box(Display* dpy, Window w, int width, int height);
// The same, shown or hidden.
std::optional<Window> placed_box(Display* dpy, Window w, int width, int height);
// Whether the input focus lies on w or inside it.
bool focus_inside(Display* dpy, Window w);

// The mouse look applies a movement only at the event after it, so a pointer that stops leaves
// its last movement unapplied. Moves the pointer to a, then to b and back again and again, as a
// hand on the mouse goes on moving, until done holds; whether it did within the timeout.
bool keep_moving_until(Display* dpy, xh::Point a, xh::Point b, const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = xh::kEventually);

// Rows y0..y1: the horizontal offset s within +-max_shift for which after(x) best matches
// before(x + s); positive when the picture slid to the left.
int horizontal_slide(const xh::Shot& before, const xh::Shot& after, int y0, int y1, int max_shift);
// The factor k by which after is before magnified about the centre, outside the middle strip
// from y0 to y1 (where the banner or the legend may stand).
double magnification(const xh::Shot& before, const xh::Shot& after, int y0, int y1);
// The mean difference of the rows y0..y1 of two shots, 0 to 255.
double difference(const xh::Shot& a, const xh::Shot& b, int y0, int y1);

}  // namespace viewer_e2e
