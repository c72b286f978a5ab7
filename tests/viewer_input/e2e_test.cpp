// The built viewer driven through XTest: the tour, the banner, the mouse, the wheel and the keys.
#include "tests/viewer_input/e2e_viewer.h"

#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace {

using namespace std::chrono_literals;
using viewer_e2e::RunningViewer;

// A shot of a picture that has not changed in the rows y0..y1 for 100 ms.
xh::Shot settled_shot(Display* dpy, int y0, int y1) {
    xh::Shot since = xh::screenshot(dpy);
    auto unchanged_from = std::chrono::steady_clock::now();
    xh::wait_until(
        [&] {
            xh::Shot now = xh::screenshot(dpy);
            if (viewer_e2e::difference(since, now, y0, y1) > 0.5) {
                since = std::move(now);
                unchanged_from = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - unchanged_from >= 100ms;
        },
        5s);
    return since;
}

bool changes_within(Display* dpy, const xh::Shot& from, int y0, int y1,
                    std::chrono::milliseconds timeout) {
    return xh::wait_until(
        [&] { return viewer_e2e::difference(from, xh::screenshot(dpy), y0, y1) > 0.5; }, timeout);
}

TEST(ViewerTour, TheStartBannerShowsForTheFirstFiveSecondsOnly) {
    RunningViewer viewer(640, 480);
    EXPECT_TRUE(viewer_e2e::shown_box(viewer.dpy(), viewer.form(), 610, 80));
    ASSERT_TRUE(xh::wait_until(
        [&] { return !viewer_e2e::shown_box(viewer.dpy(), viewer.form(), 610, 80); }, 15s));
    const auto shown_for = std::chrono::steady_clock::now() - viewer.started();
    EXPECT_GE(shown_for, 4900ms);
    EXPECT_FALSE(xh::wait_until(
        [&] { return viewer_e2e::shown_box(viewer.dpy(), viewer.form(), 610, 80).has_value(); },
        1500ms));
    EXPECT_TRUE(viewer.process().running());
}

TEST(ViewerTour, LeftAloneTheViewStandsStillAndThenZoomsAndTurns) {
    RunningViewer viewer(640, 480);
    xh::key_tap(viewer.dpy(), "a");  // the tour starts again from its pause
    const xh::Shot still = settled_shot(viewer.dpy(), 0, 180);
    EXPECT_FALSE(changes_within(viewer.dpy(), still, 0, 180, 1000ms));
    EXPECT_TRUE(changes_within(viewer.dpy(), still, 0, 180, 20s));
}

TEST(ViewerTour, AnotherClientTakingTheFocusEndsTheViewerAtItsNextTick) {
    RunningViewer viewer(640, 480);
    Display* dpy = viewer.dpy();
    ASSERT_TRUE(xh::wait_until([&] { return viewer_e2e::focus_inside(dpy, viewer.form()); }, 5s));
    // A few ticks with the focus at home, so that the viewer has recorded its window.
    ASSERT_FALSE(xh::wait_until([&] { return !viewer.process().running(); }, 300ms));

    const Window other = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 200, 200, 0, 0, 0);
    XMapRaised(dpy, other);
    XSync(dpy, False);
    ASSERT_TRUE(xh::wait_until([&] { return xh::geometry(dpy, other).viewable; }, 3s));
    // The toolkit's focus call tests the focus and then sets it, so a tick that falls between
    // the two can take the focus back at once; a person would click again, and so does this.
    std::optional<int> status;
    for (int attempt = 0; attempt < 5 && !status; ++attempt) {
        XSetInputFocus(dpy, other, RevertToParent, CurrentTime);
        XSync(dpy, False);
        xh::wait_until(
            [&] {
                status = viewer.process().wait_exit(0ms);
                return status || !viewer_e2e::focus_inside(dpy, other);
            },
            3s);
    }
    EXPECT_EQ(status, 0);
    XDestroyWindow(dpy, other);
    XSync(dpy, False);
}

TEST(ViewerMouse, MovingThePointerRightSlidesThePictureLeft) {
    RunningViewer viewer(640, 480);
    Display* dpy = viewer.dpy();
    xh::key_tap(dpy, "a");
    // In the middle of the screen: over the start banner while it is shown.
    xh::pointer_move(dpy, 320, 240);
    const xh::Shot before = settled_shot(dpy, 0, 180);
    int slide = 0;
    for (int step = 1; step <= 12 && slide < 8; ++step) {
        xh::pointer_move(dpy, 320 + 10 * step, 240);
        xh::wait_until(
            [&] {
                slide = viewer_e2e::horizontal_slide(before, xh::screenshot(dpy), 20, 180, 80);
                return slide >= 8;
            },
            250ms);
    }
    EXPECT_GE(slide, 8);
}

TEST(ViewerMouse, TheWheelAwayNarrowsTheViewAndTowardWidensIt) {
    RunningViewer viewer(640, 480);
    Display* dpy = viewer.dpy();
    xh::key_tap(dpy, "a");
    const xh::Shot before = settled_shot(dpy, 0, 180);
    for (int i = 0; i < 3; ++i) {
        xh::button_click(dpy, 4);  // away from the user: 100 -> 88 degrees
    }
    double k = 1;
    EXPECT_TRUE(xh::wait_until(
        [&] {
            k = viewer_e2e::magnification(before, xh::screenshot(dpy), 190, 290);
            return k > 1.15;
        },
        3s))
        << k;
    for (int i = 0; i < 6; ++i) {
        xh::button_click(dpy, 5);  // toward the user: 88 -> 112 degrees
    }
    EXPECT_TRUE(xh::wait_until(
        [&] {
            k = viewer_e2e::magnification(before, xh::screenshot(dpy), 190, 290);
            return k < 0.85;
        },
        3s))
        << k;
}

TEST(ViewerMouse, TheWheelLeavesTheTourRunningAndAMovementOverTheKeyHelpRestartsIt) {
    RunningViewer viewer(640, 480);
    Display* dpy = viewer.dpy();
    xh::pointer_move(dpy, 320, 240);
    xh::key_tap(dpy, "F1");  // the legend covers the middle, rows 95 to 385
    ASSERT_TRUE(xh::wait_until(
        [&] { return viewer_e2e::shown_box(dpy, viewer.form(), 650, 290).has_value(); }, 3s));
    // Wait for the tour to move.
    ASSERT_TRUE(changes_within(dpy, settled_shot(dpy, 0, 90), 0, 90, 20s));

    xh::button_click(dpy, 4);
    xh::Shot from = xh::screenshot(dpy);
    ASSERT_TRUE(changes_within(dpy, from, 0, 90, 1s));
    from = xh::screenshot(dpy);
    EXPECT_TRUE(changes_within(dpy, from, 0, 90, 1s)) << "the wheel stopped the tour";

    for (int x : {330, 345, 360}) {
        xh::pointer_move(dpy, x, 240);  // over the legend
    }
    const xh::Shot after = settled_shot(dpy, 0, 90);
    EXPECT_FALSE(changes_within(dpy, after, 0, 90, 1000ms)) << "the tour did not start again";
    EXPECT_TRUE(viewer_e2e::shown_box(dpy, viewer.form(), 650, 290));
}

struct KeyHelpCase {
    int width, height;
    int left, top;
};

class ViewerKeyHelp : public ::testing::TestWithParam<KeyHelpCase> {};

TEST_P(ViewerKeyHelp, F1ShowsItInTheMiddleF9HidesItEscShowsItAndASecondEscEnds) {
    const KeyHelpCase c = GetParam();
    RunningViewer viewer(c.width, c.height);
    Display* dpy = viewer.dpy();
    auto key_help = [&] { return viewer_e2e::shown_box(dpy, viewer.form(), 650, 290); };
    EXPECT_FALSE(key_help());

    xh::key_tap(dpy, "F1");
    ASSERT_TRUE(xh::wait_until([&] { return key_help().has_value(); }, xh::kEventually));
    const xh::Geometry g = xh::geometry(dpy, *key_help());
    EXPECT_EQ(g.x - 1, c.left);  // the geometry is the inside of the one-pixel border
    EXPECT_EQ(g.y - 1, c.top);

    xh::key_tap(dpy, "F9");
    EXPECT_TRUE(xh::wait_until([&] { return !key_help(); }, xh::kEventually));
    xh::key_tap(dpy, "Escape");
    EXPECT_TRUE(xh::wait_until([&] { return key_help().has_value(); }, xh::kEventually));
    EXPECT_TRUE(viewer.process().running());
    xh::key_tap(dpy, "Escape");
    // The key ends the program at once (the in-process end tests see nothing run after it); the
    // system's reclaiming of the process may take seconds on a busy machine.
    EXPECT_EQ(viewer.process().wait_exit(xh::kEventually), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, ViewerKeyHelp,
                         ::testing::Values(KeyHelpCase{1024, 768, 187, 239},
                                           KeyHelpCase{640, 480, -5, 95}),
                         [](const ::testing::TestParamInfo<KeyHelpCase>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST(ViewerKeys, F10EndsWithTheKeyHelpHiddenOrShown) {
    for (bool shown : {false, true}) {
        RunningViewer viewer(640, 480);
        if (shown) {
            xh::key_tap(viewer.dpy(), "F1");
            ASSERT_TRUE(xh::wait_until(
                [&] {
                    return viewer_e2e::shown_box(viewer.dpy(), viewer.form(), 650, 290).has_value();
                },
                xh::kEventually));
        }
        EXPECT_TRUE(viewer.process().running());
        xh::key_tap(viewer.dpy(), "F10");
        EXPECT_EQ(viewer.process().wait_exit(xh::kEventually), 0) << (shown ? "shown" : "hidden");
    }
}

TEST(ViewerKeys, HoldingAnArrowKeyRepeatsIt) {
    RunningViewer viewer(640, 480);
    Display* dpy = viewer.dpy();
    xh::key_tap(dpy, "a");
    const xh::Shot before = settled_shot(dpy, 0, 180);
    xh::key_down(dpy, "Right");
    int slide = 0;
    // One press turns one degree, some 3 to 4 pixels here; five presses need the repeat.
    EXPECT_TRUE(xh::wait_until(
        [&] {
            slide = viewer_e2e::horizontal_slide(before, xh::screenshot(dpy), 20, 180, 80);
            return slide >= 18;
        },
        5s))
        << slide;
    xh::key_up(dpy, "Right");
}

}  // namespace
