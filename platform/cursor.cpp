// The pointer: its display count, the blank shape over our windows, and its place on the screen.
#include "platform/x11_platform.h"

namespace tk::x11 {

namespace {

void update_tree(Control& c) {
    update_cursor(c);
    for (Control* child : ToolkitAccess::children(c)) {
        update_tree(*child);
    }
}

}  // namespace

void update_cursor(Control& c) {
    State& s = state();
    if (c.hWnd() == 0) {
        return;
    }
    auto* box = dynamic_cast<PictureBox*>(&c);
    const bool blank = (box != nullptr && box->blank_pointer()) || s.cursor_count < 0;
    // Children without a shape of their own show their parent's.
    XDefineCursor(s.display, c.hWnd(), blank ? s.blank_cursor : None);
}

}  // namespace tk::x11

int ShowCursor(BOOL show) {
    using namespace tk;
    x11::State& s = x11::state();
    s.cursor_count += show ? 1 : -1;
    if (s.display != nullptr) {
        for (Form* form : s.loaded_forms) {
            x11::update_tree(*form);
        }
        XFlush(s.display);
    }
    return s.cursor_count;
}

BOOL GetCursorPos(POINT* point) {
    tk::x11::State& s = tk::x11::state();
    if (point == nullptr || s.display == nullptr) {
        return FALSE;
    }
    ::Window root_return = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (!XQueryPointer(s.display, s.root, &root_return, &child, &rx, &ry, &wx, &wy, &mask)) {
        return FALSE;
    }
    // Screen coordinates: from the primary monitor's corner, negative left of or above it.
    point->x = rx - s.primary.x;
    point->y = ry - s.primary.y;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    tk::x11::State& s = tk::x11::state();
    if (s.display == nullptr) {
        return FALSE;
    }
    XWarpPointer(s.display, None, s.root, 0, 0, 0, 0, x + s.primary.x, y + s.primary.y);
    XFlush(s.display);
    return TRUE;
}
