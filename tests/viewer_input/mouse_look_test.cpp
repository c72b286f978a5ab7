// The mouse look's arithmetic on an 800 x 600 window (centre 400, 300) and the wheel step.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/win32.h"
#include "viewer/mouse_look.h"

namespace {

// Defaulted equality lets whole vectors of jumps be compared in a single EXPECT_EQ.
struct Jump {
    std::int32_t x, y;
    bool operator==(const Jump&) const = default;
};

// One mouse-look step as the window runs it; the pointer jumps are recorded.
struct Look {
    view_state vs;
    // 800 x 600 gives the centre (400, 300), with margins at x below 5 or above 795 and at y below
    // 5 or above 595.
    float width = 800, height = 600;
    std::vector<Jump> jumps;

    // X and Y are the pointer reading, taken by reference because mouse_look_turn writes the
    // recentred position back; the callback records each jump instead of moving a real pointer.
    void step(std::int32_t& X, std::int32_t& Y) {
        mouse_look_turn(vs, X, Y, width, height, [&](std::int32_t x, std::int32_t y) {
            jumps.push_back({x, y});
        });
    }
    // A step from a given reading; returns it as the step left it.
    POINT step_at(std::int32_t x, std::int32_t y) {
        POINT p{x, y};
        step(p.x, p.y);
        return p;
    }
};

TEST(MouseLook, TheFirstMovementTurnsNothingAndPutsThePointerAtTheCentre) {
    Look look;
    POINT cursor;  // (0, 0) at start
    look.step(cursor.x, cursor.y);
    EXPECT_EQ(look.vs.angle_x, 0.0f);
    EXPECT_EQ(look.vs.angle_y, 0.0f);
    // (0, 0) lies in both margins, yet there is one jump: after the horizontal jump the reading is
    // the centre, which the vertical test no longer finds in its margin.
    EXPECT_EQ(look.jumps, (std::vector<Jump>{{400, 300}}));
    EXPECT_EQ(cursor.x, 400);
    EXPECT_EQ(cursor.y, 300);
    EXPECT_EQ(look.vs.last_mouse_x, 400.0f);
    EXPECT_EQ(look.vs.last_mouse_y, 300.0f);

    // The next event reads the centre and compares it with the centre.
    look.step(cursor.x, cursor.y);
    EXPECT_EQ(look.vs.angle_x, 0.0f);
    EXPECT_EQ(look.vs.angle_y, 0.0f);
    EXPECT_EQ(look.jumps.size(), 1u);
}

TEST(MouseLook, TurnsByAnEighthOfADegreePerPixelFromThePositionUsedLast) {
    Look look;
    look.vs.last_mouse_x = 400;
    look.vs.last_mouse_y = 300;
    look.vs.angle_y = 10;
    look.vs.angle_x = -3;
    // 416 - 400 = 16 pixels gives 16 / 8 = +2 on angle_y (10 to 12); 296 - 300 = -4 gives -0.5 on
    // angle_x (-3 to -3.5). The reading is clear of every margin, so there is no jump.
    const POINT left = look.step_at(416, 296);
    EXPECT_EQ(look.vs.angle_y, 12.0f);  // to the right: what lay right comes into view
    EXPECT_EQ(look.vs.angle_x, -3.5f);  // upward
    EXPECT_EQ(left.x, 416);
    EXPECT_EQ(left.y, 296);
    EXPECT_EQ(look.vs.last_mouse_x, 416.0f);
    EXPECT_EQ(look.vs.last_mouse_y, 296.0f);
    EXPECT_TRUE(look.jumps.empty());
}

TEST(MouseLook, EachEventAppliesTheMovementBeforeIt) {
    Look look;
    look.vs.last_mouse_x = 400;
    look.vs.last_mouse_y = 300;
    POINT cursor{400, 300};  // read at the end of the centred step
    std::vector<float> turns;
    // Each step is passed the reading taken at the end of the one before: the first sees 400 and
    // turns 0, the second sees 416 and turns 16 / 8 = 2, the third sees 432.
    for (std::int32_t pointer_x : {416, 432, 448}) {
        const float before = look.vs.angle_y;
        look.step(cursor.x, cursor.y);
        turns.push_back(look.vs.angle_y - before);
        cursor = {pointer_x, 300};  // the reading at the end of the step
    }
    EXPECT_EQ(turns, (std::vector<float>{0, 2, 2}));
    // The last 16 pixels wait for the next event.
    const float before = look.vs.angle_y;
    look.step(cursor.x, cursor.y);
    EXPECT_EQ(look.vs.angle_y - before, 2.0f);
}

TEST(MouseLook, RecentresWithinFivePixelsOfAnEdgeOrOutsideTheWindow) {
    struct Case {
        std::int32_t x, y;
        bool recentres;
    };
    // A reading recentres when x < 5, x > 795, y < 5 or y > 595, and that includes every point
    // outside the window.
    const Case cases[] = {
        {4, 300, true},    {5, 300, false},   {795, 300, false}, {796, 300, true},
        {400, 4, true},    {400, 5, false},   {400, 595, false}, {400, 596, true},
        {0, 0, true},      {-1, 300, true},   {-1920, 10, true}, {400, -7, true},
        {800, 300, true},  {2000, 300, true}, {400, 600, true},  {400, 1080, true},
        {795, 595, false}, {5, 5, false},
    };
    for (const Case& c : cases) {
        Look look;
        // With the last position equal to the reading the turn is zero, so only the margin test
        // acts.
        look.vs.last_mouse_x = static_cast<float>(c.x);
        look.vs.last_mouse_y = static_cast<float>(c.y);
        const POINT after = look.step_at(c.x, c.y);
        const POINT expected = c.recentres ? POINT{400, 300} : POINT{c.x, c.y};
        EXPECT_EQ(after.x, expected.x) << c.x << ", " << c.y;
        EXPECT_EQ(after.y, expected.y) << c.x << ", " << c.y;
        EXPECT_EQ(look.jumps.size(), c.recentres ? 1u : 0u) << c.x << ", " << c.y;
        EXPECT_EQ(look.vs.last_mouse_x, static_cast<float>(expected.x));
        EXPECT_EQ(look.vs.last_mouse_y, static_cast<float>(expected.y));
        // The turn uses the position from before the jump; here there was none to make.
        EXPECT_EQ(look.vs.angle_x, 0.0f);
        EXPECT_EQ(look.vs.angle_y, 0.0f);
    }
}

TEST(MouseLook, TheStepThatRecentresHasTurnedAlreadyAndTheNextTurnsNothing) {
    Look look;
    look.vs.last_mouse_x = 11;
    look.vs.last_mouse_y = 300;
    // 3 - 11 = -8 pixels gives -1 on angle_y, and 3 < 5 then jumps to the centre. last_mouse
    // becomes (400, 400 wide centre) (400, 300), so the next reading of 400 turns nothing.
    POINT cursor = look.step_at(3, 300);
    EXPECT_EQ(look.vs.angle_y, -1.0f);
    EXPECT_EQ(look.jumps, (std::vector<Jump>{{400, 300}}));
    cursor = {400, 300};  // the pointer read after the jump
    look.step(cursor.x, cursor.y);
    EXPECT_EQ(look.vs.angle_y, -1.0f);
    EXPECT_EQ(look.vs.angle_x, 0.0f);
}

TEST(MouseLook, TheCentreRoundsHalvesToEven) {
    struct Case {
        float width, height;
        Jump centre;
    };
    // Each centre is half the size, rounded half to even: 803 / 2 = 401.5 becomes 402, 597 / 2 =
    // 298.5 becomes 298, 799 / 2 = 399.5 becomes 400, and 801 / 2 = 400.5 becomes 400.
    const Case cases[] = {
        {800, 599, {400, 300}}, {800, 601, {400, 300}}, {799, 600, {400, 300}},
        {801, 600, {400, 300}}, {803, 597, {402, 298}}, {1023, 767, {512, 384}},
    };
    for (const Case& c : cases) {
        Look look;
        look.width = c.width;
        look.height = c.height;
        const POINT after = look.step_at(0, 0);
        EXPECT_EQ(look.jumps, (std::vector<Jump>{c.centre})) << c.width << " x " << c.height;
        EXPECT_EQ(after.x, c.centre.x);
        EXPECT_EQ(after.y, c.centre.y);
    }
}

TEST(MouseLook, BothMarginsRecentreOnceAndABottomMarginMovesBothCoordinates) {
    Look both;
    both.step_at(2, 598);
    EXPECT_EQ(both.jumps, (std::vector<Jump>{{400, 300}}));

    Look bottom;
    // 599 > 595 fires the vertical test, and its jump sets both coordinates, x = 123 included.
    const POINT after = bottom.step_at(123, 599);
    EXPECT_EQ(after.x, 400);
    EXPECT_EQ(after.y, 300);
    EXPECT_EQ(bottom.jumps, (std::vector<Jump>{{400, 300}}));

    // Under ten pixels tall the centre itself lies in the vertical margin: both tests fire.
    Look tiny;
    tiny.width = 8;
    tiny.height = 8;
    // In an 8 x 8 window the centre is (4, 4). x = 0 fires and jumps to (4, 4); y = 4 is still
    // below 5, so the vertical test jumps again.
    tiny.step_at(0, 4);
    EXPECT_EQ(tiny.jumps, (std::vector<Jump>{{4, 4}, {4, 4}}));
}

TEST(MouseLook, AnglesHaveNoBound) {
    Look look;
    look.vs.angle_x = 359.875f;
    look.vs.angle_y = -725.25f;
    look.vs.last_mouse_x = 400;
    look.vs.last_mouse_y = 300;
    // Each pixel adds 0.125: -725.25 + 0.125 = -725.125 and 359.875 + 0.125 = 360, with no wrap
    // into any range.
    look.step_at(401, 301);
    EXPECT_EQ(look.vs.angle_y, -725.125f);
    EXPECT_EQ(look.vs.angle_x, 360.0f);
}

std::int32_t wheel(int delta, std::uint16_t key_state = 0) {
    // The delta is cut to 16 bits and put in the high word, with the key state in the low word.
    // -120 becomes 0xFF88 up there, so the resulting int32 is negative.
    const auto word = static_cast<std::uint32_t>(static_cast<std::uint16_t>(delta)) << 16;
    return static_cast<std::int32_t>(word | key_state);
}

TEST(WheelStep, FourDegreesAStepWithinSixtyAndOneHundredTwenty) {
    struct Case {
        std::int32_t from;
        std::int32_t wParam;
        std::int32_t expected;
    };
    // One step of 4 per message whatever the size (+360 still moves 4). A positive or zero delta
    // narrows, a negative one widens, and key bits change nothing. The result stays within 60 to
    // 120: 62 - 4 = 58 becomes 60, and 118 + 4 = 122 becomes 120.
    const Case cases[] = {
        {100, wheel(+120), 96},
        {100, wheel(-120), 104},
        {100, 0, 96},
        {100, wheel(+120, 8), 96},
        {100, wheel(-120, 8), 104},
        {100, wheel(+360), 96},
        {62, wheel(+120), 60},
        {64, wheel(+120), 60},
        {60, wheel(+120), 60},
        {118, wheel(-120), 120},
        {116, wheel(-120), 120},
        {120, wheel(-120), 120},
        {100, wheel(-1), 104},
        {100, 1, 96},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wheel_step(c.from, c.wParam), c.expected) << c.from << " / " << c.wParam;
    }
}

}  // namespace
