// The built viewer on desktops of two monitors, the primary one beside or below the other: it
// covers the primary one and leaves the other alone, with and without a window manager.
#include "tests/viewer_input/e2e_viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace {

using namespace std::chrono_literals;
using viewer_e2e::RunningViewer;

struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};

struct Desktop {
    std::string name;
    xh::XvfbOptions server;
    Area primary;
    Area other;
};

// Two heads joined by Xinerama (Xephyr): head 0 is the primary monitor.
Desktop xinerama_heads() {
    xh::XvfbOptions o;
    o.heads = {{1024, 768}, {800, 600}};
    return {"XineramaHeadZeroAndOne", o, {0, 0, 1024, 768}, {1024, 0, 800, 600}};
}

// RandR 1.5 monitors on a screen just large enough for both: the other one and the primary one.
Desktop randr_monitors(std::string name, const Area& other, const Area& primary) {
    xh::XvfbOptions o;
    o.width = std::max(other.x + other.width, primary.x + primary.width);
    o.height = std::max(other.y + other.height, primary.y + primary.height);
    o.monitors = {{other.x, other.y, other.width, other.height, false},
                  {primary.x, primary.y, primary.width, primary.height, true}};
    return {std::move(name), o, primary, other};
}

// The primary monitor to the right of the other: screen coordinates start at 800, 0 of the root
// window.
Desktop randr_primary_on_the_right() {
    return randr_monitors("RandrPrimaryRightOfAnother", {0, 0, 800, 600}, {800, 0, 1024, 768});
}

// The primary monitor below the other and further right: screen coordinates start at 256, 600
// of the root window.
Desktop randr_primary_below() {
    return randr_monitors("RandrPrimaryBelowAnother", {0, 0, 800, 600}, {256, 600, 1024, 768});
}

struct Case {
    Desktop desktop;
    bool window_manager = false;
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.desktop.name << (c.window_manager ? " under openbox" : "");
}

bool same_area(const xh::Shot& a, const xh::Shot& b, const Area& area) {
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            if (a.at(x, y) != b.at(x, y)) {
                return false;
            }
        }
    }
    return true;
}

class TwoMonitors : public ::testing::TestWithParam<Case> {};

TEST_P(TwoMonitors, TheViewerCoversThePrimaryMonitorAndDrawsNothingOnTheOther) {
    const Case& c = GetParam();
    const Area& p = c.desktop.primary;
    xh::Shot before;  // the screen before the viewer starts
    RunningViewer viewer(c.desktop.server, c.window_manager,
                         [&](Display* d) { before = xh::screenshot(d); });
    Display* dpy = viewer.dpy();
    ASSERT_NE(viewer.form(), 0u);

    const xh::Geometry g = xh::geometry(dpy, viewer.form());
    EXPECT_EQ(g.x, p.x);
    EXPECT_EQ(g.y, p.y);
    EXPECT_EQ(g.width, p.width);
    EXPECT_EQ(g.height, p.height);

    // The start banner in the middle of the primary monitor (the geometry is the inside of the
    // box's one-pixel border). Both banners are centred on every resize, so on a slow machine one
    // that is hidden again already tells as much.
    const auto banner = viewer_e2e::placed_box(dpy, viewer.form(), 610, 80);
    ASSERT_TRUE(banner.has_value()) << "no start banner";
    const xh::Geometry b = xh::geometry(dpy, *banner);
    EXPECT_EQ(b.x - 1, p.x + 207);
    EXPECT_EQ(b.y - 1, p.y + 344);

    xh::key_tap(dpy, "F1");
    std::optional<Window> key_help;
    ASSERT_TRUE(xh::wait_until(
        [&] {
            return (key_help = viewer_e2e::shown_box(dpy, viewer.form(), 650, 290)).has_value();
        },
        xh::kEventually))
        << "F1 showed no key help";
    const xh::Geometry k = xh::geometry(dpy, *key_help);
    EXPECT_EQ(k.x - 1, p.x + 187);
    EXPECT_EQ(k.y - 1, p.y + 239);

    // A few frames of the tour later, the other monitor still shows what it showed before.
    xh::key_tap(dpy, "F9");
    const xh::Shot drawn = xh::screenshot(dpy);
    ASSERT_TRUE(
        xh::wait_until([&] { return !same_area(drawn, xh::screenshot(dpy), p); }, xh::kEventually))
        << "the viewer drew nothing new";
    EXPECT_TRUE(same_area(before, xh::screenshot(dpy), c.desktop.other))
        << "the viewer drew on the other monitor";
}

TEST_P(TwoMonitors, MouseLookPutsThePointerBackAtThePrimaryMonitorsCentre) {
    const Case& c = GetParam();
    const Area& p = c.desktop.primary;
    RunningViewer viewer(c.desktop.server, c.window_manager);
    Display* dpy = viewer.dpy();
    ASSERT_NE(viewer.form(), 0u);
    const xh::Point centre{p.x + p.width / 2, p.y + p.height / 2};
    auto at_centre = [&] {
        const xh::Point now = xh::pointer_position(dpy);
        return now.x == centre.x && now.y == centre.y;
    };

    // The first movement re-centres: the mouse look starts from screen position 0, 0.
    xh::pointer_move(dpy, p.x + 300, p.y + 200);
    EXPECT_TRUE(xh::wait_until(at_centre, xh::kEventually))
        << "the first movement did not re-centre";
    // Into a margin, then on inside it a pixel to the right and back: the step that a movement
    // raises only reads where the pointer went, and the step of a later one finds that reading
    // in the margin and re-centres. How soon the viewer serves the movement that its own last
    // jump raised decides nothing then.
    EXPECT_TRUE(
        viewer_e2e::keep_moving_until(dpy, {p.x + 2, p.y + 200}, {p.x + 3, p.y + 200}, at_centre))
        << "the left margin did not re-centre";
    const int bottom = p.y + p.height - 2;
    EXPECT_TRUE(
        viewer_e2e::keep_moving_until(dpy, {p.x + 400, bottom}, {p.x + 401, bottom}, at_centre))
        << "the bottom margin did not re-centre";
    EXPECT_TRUE(viewer.process().running());
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, TwoMonitors,
    ::testing::Values(Case{xinerama_heads(), false}, Case{xinerama_heads(), true},
                      Case{randr_primary_on_the_right(), false},
                      Case{randr_primary_on_the_right(), true}, Case{randr_primary_below(), false},
                      Case{randr_primary_below(), true}),
    [](const ::testing::TestParamInfo<Case>& info) {
        return info.param.desktop.name + (info.param.window_manager ? "UnderOpenbox" : "");
    });

}  // namespace
