/*
 * Reads the pointer's x or y through a fresh system query each time, using probe_point as scratch.
 */
#include "viewer/FareOgren.h"

namespace FareÖğren {

POINT probe_point;

std::int32_t cursor_x() {
    GetCursorPos(&probe_point);
    return probe_point.x;
}

std::int32_t cursor_y() {
    GetCursorPos(&probe_point);
    return probe_point.y;
}

}  // namespace FareÖğren
