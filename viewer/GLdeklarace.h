// The window the tour timer found active at its first look.
#pragma once

#include "platform/win32.h"

namespace GLdeklarace {

// 0 until a tour tick finds an active window; then that window, for good.
extern HWND remembered_active_window;

}  // namespace GLdeklarace
