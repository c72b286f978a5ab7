// The pointer position the mouse look works from.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace Fare {

// Screen pixels, signed (screens left of or above the primary one are negative); (0, 0) at start.
extern POINT cursor_point;

void read_cursor_position();  // GetCursorPos into cursor_point
void set_cursor_position(std::int32_t x, std::int32_t y);

}  // namespace Fare
