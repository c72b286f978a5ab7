// The window functions under their system names: window procedures, stacking, finding and
// inspecting windows of any client. Calls on windows that may be gone run inside the error trap.
#include "platform/x11_platform.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

using tk::x11::atom;
using tk::x11::grab_error_handler;
using tk::x11::release_error_handler;
using tk::x11::state;

namespace tk::x11 {
namespace {

// The attributes of a window that may be gone or never was, asked under the error trap.
bool live_attributes(::Window window, XWindowAttributes& attributes) {
    State& s = state();
    if (s.display == nullptr || window == 0) {
        return false;
    }
    // The result is true only when the call succeeded and no X error was trapped while it ran.
    grab_error_handler();
    const Status ok = XGetWindowAttributes(s.display, window, &attributes);
    return release_error_handler() == Success && ok;
}

}  // namespace

// A window manager counts as running only when the root's _NET_SUPPORTING_WM_CHECK property names
// exactly one window and that window still exists. A property naming a window that is gone counts
// as no manager.
bool window_manager_running() {
    State& s = state();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool running = false;
    if (XGetWindowProperty(s.display, s.root, atom("_NET_SUPPORTING_WM_CHECK"), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && count == 1 && format == 32) {
        const ::Window check = *reinterpret_cast<::Window*>(data);
        XWindowAttributes attributes;
        running = live_attributes(check, attributes);
    }
    // The property buffer is freed whether or not the checks above passed.
    if (data != nullptr) {
        XFree(data);
    }
    return running;
}

// Adds or removes one atom of a window's _NET_WM_STATE. For a mapped window under a running
// manager, the request goes to the root as a client message, which is the EWMH rule for a managed
// window. Otherwise the property is rewritten directly.
void set_net_wm_state(::Window window, Atom state_atom, bool add) {
    State& s = state();
    XWindowAttributes attributes{};
    if (!live_attributes(window, attributes)) {
        return;
    }
    const Atom net_wm_state = atom("_NET_WM_STATE");
    if (attributes.map_state != IsUnmapped && window_manager_running()) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = net_wm_state;
        e.xclient.format = 32;
        // l[0] is 1 to add and 0 to remove. l[2] stays 0 because only one state changes.
        e.xclient.data.l[0] = add ? 1 : 0;
        e.xclient.data.l[1] = static_cast<long>(state_atom);
        e.xclient.data.l[3] = 1;  // a normal application
        XSendEvent(s.display, s.root, False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
        return;
    }
    // At most 64 atoms are read. A missing or unreadable property leaves the list empty, so adding
    // makes state_atom its only entry.
    std::vector<Atom> atoms;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    grab_error_handler();
    if (XGetWindowProperty(s.display, window, net_wm_state, 0, 64, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
        const auto* list = reinterpret_cast<const Atom*>(data);
        atoms.assign(list, list + count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    // An atom already present is not added twice, and removing an absent one changes nothing, but
    // the property is written back in every case.
    const auto it = std::find(atoms.begin(), atoms.end(), state_atom);
    if (add && it == atoms.end()) {
        atoms.push_back(state_atom);
    } else if (!add && it != atoms.end()) {
        atoms.erase(it);
    }
    XChangeProperty(s.display, window, net_wm_state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()),
                    static_cast<int>(atoms.size()));
    release_error_handler();
}

}  // namespace tk::x11

// Only GWL_WNDPROC on a window in the toolkit's table is served. Any other index or handle returns
// 0 and changes nothing. The previous procedure is returned so that the caller can hand it to
// CallWindowProcA and chain to it.
LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR value) {
    auto& windows = state().windows;
    auto it = windows.find(hwnd);
    if (index != GWL_WNDPROC || it == windows.end()) {
        return 0;
    }
    const WNDPROC previous = it->second.proc;
    it->second.proc = reinterpret_cast<WNDPROC>(value);
    return reinterpret_cast<LONG_PTR>(previous);
}

// A null procedure yields 0 instead of a call.
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    return proc == nullptr ? 0 : proc(hwnd, msg, wparam, lparam);
}

LRESULT CallWindowProcA(LONG_PTR proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    return CallWindowProcA(reinterpret_cast<WNDPROC>(proc), hwnd, msg, wparam, lparam);
}

// The message goes straight to the window's current procedure and returns its result. A procedure
// installed with SetWindowLongA therefore sees the message first.
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto& windows = state().windows;
    auto it = windows.find(hwnd);
    if (it == windows.end() || it->second.proc == nullptr) {
        return 0;
    }
    return it->second.proc(hwnd, msg, wparam, lparam);
}

// The attributes fetched here also record whether the window was mapped before anything changes. A
// gone window returns FALSE before any request is made.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
    tk::x11::State& s = state();
    XWindowAttributes attributes{};
    if (!tk::x11::live_attributes(hwnd, attributes)) {
        return FALSE;
    }
    grab_error_handler();
    if (!(flags & SWP_NOMOVE) && !(flags & SWP_NOSIZE)) {
        // Sizes are clamped to at least 1 because X refuses a zero width or height. For example,
        // cx 0 becomes 1.
        XMoveResizeWindow(s.display, hwnd, x, y, static_cast<unsigned>(std::max(1, cx)),
                          static_cast<unsigned>(std::max(1, cy)));
    } else if (!(flags & SWP_NOMOVE)) {
        XMoveWindow(s.display, hwnd, x, y);
    } else if (!(flags & SWP_NOSIZE)) {
        XResizeWindow(s.display, hwnd, static_cast<unsigned>(std::max(1, cx)),
                      static_cast<unsigned>(std::max(1, cy)));
    }
    int error = release_error_handler();
    // Topmost is expressed as _NET_WM_STATE_ABOVE and is set between the two traps, because
    // set_net_wm_state opens traps of its own.
    if (insert_after == HWND_TOPMOST) {
        tk::x11::set_net_wm_state(hwnd, atom("_NET_WM_STATE_ABOVE"), true);
    }
    grab_error_handler();
    // The window is mapped only when the caller asks to show it and it was unmapped at the start.
    // It is raised on every call, whatever insert_after is.
    if ((flags & SWP_SHOWWINDOW) && attributes.map_state == IsUnmapped) {
        XMapWindow(s.display, hwnd);
    }
    XRaiseWindow(s.display, hwnd);
    // The result reports the first trapped error. A failed move or resize is still reported when
    // the second trap comes back clean.
    if (error == Success) {
        error = release_error_handler();
    } else {
        release_error_handler();
    }
    return error == Success ? TRUE : FALSE;
}

namespace {

// The length argument counts 32-bit units, so at most 16384 bytes are read and longer text is cut.
// Only 8-bit data counts as text: for a 32-bit property, found stays false.
std::string property_text(Display* dpy, ::Window w, Atom property, bool* found) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    *found = false;
    if (XGetWindowProperty(dpy, w, property, 0, 4096, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 8) {
        text.assign(reinterpret_cast<const char*>(data), count);
        *found = true;
    }
    if (data != nullptr) {
        XFree(data);
    }
    return text;
}

// When _NET_WM_NAME exists, it alone decides, even if WM_NAME differs. WM_NAME is used only when
// _NET_WM_NAME is absent. Both are compared byte for byte with the title.
bool title_is(Display* dpy, ::Window w, const std::string& title) {
    bool found = false;
    const std::string net_name = property_text(dpy, w, atom("_NET_WM_NAME"), &found);
    if (found) {
        return net_name == title;
    }
    const std::string name = property_text(dpy, w, XA_WM_NAME, &found);
    return found && name == title;
}

// The list is empty when the window is gone or has no children. XQueryTree gives the children in
// stacking order from bottom to top, so callers search the lowest window first.
std::vector<::Window> children_of(Display* dpy, ::Window w) {
    ::Window root_return = 0, parent = 0;
    ::Window* kids = nullptr;
    unsigned count = 0;
    std::vector<::Window> list;
    if (XQueryTree(dpy, w, &root_return, &parent, &kids, &count) && kids != nullptr) {
        list.assign(kids, kids + count);
    }
    if (kids != nullptr) {
        XFree(kids);
    }
    return list;
}

// Asking for zero length is enough to learn the property's type, and a type of None means the
// window has no WM_STATE.
bool has_wm_state(Display* dpy, ::Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(dpy, w, atom("WM_STATE"), 0, 0, False, AnyPropertyType,
                                          &type, &format, &count, &after, &data) == Success &&
                       type != None;
    if (data != nullptr) {
        XFree(data);
    }
    return found;
}

// Under a window manager's frame (a child of the root), the client window that the manager put
// there: the one carrying WM_STATE. The windows inside a client are its children, never searched.
::Window find_titled_client(Display* dpy, ::Window frame, const std::string& title, int depth) {
    for (::Window child : children_of(dpy, frame)) {
        if (has_wm_state(dpy, child)) {
            if (title_is(dpy, child, title)) {
                return child;
            }
        } else if (depth > 1) {
            if (::Window found = find_titled_client(dpy, child, title, depth - 1)) {
                return found;
            }
        }
    }
    return 0;
}

// Top-level windows: the root's children, and the clients inside a window manager's frames.
::Window find_titled(Display* dpy, ::Window root, const std::string& title) {
    // A top-level window carrying the title matches directly, whether or not it is managed. One
    // without WM_STATE is treated as a manager's frame and searched for a titled client. The first
    // match in stacking order wins.
    for (::Window child : children_of(dpy, root)) {
        if (title_is(dpy, child, title)) {
            return child;
        }
        if (!has_wm_state(dpy, child)) {
            if (::Window found = find_titled_client(dpy, child, title, 2)) {
                return found;
            }
        }
    }
    return 0;
}

}  // namespace

HWND FindWindowA(const char* class_name, const char* window_name) {
    (void)class_name;  // X windows have no class of this kind; the caption decides
    tk::x11::State& s = state();
    if (s.display == nullptr || window_name == nullptr) {
        return 0;
    }
    // The whole walk runs under one trap, since any window may vanish between listing and reading
    // its properties. A vanished window simply lists no children and does not match.
    grab_error_handler();
    const ::Window found = find_titled(s.display, s.root, window_name);
    release_error_handler();
    return found;
}

// TRUE for any live X window on the display, not only the toolkit's own.
BOOL IsWindow(HWND hwnd) {
    XWindowAttributes attributes{};
    return tk::x11::live_attributes(hwnd, attributes) ? TRUE : FALSE;
}

// The rectangle always starts at 0,0. For a toolkit control's own window, the logical size minus a
// border on each side is used instead of the X size. For example, width 100 with border 1 gives
// right = 98, and a border larger than half the size gives 0.
BOOL GetClientRect(HWND hwnd, RECT* rect) {
    XWindowAttributes attributes{};
    if (rect == nullptr || !tk::x11::live_attributes(hwnd, attributes)) {
        return FALSE;
    }
    int width = attributes.width;
    int height = attributes.height;
    if (tk::Control* c = tk::x11::control_of(hwnd); c != nullptr && c->hWnd() == hwnd) {
        // Our windows may be logically empty although X gave them a pixel.
        auto& n = tk::ToolkitAccess::native(*c);
        width = std::max(0, n.width - 2 * n.border);
        height = std::max(0, n.height - 2 * n.border);
    }
    rect->left = 0;
    rect->top = 0;
    rect->right = width;
    rect->bottom = height;
    return TRUE;
}

// A new_parent of 0 means the root window. The window keeps its x and y, now taken within the new
// parent. The old parent from XQueryTree is returned, or 0 when the window cannot be queried or
// moved.
HWND SetParent(HWND child, HWND new_parent) {
    tk::x11::State& s = state();
    if (s.display == nullptr || child == 0) {
        return 0;
    }
    const ::Window target = new_parent == 0 ? s.root : new_parent;
    ::Window root_return = 0, parent = 0;
    ::Window* kids = nullptr;
    unsigned count = 0;
    XWindowAttributes attributes{};
    grab_error_handler();
    const Status tree_ok = XQueryTree(s.display, child, &root_return, &parent, &kids, &count);
    const Status attributes_ok = XGetWindowAttributes(s.display, child, &attributes);
    if (kids != nullptr) {
        XFree(kids);
    }
    if (release_error_handler() != Success || !tree_ok || !attributes_ok) {
        return 0;
    }
    grab_error_handler();
    XReparentWindow(s.display, child, target, attributes.x, attributes.y);
    // A window that was mapped before the move is mapped again afterwards.
    if (attributes.map_state != IsUnmapped) {
        XMapWindow(s.display, child);
    }
    if (release_error_handler() != Success) {
        return 0;
    }
    return parent;
}

// palNumEntries entries are copied from the first one onwards, so the caller must provide that
// many after the header. A count of 0 gives an empty palette. The palette is allocated here and
// returned to the caller.
HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (palette == nullptr) {
        return nullptr;
    }
    auto* p = new Palette;
    // The entries run on past the one the structure declares.
    const auto* first = reinterpret_cast<const PALETTEENTRY*>(
        reinterpret_cast<const char*>(palette) + offsetof(LOGPALETTE, palPalEntry));
    p->entries.assign(first, first + palette->palNumEntries);
    return p;
}

// Only swaps the palette pointer kept on the device context and returns the one it replaces.
// force_background has no effect, and a null context returns null without storing anything.
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL force_background) {
    (void)force_background;
    if (hdc == nullptr) {
        return nullptr;
    }
    HPALETTE previous = hdc->palette;
    hdc->palette = palette;
    return previous;
}

// Always returns 0, the count of entries that needed changing.
UINT RealizePalette(HDC hdc) {
    // A TrueColor visual maps every colour already: no entry needs to change.
    (void)hdc;
    return 0;
}
