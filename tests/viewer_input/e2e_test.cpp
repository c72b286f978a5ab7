// The built viewer driven through XTest: the tour, the banner, the mouse, the wheel and the keys.
#include "tests/viewer_input/e2e_viewer.h"

#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

namespace {

using namespace std::chrono_literals;
using viewer_e2e::RunningViewer;

// A shot of a picture that has not changed in the rows y0..y1 for `stretch`; whether it was
// found before the timeout (otherwise the shot is the last one taken).
bool unchanged_for(Display* dpy, int y0, int y1, std::chrono::milliseconds stretch,
                   std::chrono::milliseconds timeout, xh::Shot& shot) {
    shot = xh::screenshot(dpy);
    auto unchanged_from = std::chrono::steady_clock::now();
    return xh::wait_until(
        [&] {
            xh::Shot now = xh::screenshot(dpy);
            if (viewer_e2e::difference(shot, now, y0, y1) > 0.5) {
                shot = std::move(now);
                unchanged_from = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - unchanged_from >= stretch;
        },
        timeout);
}

// A shot of a picture that has not changed in the rows y0..y1 for 100 ms.
xh::Shot settled_shot(Display* dpy, int y0, int y1) {
    xh::Shot shot;
    unchanged_for(dpy, y0, y1, 100ms, 5s, shot);
    return shot;
}

// The tour stands still for its first 249 ticks, two and a half seconds at least, and turns on
// almost every tick after them. A shot of the rows y0..y1 once they have rested for a whole
// second after restart (a key or a movement that starts the tour again); a busy machine may let
// the pause pass unseen, so the restart is given again, as a person would. Empty when the view
// never rested.
std::optional<xh::Shot> rests_after(Display* dpy, int y0, int y1,
                                    const std::function<void()>& restart) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        restart();
        xh::Shot shot;
        if (unchanged_for(dpy, y0, y1, 1000ms, 5s, shot)) {
            return shot;
        }
    }
    return std::nullopt;
}

bool changes_within(Display* dpy, const xh::Shot& from, int y0, int y1,
                    std::chrono::milliseconds timeout) {
    return xh::wait_until(
        [&] { return viewer_e2e::difference(from, xh::screenshot(dpy), y0, y1) > 0.5; }, timeout);
}

TEST(ViewerTour, TheStartBannerShowsForTheFirstFiveSecondsOnly) {
    // The five seconds count from the load, which comes after this start: every look at the
    // shown window that ends within them must find the banner. A busy machine may show the
    // window only after them, and then there is no such look.
    const auto start = std::chrono::steady_clock::now();
    bool looked_early = false;
    bool banner_early = true;
    auto look = [&](Display* dpy, Window form) {
        if (!xh::geometry(dpy, form).viewable) {
            return;
        }
        const bool banner = viewer_e2e::shown_box(dpy, form, 610, 80).has_value();
        if (std::chrono::steady_clock::now() - start < 4900ms) {
            looked_early = true;
            banner_early = banner_early && banner;
        }
    };
    RunningViewer viewer({.width = 640, .height = 480}, false, {}, look);
    look(viewer.dpy(), viewer.form());
    if (looked_early) {
        EXPECT_TRUE(banner_early) << "the shown window had no banner in its first five seconds";
    } else {
        std::cout << "[   NOTE   ] the window was first shown after the banner's five seconds\n";
    }
    ASSERT_TRUE(
        xh::wait_until([&] { return !viewer_e2e::shown_box(viewer.dpy(), viewer.form(), 610, 80); },
                       xh::kEventually));
    const auto shown_for = std::chrono::steady_clock::now() - viewer.started();
    EXPECT_GE(shown_for, 4900ms);
    EXPECT_FALSE(xh::wait_until(
        [&] { return viewer_e2e::shown_box(viewer.dpy(), viewer.form(), 610, 80).has_value(); },
        1500ms));
    EXPECT_TRUE(viewer.process().running());
}

TEST(ViewerTour, LeftAloneTheViewStandsStillAndThenZoomsAndTurns) {
    RunningViewer viewer(640, 480);
    Display* dpy = viewer.dpy();
    // A key starts the tour again from its pause.
    const auto still = rests_after(dpy, 0, 180, [&] { xh::key_tap(dpy, "a"); });
    ASSERT_TRUE(still) << "the view never stood still after a key";
    EXPECT_TRUE(changes_within(dpy, *still, 0, 180, xh::kEventually));
}

TEST(ViewerTour, AnotherClientTakingTheFocusEndsTheViewerAtItsNextTick) {
    RunningViewer viewer(640, 480);
    Display* dpy = viewer.dpy();
    ASSERT_TRUE(viewer_e2e::focus_inside(dpy, viewer.form()));
    // The tour has moved with the focus at home: its ticks have recorded the viewer's window.
    ASSERT_TRUE(changes_within(dpy, xh::screenshot(dpy), 0, 180, xh::kEventually));
    ASSERT_TRUE(viewer.process().running());
    ASSERT_TRUE(viewer_e2e::focus_inside(dpy, viewer.form()));

    const Window other = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 200, 200, 0, 0, 0);
    XMapRaised(dpy, other);
    XSync(dpy, False);
    ASSERT_TRUE(xh::wait_until([&] { return xh::geometry(dpy, other).viewable; }, xh::kEventually));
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
    // Ending is prompt (see bench/); the process's own exit may take seconds on a busy machine.
    if (!status) {
        status = viewer.process().wait_exit(xh::kEventually);
    }
    EXPECT_EQ(status, 0);
    XDestroyWindow(dpy, other);
    XSync(dpy, False);
}

TEST(ViewerMouse, MovingThePointerRightSlidesThePictureLeft) {
    RunningViewer viewer(640, 480);
    Display* dpy = viewer.dpy();
    const auto before = rests_after(dpy, 0, 180, [&] {
        xh::key_tap(dpy, "a");
        // In the middle of the screen: over the start banner while it is shown.
        xh::pointer_move(dpy, 320, 240);
    });
    ASSERT_TRUE(before) << "the view never stood still after a key";
    int slide = 0;
    auto slid = [&] {
        slide = viewer_e2e::horizontal_slide(*before, xh::screenshot(dpy), 20, 180, 80);
        return slide >= 8;
    };
    int x = 320;
    for (int step = 1; step <= 12 && slide < 8; ++step) {
        x += 10;
        xh::pointer_move(dpy, x, 240);
        xh::wait_until(slid, 250ms);
    }
    // A busy machine may still be drawing the last steps, or may have served the movements that
    // piled up as one step, which only reads where the pointer went: the pointer goes on moving
    // on the spot, a pixel down and back, which applies that too and keeps the tour in its pause.
    EXPECT_TRUE(slide >= 8 || viewer_e2e::keep_moving_until(dpy, {x, 241}, {x, 240}, slid))
        << slide;
}

TEST(ViewerMouse, TheWheelAwayNarrowsTheViewAndTowardWidensIt) {
    RunningViewer viewer(640, 480);
    Display* dpy = viewer.dpy();
    auto restart_tour = [&] { xh::key_tap(dpy, "a"); };
    const auto before = rests_after(dpy, 0, 180, restart_tour);
    ASSERT_TRUE(before) << "the view never stood still after a key";
    // Each turn comes right after a key that starts the tour's pause again, so that only the
    // wheel changes the view even when a busy machine draws slowly.
    restart_tour();
    for (int i = 0; i < 3; ++i) {
        xh::button_click(dpy, 4);  // away from the user: 100 -> 88 degrees
    }
    double k = 1;
    EXPECT_TRUE(xh::wait_until(
        [&] {
            k = viewer_e2e::magnification(*before, xh::screenshot(dpy), 190, 290);
            return k > 1.15;
        },
        xh::kEventually))
        << k;
    restart_tour();
    for (int i = 0; i < 6; ++i) {
        xh::button_click(dpy, 5);  // toward the user: 88 -> 112 degrees
    }
    EXPECT_TRUE(xh::wait_until(
        [&] {
            k = viewer_e2e::magnification(*before, xh::screenshot(dpy), 190, 290);
            return k < 0.85;
        },
        xh::kEventually))
        << k;
}

TEST(ViewerMouse, TheWheelLeavesTheTourRunningAndAMovementOverTheKeyHelpRestartsIt) {
    RunningViewer viewer(640, 480);
    Display* dpy = viewer.dpy();
    xh::pointer_move(dpy, 320, 240);
    xh::key_tap(dpy, "F1");  // the legend covers the middle, rows 95 to 385
    ASSERT_TRUE(xh::wait_until(
        [&] { return viewer_e2e::shown_box(dpy, viewer.form(), 650, 290).has_value(); },
        xh::kEventually));
    // Wait for the tour to move.
    ASSERT_TRUE(changes_within(dpy, settled_shot(dpy, 0, 90), 0, 90, xh::kEventually));

    // The view goes on changing after the wheel, with never a rest as long as the pause that a
    // restarted tour takes: before the wheel's step is drawn at most one frame of the tour
    // comes, and a restart would rest after the wheel's own frame.
    xh::button_click(dpy, 4);
    xh::Shot from = xh::screenshot(dpy);
    for (int change = 0; change < 3; ++change) {
        ASSERT_TRUE(changes_within(dpy, from, 0, 90, 1500ms)) << "the wheel stopped the tour";
        from = xh::screenshot(dpy);
    }

    const auto after = rests_after(dpy, 0, 90, [&] {
        for (int x : {330, 345, 360}) {
            xh::pointer_move(dpy, x, 240);  // over the legend
        }
    });
    EXPECT_TRUE(after) << "the tour did not start again";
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
    const auto before = rests_after(dpy, 0, 180, [&] { xh::key_tap(dpy, "a"); });
    ASSERT_TRUE(before) << "the view never stood still after a key";
    xh::key_down(dpy, "Right");
    int slide = 0;
    // One press turns one degree, some 3 to 4 pixels here; five presses need the repeat.
    EXPECT_TRUE(xh::wait_until(
        [&] {
            slide = viewer_e2e::horizontal_slide(*before, xh::screenshot(dpy), 20, 180, 80);
            return slide >= 18;
        },
        xh::kEventually))
        << slide;
    xh::key_up(dpy, "Right");
}

}  // namespace
