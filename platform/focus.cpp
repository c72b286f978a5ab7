// Keyboard focus and activation. The focus moves between our own windows only: a program in the
// background never takes it from another one.
#include "platform/x11_platform.h"

namespace tk {

using x11::state;

namespace x11 {

namespace {

::Window parent_of(::Window w) {
    ::Window root_return = 0, parent = 0;
    ::Window* kids = nullptr;
    unsigned count = 0;
    grab_error_handler();
    const Status ok = XQueryTree(state().display, w, &root_return, &parent, &kids, &count);
    release_error_handler();
    if (kids != nullptr) {
        XFree(kids);
    }
    return ok ? parent : 0;
}

// Where the keyboard focus is, as one of our windows (0 when another client holds it).
::Window our_focus() {
    State& s = state();
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(s.display, &focus, &revert);
    if (focus == PointerRoot || focus == s.root) {
        return our_window_under_pointer();
    }
    if (focus == None) {
        return 0;
    }
    return our_top_level_of(focus);
}

bool focus_free_or_ours() {
    State& s = state();
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(s.display, &focus, &revert);
    if (focus == None) {
        return true;  // nobody holds it
    }
    if (focus == PointerRoot || focus == s.root) {
        return our_window_under_pointer() != 0;
    }
    return our_top_level_of(focus) != 0;
}

bool give_focus(::Window w) {
    grab_error_handler();
    XSetInputFocus(state().display, w, RevertToParent, CurrentTime);
    return release_error_handler() == Success;
}

}  // namespace

::Window our_top_level_of(::Window w) {
    State& s = state();
    ::Window found = 0;
    for (int depth = 0; w != 0 && w != s.root && depth < 64; ++depth) {
        if (is_ours(w)) {
            found = w;
        } else if (found != 0) {
            break;  // a foreign parent (a window manager's frame, a preview host)
        }
        w = parent_of(w);
    }
    return found;
}

::Window our_window_under_pointer() {
    State& s = state();
    ::Window w = s.root;
    ::Window found = 0;
    for (int depth = 0; depth < 64; ++depth) {
        ::Window root_return = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        grab_error_handler();
        const Bool ok =
            XQueryPointer(s.display, w, &root_return, &child, &rx, &ry, &wx, &wy, &mask);
        if (release_error_handler() != Success || !ok || child == 0) {
            break;
        }
        if (is_ours(child) && found == 0) {
            found = child;
        }
        w = child;
    }
    return found;
}

void apply_wanted_focus(Form& form) {
    auto& n = ToolkitAccess::native(form);
    Control* wanted = n.focus_wanted;
    n.focus_wanted = nullptr;
    if (wanted != nullptr && wanted->hWnd() != 0 && give_focus(wanted->hWnd())) {
        return;
    }
    give_focus(form.hWnd());
}

void activate_form(Form& form) {
    State& s = state();
    Form* previous = s.active_form;
    s.active_form = &form;
    if (previous != nullptr && previous != &form && previous->loaded()) {
        SendMessageA(previous->hWnd(), WM_ACTIVATE, WA_INACTIVE, 0);
    }
    if (form.loaded() && form.hWnd() != 0) {
        SendMessageA(form.hWnd(), WM_ACTIVATE, WA_ACTIVE, 0);
    }
}

void focus_arrived(Form& form) {
    // Activation coming back from another program raises nothing; only a move between our own
    // forms does.
    if (state().active_form != &form) {
        activate_form(form);
    }
}

}  // namespace x11

void Control::SetFocus() {
    Form& top = form();
    auto& n = ToolkitAccess::native(top);
    if (!top.loaded() || top.hWnd() == 0 || !n.map_seen) {
        n.focus_wanted = this;  // given once the window is mapped
        return;
    }
    if (hWnd() == 0) {
        return;
    }
    Display* dpy = x11::state().display;
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    if (focus == hWnd()) {
        return;  // the tour asks at every tick; most of the time there is nothing to do
    }
    // Another client may take the focus between our look and our request; holding the server
    // makes the two one step, so we never take it back from them.
    XGrabServer(dpy);
    if (x11::focus_free_or_ours()) {
        x11::give_focus(hWnd());
    }
    XUngrabServer(dpy);
    XFlush(dpy);
}

}  // namespace tk

HWND GetActiveWindow() {
    using namespace tk;
    if (x11::state().display == nullptr) {
        return 0;
    }
    const ::Window w = x11::our_focus();
    if (w == 0) {
        return 0;
    }
    if (Control* c = x11::control_of(w)) {
        return c->form().hWnd();
    }
    return w;
}
