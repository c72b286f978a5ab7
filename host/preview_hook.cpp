// The preview panel's subclassing: a close request sends the panel home into the hidden form
// instead of destroying it; everything else goes to the panel's own procedure.
#include "host/EkranKoruYordam.h"
#include "host/FrmOnizleme.h"
#include "platform/win32.h"

namespace EkranKoruYordam {

void hook_preview_picture(HWND window) {
    saved_preview_proc =
        SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&preview_window_proc));
}

void unhook_preview_picture(HWND window) {
    if (saved_preview_proc != 0) {
        SetWindowLongA(window, GWL_WNDPROC, saved_preview_proc);
        saved_preview_proc = 0;
    }
}

LRESULT preview_window_proc(HWND window, UINT message, WPARAM word_param, LPARAM long_param) {
    if (saved_preview_proc == 0) {
        return 0;
    }
    if (message == WM_CLOSE) {
        FrmÖnizleme& form = FrmÖnizleme::instance();
        SetParent(form.Picture1.hWnd(), form.hWnd());
        preview_active = 0;
        return 0;
    }
    return CallWindowProcA(saved_preview_proc, window, message, word_param, long_param);
}

}  // namespace EkranKoruYordam
