/*
 * Keeps the pointer position the mouse look starts from, and reads or moves the pointer.
 */
#include "viewer/Fare.h"

namespace Fare {

POINT cursor_point;

void read_cursor_position() {
    GetCursorPos(&cursor_point);
}

void set_cursor_position(std::int32_t x, std::int32_t y) {
    SetCursorPos(x, y);
}

}  // namespace Fare
