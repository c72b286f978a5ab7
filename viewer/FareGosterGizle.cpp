/*
 * Hides and shows the pointer, each call moving the system's display count one step.
 */
#include "viewer/FareGosterGizle.h"

#include "platform/win32.h"

namespace FareGösterGizle {

void hide_cursor() {
    ShowCursor(FALSE);
}

void show_cursor() {
    ShowCursor(TRUE);
}

}  // namespace FareGösterGizle
