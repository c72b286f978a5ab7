// Reads of the pointer position that leave the mouse look's cursor_point alone.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace FareÖğren {

extern POINT probe_point;

// Each call reads the pointer anew.
std::int32_t cursor_x();
std::int32_t cursor_y();

}  // namespace FareÖğren
