// The tour table driven tick by tick as the tour timer drives it.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "viewer/tour.h"

namespace {

struct Drawn {
    TourFrame frame;
    std::int32_t view_angle;  // as the frame saw it
    float angle_x;
    float angle_y;
};

// frames holds every frame the table asked for during the tick, in order, with the view as each
// one saw it.
struct Tick {
    std::int32_t seen;  // tour_tick as the table saw it
    std::vector<Drawn> frames;
};

// One tick of the timer without its focus and window steps: count, table, wrap.
Tick tick(view_state& vs) {
    // The order follows the timer: increment, run the table on the new count, then wrap. A test
    // seeds tour_tick one below the tick it wants to see.
    Tick t;
    ++vs.tour_tick;
    t.seen = vs.tour_tick;
    run_tour_table(vs, [&](TourFrame frame) {
        t.frames.push_back({frame, vs.view_angle, vs.angle_x, vs.angle_y});
    });
    vs.tour_tick = wrap_tour_tick(vs.tour_tick);
    return t;
}

view_state at_load() {
    // The values these tests treat as the state after load: a field of view of 100 and a sphere
    // scale of 0.6.
    view_state vs;
    vs.view_angle = 100;
    vs.sphere_scale = 0.6f;
    return vs;
}

TEST(TourTable, StillForTheFirst249TicksThenZoomsOnceAndTurns) {
    view_state vs = at_load();
    std::vector<Tick> ticks;
    for (int i = 0; i < 3500; ++i) {
        ticks.push_back(tick(vs));
    }
    for (int i = 0; i < 249; ++i) {
        EXPECT_EQ(ticks[i].seen, i + 1);
        EXPECT_TRUE(ticks[i].frames.empty()) << "tick " << i + 1;
    }
    // ticks[t - 1] holds tick t.
    auto angle_after = [&](int t) { return ticks[t - 1].frames.back().view_angle; };
    // Zoom-in adds 1 per tick from tick 250 (100 to 101) until it holds at 120 from tick 269 to
    // 274.
    EXPECT_EQ(angle_after(250), 101);
    EXPECT_EQ(angle_after(268), 119);
    for (int t = 269; t <= 274; ++t) {
        EXPECT_EQ(angle_after(t), 120) << "tick " << t;
    }
    // Tick 275 is where the zoom-in rule (120) and the zoom-out rule (119) both fire.
    ASSERT_EQ(ticks[274].frames.size(), 2u);
    EXPECT_EQ(ticks[274].frames[0].view_angle, 120);
    EXPECT_EQ(ticks[274].frames[1].view_angle, 119);
    EXPECT_EQ(ticks[274].frames[0].frame, TourFrame::full_update);
    EXPECT_EQ(ticks[274].frames[1].frame, TourFrame::full_update);
    EXPECT_EQ(angle_after(299), 95);
    ASSERT_EQ(ticks[299].frames.size(), 2u);
    EXPECT_EQ(ticks[299].frames[0].frame, TourFrame::full_update);
    EXPECT_EQ(ticks[299].frames[0].view_angle, 94);
    EXPECT_EQ(ticks[299].frames[1].frame, TourFrame::redraw_from_list);
    EXPECT_FLOAT_EQ(ticks[299].frames[1].angle_y, -0.2f);

    // Zoom frames are full updates, turning frames replay the list: 52 full updates in all.
    int full = 0;
    for (const Tick& t : ticks) {
        for (const Drawn& d : t.frames) {
            if (d.frame == TourFrame::full_update) {
                ++full;
                EXPECT_TRUE(t.seen >= 250 && t.seen <= 300) << "tick " << t.seen;
            }
        }
    }
    // Ticks 250 to 274 give 25 full updates, tick 275 gives 2, ticks 276 to 299 give 24, and tick
    // 300 gives 1: 25 + 2 + 24 + 1 = 52.
    EXPECT_EQ(full, 52);

    // The first pass, single precision as it accumulates.
    EXPECT_EQ(vs.view_angle, 94);
    EXPECT_NEAR(vs.angle_y, 300.597, 0.0005);
    EXPECT_NEAR(vs.angle_x, 49.899, 0.0005);
    EXPECT_EQ(vs.sphere_scale, 0.6f);
    EXPECT_EQ(vs.angle_z, 0.0f);
}

TEST(TourTable, TwoRulesFireAndDrawTwiceOnlyWhereTheirBoundsMeet) {
    view_state vs = at_load();
    std::set<std::int32_t> twice;
    for (int i = 0; i < 3500; ++i) {
        const Tick t = tick(vs);
        ASSERT_LE(t.frames.size(), 2u);
        if (t.frames.size() == 2) {
            // Two frames mark a tick where one rule's range ends and the next begins.
            twice.insert(t.seen);
        }
    }
    EXPECT_EQ(twice,
              (std::set<std::int32_t>{275, 300, 600, 900, 1200, 1500, 1800, 2100, 2400, 2900}));
}

TEST(TourTable, ItsBoundaryTicksTurnBothRulesInTableOrder) {
    struct Case {
        std::int32_t tick;
        float dx, dy;  // expected change of angle_x, angle_y over that tick
    };
    const Case cases[] = {
        {600, -0.2f, -0.2f},  {900, -0.2f, +0.1f},  {1200, 0, +0.2f},
        {1500, -0.2f, +0.1f}, {1800, -0.3f, 0},     {2100, -0.1f, +0.2f},
        {2400, +0.4f, +0.2f}, {2900, +0.4f, +0.4f}, {3500, 0, +0.4f},
    };
    for (const Case& c : cases) {
        view_state vs = at_load();
        vs.angle_x = 10;
        vs.angle_y = 20;
        // One below c.tick, so the helper's increment makes the table see exactly c.tick.
        vs.tour_tick = c.tick - 1;
        const Tick t = tick(vs);
        EXPECT_NEAR(vs.angle_x - 10, c.dx, 1e-5) << "tick " << c.tick;
        EXPECT_NEAR(vs.angle_y - 20, c.dy, 1e-5) << "tick " << c.tick;
        // The turning rules never touch the field of view.
        EXPECT_EQ(vs.view_angle, 100) << "tick " << c.tick;
    }
}

TEST(TourTable, WrapsFrom3500To300AndLaterCyclesNeverZoom) {
    view_state vs = at_load();
    for (int i = 0; i < 3500; ++i) {
        tick(vs);
    }
    // After tick 3500 the count wraps to 300, so later cycles run ticks 301 to 3500 and never
    // reach the 250 to 300 zoom range.
    EXPECT_EQ(vs.tour_tick, 300);
    for (int cycle = 0; cycle < 3; ++cycle) {
        const float x0 = vs.angle_x;
        const float y0 = vs.angle_y;
        const Tick first = tick(vs);
        EXPECT_EQ(first.seen, 301);
        ASSERT_EQ(first.frames.size(), 1u);
        EXPECT_EQ(first.frames[0].frame, TourFrame::redraw_from_list);
        // 3200 ticks in all with the one above: ticks 301 to 3500.
        for (int i = 1; i < 3200; ++i) {
            const Tick t = tick(vs);
            for (const Drawn& d : t.frames) {
                ASSERT_EQ(d.frame, TourFrame::redraw_from_list) << "tick " << t.seen;
            }
        }
        EXPECT_EQ(vs.tour_tick, 300);
        EXPECT_EQ(vs.view_angle, 94);
        // The first pass's total of about 300.597 also includes tick 300's turn of -0.2, which
        // later cycles do not repeat.
        EXPECT_NEAR(vs.angle_y - y0, 300.8, 0.02) << "cycle " << cycle;
        EXPECT_NEAR(vs.angle_x - x0, 49.9, 0.005) << "cycle " << cycle;
    }
}

TEST(TourTable, ZoomPhaseKeepsTheFieldOfViewWithinItsLimits) {
    struct Case {
        std::int32_t start;
        std::int32_t at_tick;
        std::size_t frame;  // which frame of that tick
        std::int32_t expected;
    };
    // Upward the zoom stops at 120. From 60: 25 ticks of +1 give 85 at tick 274, 86 and then 85 at
    // tick 275, and 25 ticks of -1 (276 to 300) bring it back to 60.
    const Case cases[] = {
        {120, 250, 0, 120}, {120, 274, 0, 120}, {120, 275, 0, 120}, {120, 275, 1, 119},
        {120, 300, 0, 94},  {60, 250, 0, 61},   {60, 275, 0, 86},   {60, 275, 1, 85},
        {60, 300, 0, 60},   {95, 300, 0, 94},   {93, 300, 0, 93},   {61, 300, 0, 61},
    };
    for (const Case& c : cases) {
        view_state vs = at_load();
        vs.view_angle = c.start;
        vs.tour_tick = 249;
        // The loop runs at least once, since 249 < at_tick, and leaves t as tick at_tick.
        Tick t;
        while (vs.tour_tick < c.at_tick) {
            t = tick(vs);
        }
        ASSERT_GT(t.frames.size(), c.frame);
        EXPECT_EQ(t.frames[c.frame].view_angle, c.expected)
            << "from " << c.start << " at tick " << c.at_tick;
    }
}

TEST(TourTable, ARestartFromMidTourStandsStillAgainFromTheViewItHad) {
    view_state vs = at_load();
    for (int i = 0; i < 1000; ++i) {
        tick(vs);
    }
    const view_state before = vs;
    // Putting tour_tick back to 0 restarts the still phase without touching the view.
    vs.tour_tick = 0;  // a key or a mouse movement
    const Tick next = tick(vs);
    EXPECT_EQ(next.seen, 1);
    for (int i = 1; i < 249; ++i) {
        EXPECT_TRUE(tick(vs).frames.empty());
    }
    EXPECT_EQ(vs.angle_x, before.angle_x);
    EXPECT_EQ(vs.angle_y, before.angle_y);
    EXPECT_EQ(vs.view_angle, before.view_angle);
    // Tick 250 zooms from the angle the view already had: 94 becomes 95.
    EXPECT_EQ(tick(vs).frames.back().view_angle, before.view_angle + 1);
}

TEST(ActiveWindowRule, RecordsTheFirstWindowFoundAndEndsOnAnyChange) {
    struct Case {
        HWND remembered;
        HWND active;
        bool lost;
        HWND remembered_after;
    };
    const Case cases[] = {
        {0, 0, false, 0},  // no active window yet: nothing recorded, try again later
        {0, 0x400007, false, 0x400007},
        {0x400007, 0x400007, false, 0x400007},
        {0x400007, 0, true, 0x400007},         // none any more
        {0x400007, 0x600001, true, 0x400007},  // another program's window
    };
    for (const Case& c : cases) {
        // Taken by reference: active_window_lost records the first non-null window it sees and
        // keeps it from then on.
        HWND remembered = c.remembered;
        EXPECT_EQ(active_window_lost(remembered, c.active), c.lost)
            << c.remembered << " / " << c.active;
        EXPECT_EQ(remembered, c.remembered_after);
    }
}

}  // namespace
