// Module GLinicializace: the pixel format of the drawing surface, its fatal-error box and the
// palette routine. The wheel hook of the same module is in GLinicializace_hook.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32.h"

namespace GLinicializace {

void set_gl_pixel_format(HDC hDC);
[[noreturn]] void show_fatal_error(std::string text);
void set_gl_palette(HDC hDC);

// The chosen format index held in 16 signed bits; a value that does not fit is an overflow
// (std::overflow_error).
std::int16_t pixel_format_index(int chosen);

}  // namespace GLinicializace
