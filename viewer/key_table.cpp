/*
 * Maps virtual-key codes to changes of the view state and tells the caller which window action
 * should follow. Scale and field-of-view keys change view_state directly and clamp the result.
 * Preset, help and end keys only return a KeyFollowUp for the window to carry out.
 */
#include "viewer/key_table.h"

namespace {

constexpr float kLargestScale = 9.99999f;
constexpr float kSmallestScale = 0.00321f;

// Multiplies in double and narrows once, so the float scale is rounded only at the end.
float times(float value, double factor) {
    return static_cast<float>(static_cast<double>(value) * factor);
}

float plus(float value, double step) {
    return static_cast<float>(static_cast<double>(value) + step);
}

}  // namespace

KeyFollowUp key_table(view_state& vs, std::int16_t key, bool key_help_visible) {
    // Reset on every call, including keys with no entry.
    vs.tour_tick = 0;
    switch (key) {
        case vk::F1:
            return KeyFollowUp::show_key_help;
        case vk::Escape:
            // The first Esc shows the key help, and a second Esc while it is visible ends the
            // program.
            return key_help_visible ? KeyFollowUp::orderly_end : KeyFollowUp::show_key_help;
        case vk::F2:
            vs.view_angle = 120;
            vs.sphere_scale = kSmallestScale;
            return KeyFollowUp::full_update;
        case vk::F9:
            return KeyFollowUp::hide_key_help;
        case vk::F10:
            return KeyFollowUp::orderly_end;
        case vk::Home:
            // Home zooms in by 10% each press, for example 0.6 to 0.66, and is held at 9.99999 at
            // most.
            vs.sphere_scale = times(vs.sphere_scale, 1.1);
            if (vs.sphere_scale > kLargestScale) {
                vs.sphere_scale = kLargestScale;
            }
            return KeyFollowUp::redraw_from_list;
        case vk::End:
            // End zooms out by 10% each press and is held at 0.00321 at least, the same value F2
            // jumps to.
            vs.sphere_scale = times(vs.sphere_scale, 0.9);
            if (vs.sphere_scale < kSmallestScale) {
                vs.sphere_scale = kSmallestScale;
            }
            return KeyFollowUp::redraw_from_list;
        case vk::PageDown:
            // PageDown widens the angle by 3 up to 120, and PageUp narrows it by 3 down to 60.
            // Both need the projection rebuilt, so they ask for a full update.
            vs.view_angle += 3;
            if (vs.view_angle > 120) {
                vs.view_angle = 120;
            }
            return KeyFollowUp::full_update;
        case vk::PageUp:
            vs.view_angle -= 3;
            if (vs.view_angle < 60) {
                vs.view_angle = 60;
            }
            return KeyFollowUp::full_update;
        case vk::Down:
            // Arrow keys turn the view one degree about x or y; a redraw from the stored list is
            // enough for that.
            vs.angle_x = plus(vs.angle_x, +1.0);
            return KeyFollowUp::redraw_from_list;
        case vk::Up:
            vs.angle_x = plus(vs.angle_x, -1.0);
            return KeyFollowUp::redraw_from_list;
        case vk::Right:
            vs.angle_y = plus(vs.angle_y, +1.0);
            return KeyFollowUp::redraw_from_list;
        case vk::Left:
            vs.angle_y = plus(vs.angle_y, -1.0);
            return KeyFollowUp::redraw_from_list;
        case vk::F4:
            return KeyFollowUp::preset_F4;
        case vk::F5:
            return KeyFollowUp::preset_F5;
        case vk::F6:
            return KeyFollowUp::preset_F6;
        case vk::F7:
            return KeyFollowUp::preset_F7;
        case vk::F8:
            return KeyFollowUp::preset_F8;
        case vk::F3:
            return KeyFollowUp::preset_F3;
        default:
            return KeyFollowUp::nothing;
    }
}

KeyHelpPlace key_help_place(float inner_width, float inner_height) {
    // For a window of 800 x 600 the help picture lands at left 75, top 155.
    return {
        static_cast<float>(static_cast<double>(inner_width) / 2 - 325),
        static_cast<float>(static_cast<double>(inner_height) / 2 - 145),
        650,
        290,
    };
}
