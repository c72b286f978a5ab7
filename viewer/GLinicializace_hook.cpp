#include "viewer/GLinicializace_hook.h"

#include <cstdint>

#include "viewer/Form1.h"

namespace GLinicializace {

LONG_PTR saved_gl_picture_proc = 0;

void hook_gl_picture(HWND h) {
    saved_gl_picture_proc =
        SetWindowLongA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&gl_picture_proc));
}

void unhook_gl_picture(HWND h) {
    SetWindowLongA(h, GWL_WNDPROC, saved_gl_picture_proc);
}

LRESULT gl_picture_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_MOUSEWHEEL) {
        try {
            // The wheel's turn sits in the upper half of the low 32 bits: their sign is its sign.
            auto copy = static_cast<std::int32_t>(static_cast<std::uint32_t>(wparam));
            Form1::instance().scroll_move(copy);
        } catch (...) {
            // A failed wheel step still lets the message through.
        }
    }
    try {
        if (saved_gl_picture_proc == 0) {
            return 0;
        }
        return CallWindowProcA(saved_gl_picture_proc, hwnd, msg, wparam, lparam);
    } catch (...) {
        return 0;
    }
}

}  // namespace GLinicializace
