// The mouse look and the wheel step on the view state, without a window.
#pragma once

#include <cstdint>
#include <functional>

#include "viewer/view_state.h"

// Turns the view by the pointer's movement since the position the previous step used and, when X
// or Y lies within 5 pixels of an edge of the inner size (or outside it), puts the pointer back
// at the centre through put_pointer and writes the centre into X and Y. Ends by recording the
// position used in last_mouse_x/last_mouse_y. The caller draws and reads the pointer anew.
void mouse_look_turn(view_state& vs, std::int32_t& X, std::int32_t& Y, float scale_width,
                     float scale_height,
                     const std::function<void(std::int32_t x, std::int32_t y)>& put_pointer);

// The field of view after one wheel message: wider when the wheel turned toward the user (a
// negative word parameter), narrower otherwise, within 60..120 degrees.
std::int32_t wheel_step(std::int32_t view_angle, std::int32_t wParam);
