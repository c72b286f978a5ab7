// The key table on the view state: what each key changes and what it leaves the window to do.
#include <gtest/gtest.h>

#include <cstdint>

#include "viewer/key_table.h"

namespace {

// A state away from every bound, so that one step of any key shows. view_angle 100 lies between 60
// and 120. tour_tick is nonzero so that its reset to 0 can be seen.
view_state running() {
    view_state vs;
    vs.view_angle = 100;
    vs.sphere_scale = 0.6f;
    vs.angle_x = 12.5f;
    vs.angle_y = -40.25f;
    vs.eye_z = 18;
    vs.last_mouse_x = 400;
    vs.last_mouse_y = 300;
    vs.tour_tick = 1000;
    return vs;
}

// Compares every view field except tour_tick, which the tests check on its own. Fields that
// running() leaves unset are compared at their defaults.
bool same_view(const view_state& a, const view_state& b) {
    return a.view_angle == b.view_angle && a.sphere_scale == b.sphere_scale &&
           a.angle_x == b.angle_x && a.angle_y == b.angle_y && a.angle_z == b.angle_z &&
           a.eye_x == b.eye_x && a.eye_y == b.eye_y && a.eye_z == b.eye_z &&
           a.target_x == b.target_x && a.target_y == b.target_y && a.target_z == b.target_z &&
           a.last_mouse_x == b.last_mouse_x && a.last_mouse_y == b.last_mouse_y;
}

// For each case: a fresh running() state, a copy changed by the case's lambda, and then three
// checks. These are the follow-up, the tour reset to 0, and that no field moved other than the
// expected ones.
TEST(KeyTable, EveryEntryRestartsTheTourAndDoesItsOwnThing) {
    struct Case {
        const char* name;
        std::int16_t key;
        bool help_visible;
        KeyFollowUp follow_up;
        void (*change)(view_state&);  // what the entry does to the view, or nullptr
    };
    // The expected changes give the step sizes. Home multiplies sphere_scale by 1.1 (0.6 to 0.66)
    // and End by 0.9 (0.54). Page Down and Page Up change view_angle by 3, and the arrows change
    // an angle by 1. Esc shows the key help when it is hidden and ends the viewer when it is
    // shown.
    const Case cases[] = {
        {"F1", vk::F1, false, KeyFollowUp::show_key_help, nullptr},
        {"F1 shown", vk::F1, true, KeyFollowUp::show_key_help, nullptr},
        {"Esc hidden", vk::Escape, false, KeyFollowUp::show_key_help, nullptr},
        {"Esc shown", vk::Escape, true, KeyFollowUp::orderly_end, nullptr},
        {"F2", vk::F2, false, KeyFollowUp::full_update,
         [](view_state& v) {
             // F2 puts both values at their bounds at once: the largest view_angle and the
             // smallest sphere_scale.
             v.view_angle = 120;
             v.sphere_scale = 0.00321f;
         }},
        {"F9", vk::F9, true, KeyFollowUp::hide_key_help, nullptr},
        {"F9 hidden", vk::F9, false, KeyFollowUp::hide_key_help, nullptr},
        {"F10", vk::F10, false, KeyFollowUp::orderly_end, nullptr},
        {"F10 shown", vk::F10, true, KeyFollowUp::orderly_end, nullptr},
        {"Home", vk::Home, false, KeyFollowUp::redraw_from_list,
         [](view_state& v) { v.sphere_scale = 0.66f; }},
        {"End", vk::End, false, KeyFollowUp::redraw_from_list,
         [](view_state& v) { v.sphere_scale = 0.54f; }},
        {"Page Down", vk::PageDown, false, KeyFollowUp::full_update,
         [](view_state& v) { v.view_angle = 103; }},
        {"Page Up", vk::PageUp, false, KeyFollowUp::full_update,
         [](view_state& v) { v.view_angle = 97; }},
        {"Down", vk::Down, false, KeyFollowUp::redraw_from_list,
         [](view_state& v) { v.angle_x = 13.5f; }},
        {"Up", vk::Up, false, KeyFollowUp::redraw_from_list,
         [](view_state& v) { v.angle_x = 11.5f; }},
        {"Right", vk::Right, false, KeyFollowUp::redraw_from_list,
         [](view_state& v) { v.angle_y = -39.25f; }},
        {"Left", vk::Left, false, KeyFollowUp::redraw_from_list,
         [](view_state& v) { v.angle_y = -41.25f; }},
        {"F3", vk::F3, false, KeyFollowUp::preset_F3, nullptr},
        {"F4", vk::F4, false, KeyFollowUp::preset_F4, nullptr},
        {"F5", vk::F5, false, KeyFollowUp::preset_F5, nullptr},
        {"F6", vk::F6, false, KeyFollowUp::preset_F6, nullptr},
        {"F7", vk::F7, true, KeyFollowUp::preset_F7, nullptr},
        {"F8", vk::F8, false, KeyFollowUp::preset_F8, nullptr},
        // Keys without an entry.
        {"A", 65, false, KeyFollowUp::nothing, nullptr},
        {"Enter", 13, false, KeyFollowUp::nothing, nullptr},
        {"Space", 32, true, KeyFollowUp::nothing, nullptr},
        {"F11", 122, false, KeyFollowUp::nothing, nullptr},
        {"Shift", 16, false, KeyFollowUp::nothing, nullptr},
        {"Ctrl", 17, false, KeyFollowUp::nothing, nullptr},
        {"Alt", 18, false, KeyFollowUp::nothing, nullptr},
    };
    // A fresh state for each case, so no case depends on the one before it.
    for (const Case& c : cases) {
        view_state vs = running();
        view_state expected = running();
        if (c.change) {
            c.change(expected);
        }
        EXPECT_EQ(key_table(vs, c.key, c.help_visible), c.follow_up) << c.name;
        EXPECT_EQ(vs.tour_tick, 0) << c.name;
        EXPECT_TRUE(same_view(vs, expected)) << c.name;
    }
}

// 0.6 × 1.1^29 ≈ 9.52 stays under the bound. The 30th press would give about 10.47, so the value
// is held at 9.99999f, and later presses still ask for a redraw.
TEST(KeyTable, HomeAndEndStopAtTheirSinglePrecisionBoundsAndStillRedraw) {
    view_state vs = running();
    for (int press = 1; press <= 29; ++press) {
        key_table(vs, vk::Home, false);
    }
    EXPECT_LT(vs.sphere_scale, 9.99999f);
    EXPECT_GT(vs.sphere_scale, 9.0f);
    EXPECT_EQ(key_table(vs, vk::Home, false), KeyFollowUp::redraw_from_list);
    EXPECT_EQ(vs.sphere_scale, 9.99999f);  // the product, near 10.47, is cut
    EXPECT_EQ(key_table(vs, vk::Home, false), KeyFollowUp::redraw_from_list);
    EXPECT_EQ(vs.sphere_scale, 9.99999f);

    // 0.6 × 0.9^49 ≈ 0.00344 stays above the floor. The 50th press would give about 0.0031, so the
    // value is held at 0.00321f.
    vs = running();
    for (int press = 1; press <= 49; ++press) {
        key_table(vs, vk::End, false);
    }
    EXPECT_GT(vs.sphere_scale, 0.00321f);
    EXPECT_EQ(key_table(vs, vk::End, false), KeyFollowUp::redraw_from_list);
    EXPECT_EQ(vs.sphere_scale, 0.00321f);
    EXPECT_EQ(key_table(vs, vk::End, false), KeyFollowUp::redraw_from_list);
    EXPECT_EQ(vs.sphere_scale, 0.00321f);
}

TEST(KeyTable, PageKeysStopAtTheirIntegerBounds) {
    view_state vs = running();
    // Steps of 3 from 100. 118 + 3 = 121 is held at 120, and it stays there.
    const std::int32_t down[] = {103, 106, 109, 112, 115, 118, 120, 120};
    for (std::int32_t expected : down) {
        EXPECT_EQ(key_table(vs, vk::PageDown, false), KeyFollowUp::full_update);
        EXPECT_EQ(vs.view_angle, expected);
    }
    vs = running();
    // 13 presses give 100 − 39 = 61. One more would give 58, which is held at 60.
    for (int press = 1; press <= 13; ++press) {
        key_table(vs, vk::PageUp, false);
    }
    EXPECT_EQ(vs.view_angle, 61);
    key_table(vs, vk::PageUp, false);
    EXPECT_EQ(vs.view_angle, 60);
    EXPECT_EQ(key_table(vs, vk::PageUp, false), KeyFollowUp::full_update);
    EXPECT_EQ(vs.view_angle, 60);

    // A value the wheel left in steps of four reaches the bounds the same way.
    vs.view_angle = 116;
    // 116 + 3 = 119, then 122 is held at 120: the bound holds even for a value that is not on the
    // grid of threes from 100.
    key_table(vs, vk::PageDown, false);
    EXPECT_EQ(vs.view_angle, 119);
    key_table(vs, vk::PageDown, false);
    EXPECT_EQ(vs.view_angle, 120);
}

// F2 leaves both values at the bounds that End and Page Down move toward. Those keys then change
// nothing, yet they still ask for their usual follow-up.
TEST(KeyTable, AfterF2EndAndPageDownChangeNothing) {
    view_state vs = running();
    key_table(vs, vk::F2, false);
    const view_state widest = vs;
    EXPECT_EQ(key_table(vs, vk::End, false), KeyFollowUp::redraw_from_list);
    EXPECT_EQ(key_table(vs, vk::PageDown, false), KeyFollowUp::full_update);
    EXPECT_TRUE(same_view(vs, widest));
    EXPECT_EQ(vs.sphere_scale, 0.00321f);
    EXPECT_EQ(vs.view_angle, 120);
}

// left = (width − 650) / 2 and top = (height − 290) / 2. For example, 1024 x 768 gives 187, 239. A
// width of 640 gives −5, which is not clamped. Odd sizes give half pixels: 1023 gives 186.5.
TEST(KeyHelpPlace, CentredInTheWindowAt650By290) {
    struct Case {
        float width, height;
        float left, top;
    };
    const Case cases[] = {
        {1024, 768, 187, 239},  {640, 480, -5, 95},          {800, 600, 75, 155},
        {1920, 1080, 635, 395}, {1023, 767, 186.5f, 238.5f},
    };
    for (const Case& c : cases) {
        const KeyHelpPlace place = key_help_place(c.width, c.height);
        EXPECT_EQ(place.left, c.left) << c.width << " x " << c.height;
        EXPECT_EQ(place.top, c.top) << c.width << " x " << c.height;
        EXPECT_EQ(place.width, 650.0f);
        EXPECT_EQ(place.height, 290.0f);
    }
}

}  // namespace
