/*
 * Defines the remembered active window, which is 0 at start.
 */
#include "viewer/GLdeklarace.h"

namespace GLdeklarace {

HWND remembered_active_window = 0;

}  // namespace GLdeklarace
