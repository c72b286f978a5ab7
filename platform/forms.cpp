// Forms: load, show, hide, unload, and the window-manager properties of their top-level windows.
#include "platform/x11_platform.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <algorithm>

namespace tk {

using x11::atom;
using x11::state;

namespace {

// Linear search of loaded_forms for this form's address. Callers check it again after steps that
// can end in Unload, and stop their work once the form has been removed.
bool still_loaded(Form& form) {
    auto& list = state().loaded_forms;
    return std::find(list.begin(), list.end(), &form) != list.end();
}

// Walks the control tree depth first. It sends WM_PAINT to each visible child that has a window
// and then descends into that child; a hidden or windowless child is skipped together with
// everything below it. Before each child it checks that the form is still in loaded_forms, and
// returns as soon as it is not.
void paint_boxes(Control& c, Form& form) {
    for (Control* child : ToolkitAccess::children(c)) {
        if (!still_loaded(form)) {
            return;
        }
        if (child->Visible() && child->hWnd() != 0) {
            SendMessageA(child->hWnd(), WM_PAINT, 0, 0);
            paint_boxes(*child, form);
        }
    }
}

// Replaces the named property with a list of atoms as format-32 data of type ATOM. The count
// passed is the number of atoms, not of bytes.
void set_atoms(::Window w, const char* property, const std::vector<Atom>& atoms) {
    XChangeProperty(state().display, w, atom(property), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()),
                    static_cast<int>(atoms.size()));
}

// Publishes form.icon as _NET_WM_ICON: the width, the height, then one 0xAARRGGBB value per pixel,
// with rows in the order decode() gives them. An empty icon, a failed decode or a non-positive
// size leaves the property unset.
void set_icon(Form& form, ::Window w) {
    if (form.icon.empty()) {
        return;
    }
    auto image = form.icon.decode();
    if (!image || image->width <= 0 || image->height <= 0) {
        return;
    }
    // Format 32 properties travel as longs on the client side.
    std::vector<unsigned long> data;
    data.reserve(2 + static_cast<size_t>(image->width) * static_cast<size_t>(image->height));
    data.push_back(static_cast<unsigned long>(image->width));
    data.push_back(static_cast<unsigned long>(image->height));
    // Only whole RGB triples are read, and alpha is always opaque: bytes 0x12, 0x34, 0x56 become
    // 0xFF123456. The test i + 2 < size stops before a trailing partial triple.
    for (size_t i = 0; i + 2 < image->rgb.size(); i += 3) {
        data.push_back(0xFF000000ul | (static_cast<unsigned long>(image->rgb[i]) << 16) |
                       (static_cast<unsigned long>(image->rgb[i + 1]) << 8) | image->rgb[i + 2]);
    }
    XChangeProperty(state().display, w, atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()),
                    static_cast<int>(data.size()));
}

}  // namespace

namespace x11 {

void set_form_properties(Form& form) {
    x11::State& s = state();
    Display* dpy = s.display;
    const ::Window w = form.hWnd();
    const auto& n = ToolkitAccess::native(form);

    set_window_title(dpy, w, form.caption);

    XClassHint class_hint{};
    char res_name[] = "orvanta";
    char res_class[] = "Orvanta";
    class_hint.res_name = res_name;
    class_hint.res_class = res_class;
    XSetClassHint(dpy, w, &class_hint);

    XWMHints wm_hints{};
    wm_hints.flags = InputHint | StateHint;
    wm_hints.input = True;
    wm_hints.initial_state = NormalState;
    XSetWMHints(dpy, w, &wm_hints);

    // With WM_DELETE_WINDOW listed, the window manager's close button sends a ClientMessage
    // instead of ending the connection.
    Atom protocols[] = {atom("WM_DELETE_WINDOW")};
    XSetWMProtocols(dpy, w, protocols, 1);

    const long pid = getpid();
    XChangeProperty(dpy, w, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    set_atoms(w, "_NET_WM_WINDOW_TYPE", {atom("_NET_WM_WINDOW_TYPE_NORMAL")});

    // Position and size come from the native geometry, with each size at least 1 pixel. A
    // FixedSingle form gets equal minimum and maximum sizes, so the window manager offers no
    // resizing.
    XSizeHints* size = XAllocSizeHints();
    size->flags = PPosition | USPosition | PSize;
    size->x = n.x;
    size->y = n.y;
    size->width = std::max(1, n.width);
    size->height = std::max(1, n.height);
    if (form.border_style() == Border::FixedSingle) {
        size->flags |= PMinSize | PMaxSize;
        size->min_width = size->max_width = size->width;
        size->min_height = size->max_height = size->height;
    }
    XSetWMNormalHints(dpy, w, size);
    XFree(size);

    // _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
    long motif[5] = {0, 0, 0, 0, 0};
    // For any border style but FixedSingle, only the decorations field is declared, set to zero,
    // so the window gets no frame or title bar. FixedSingle declares both functions and
    // decorations: border, title and menu, with only move and close allowed.
    if (form.border_style() != Border::FixedSingle) {
        motif[0] = 2;  // decorations given
        motif[2] = 0;  // none
    } else {
        motif[0] = 1 | 2;
        motif[1] = 4 | 32;      // move, close
        motif[2] = 2 | 8 | 16;  // border, title, menu
    }
    XChangeProperty(dpy, w, atom("_MOTIF_WM_HINTS"), atom("_MOTIF_WM_HINTS"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motif), 5);

    std::vector<Atom> states;
    // A maximized form that is not FixedSingle goes full-screen and stays above other windows. A
    // maximized FixedSingle form is maximized in both directions instead.
    if (form.window_state == WindowState::Maximized) {
        if (form.border_style() != Border::FixedSingle) {
            states.push_back(atom("_NET_WM_STATE_FULLSCREEN"));
            states.push_back(atom("_NET_WM_STATE_ABOVE"));
        } else {
            states.push_back(atom("_NET_WM_STATE_MAXIMIZED_VERT"));
            states.push_back(atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
        }
    }
    // The form is hidden from taskbar and pager when it asks for that, or when the program-wide
    // task_visible flag is off.
    if (!form.show_in_taskbar || !s.task_visible) {
        states.push_back(atom("_NET_WM_STATE_SKIP_TASKBAR"));
        states.push_back(atom("_NET_WM_STATE_SKIP_PAGER"));
    }
    // _NET_WM_STATE is written only when some state applies, so a plain form carries no such
    // property.
    if (!states.empty()) {
        set_atoms(w, "_NET_WM_STATE", states);
    }
    set_icon(form, w);
    // Other clients see the window with its caption from here on, a second instance looking for
    // it included, also while a long load keeps the loop from running.
    XFlush(dpy);
}

}  // namespace x11

Form::Form() : Control(nullptr) {}

// A loaded form stops its timers and destroys its windows. Loaded or not, it is then removed from
// loaded_forms and cleared from active_form, so neither keeps a pointer to the destroyed object.
Form::~Form() {
    x11::State& s = state();
    if (loaded_) {
        for (Timer* t : timers_) {
            x11::stop_timer(*t);
        }
        x11::destroy_windows(*this);
        loaded_ = false;
    }
    auto& list = s.loaded_forms;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (s.active_form == this) {
        s.active_form = nullptr;
    }
}

// Does nothing for a form that is already loaded. The form is marked loaded and appended to
// loaded_forms before its timers start and before ToolkitAccess::load runs, so still_loaded is
// true throughout. Every enabled timer starts from the same clock reading.
void Load(Form& form) {
    if (form.loaded_) {
        return;
    }
    x11::require_display();
    x11::create_windows(form);
    form.loaded_ = true;
    state().loaded_forms.push_back(&form);
    const double t = x11::now();
    for (Timer* timer : form.timers_) {
        if (timer->Enabled()) {
            x11::start_timer(*timer, t);
        }
    }
    ToolkitAccess::load(form);
}

// ToolkitAccess::unload can veto through cancel, or the form may already have left loaded_forms
// during that call; either way teardown stops here. Otherwise timers stop and windows go before
// the bookkeeping is cleared, and ToolkitAccess::terminate runs last, once the form is no longer
// listed.
void Unload(Form& form) {
    if (!form.loaded_) {
        return;
    }
    std::int16_t cancel = 0;
    ToolkitAccess::unload(form, cancel);
    if (!still_loaded(form) || cancel != 0) {
        return;
    }
    x11::State& s = state();
    for (Timer* t : form.timers_) {
        x11::stop_timer(*t);
    }
    x11::destroy_windows(form);
    XFlush(s.display);
    form.loaded_ = false;
    // Cleared so that the next Show after a reload goes through the first-show steps again.
    form.shown_once_ = false;
    auto& list = s.loaded_forms;
    list.erase(std::remove(list.begin(), list.end(), &form), list.end());
    if (s.active_form == &form) {
        s.active_form = nullptr;
    }
    ToolkitAccess::terminate(form);
}

// Loads the form first when needed, and gives up if there is no display or if the form is not
// loaded afterwards.
void Form::Show() {
    if (!loaded_) {
        tk::Load(*this);
        if (!x11::state().display || !still_loaded(*this)) {
            return;
        }
    }
    auto& n = ToolkitAccess::native(*this);
    ToolkitAccess::visible(*this) = true;
    const bool first = !shown_once_;
    if (first) {
        shown_once_ = true;
        // Centring works in the units of Width(): a screen 19200 wide and a form 9600 wide give
        // left 4800. The window properties are then written again so that the size hints carry the
        // new position.
        if (centred_on_screen) {
            ToolkitAccess::left(*this) = (Screen::Width() - Width()) / 2;
            ToolkitAccess::top(*this) = (Screen::Height() - Height()) / 2;
            x11::apply_geometry(*this);
            x11::set_form_properties(*this);
        }
    }
    // The window is mapped only while mapped is false, which Hide resets. A repeat Show of a
    // mapped form only sets Visible.
    if (!n.mapped) {
        XMapRaised(state().display, n.window);
        n.mapped = true;
        XFlush(state().display);
    }
    if (!first) {
        return;
    }
    const HWND h = hWnd();
    const int w = x11::to_pixels(Width(), ScaleMode::Twips);
    const int hh = x11::to_pixels(Height(), ScaleMode::Twips);
    // WM_SIZE packs the pixel width into the low 16 bits and the height into the high 16: 640 by
    // 480 gives 0x01E00280.
    SendMessageA(h, WM_SIZE, 0, static_cast<LPARAM>((w & 0xFFFF) | ((hh & 0xFFFF) << 16)));
    // Each dispatch to the form is followed by a check, so that activation and painting never run
    // for a form no longer in loaded_forms.
    if (!still_loaded(*this)) {
        return;
    }
    x11::activate_form(*this);
    if (!still_loaded(*this)) {
        return;
    }
    paint_boxes(*this, *this);
}

void Form::Hide() {
    // Visible turns false even for a form that was never mapped. The unmap is sent only for a
    // window that exists and is mapped.
    ToolkitAccess::visible(*this) = false;
    auto& n = ToolkitAccess::native(*this);
    if (n.window != 0 && n.mapped) {
        XUnmapWindow(state().display, n.window);
        // A reparenting window manager needs the synthetic unmap to withdraw the window.
        XEvent e{};
        e.xunmap.type = UnmapNotify;
        e.xunmap.event = state().root;
        e.xunmap.window = n.window;
        XSendEvent(state().display, state().root, False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
        n.mapped = false;
        XFlush(state().display);
    }
}

}  // namespace tk
