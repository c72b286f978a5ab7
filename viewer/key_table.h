// The key table on the view state, without a window: which key does what, and what the window
// must do afterwards.
#pragma once

#include <cstdint>

#include "viewer/view_state.h"

// Virtual-key codes of the keys with an entry.
namespace vk {
constexpr std::int16_t Escape = 27;
constexpr std::int16_t PageUp = 33;
constexpr std::int16_t PageDown = 34;
constexpr std::int16_t End = 35;
constexpr std::int16_t Home = 36;
constexpr std::int16_t Left = 37;
constexpr std::int16_t Up = 38;
constexpr std::int16_t Right = 39;
constexpr std::int16_t Down = 40;
constexpr std::int16_t F1 = 112;
constexpr std::int16_t F2 = 113;
constexpr std::int16_t F3 = 114;
constexpr std::int16_t F4 = 115;
constexpr std::int16_t F5 = 116;
constexpr std::int16_t F6 = 117;
constexpr std::int16_t F7 = 118;
constexpr std::int16_t F8 = 119;
constexpr std::int16_t F9 = 120;
constexpr std::int16_t F10 = 121;
}  // namespace vk

enum class KeyFollowUp {
    nothing,
    show_key_help,
    hide_key_help,
    orderly_end,
    full_update,
    redraw_from_list,
    preset_F3,
    preset_F4,
    preset_F5,
    preset_F6,
    preset_F7,
    preset_F8,
};

// Restarts the tour, then carries out the first entry that matches key on vs and says what is
// left for the window to do. key_help_visible decides what Esc does.
KeyFollowUp key_table(view_state& vs, std::int16_t key, bool key_help_visible);

// Where the key-help picture goes in a window of the given inner size: centred, 650 x 290.
struct KeyHelpPlace {
    float left;
    float top;
    float width;
    float height;
};
KeyHelpPlace key_help_place(float inner_width, float inner_height);
