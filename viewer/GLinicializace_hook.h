// The wheel hook on the drawing surface: its window procedure is replaced so that the mouse wheel,
// which the toolkit raises no event for, reaches scroll_move.
#pragma once

#include "platform/win32.h"

namespace GLinicializace {

// The drawing surface's procedure from before the hook, as SetWindowLongA handed it out; set by the
// hook, read by every message and by the unhook, never cleared.
extern LONG_PTR saved_gl_picture_proc;

void hook_gl_picture(HWND h);
void unhook_gl_picture(HWND h);
LRESULT gl_picture_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

}  // namespace GLinicializace
