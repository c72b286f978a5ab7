/*
 * Query helpers over a harness connection: window properties, titles, the window tree, geometry
 * and focus. wait_for_window polls find_window, which walks top_level_windows and compares each
 * window_title with the title asked for. Each helper answers a failed request or a window that is
 * gone with an empty or zero value rather than throwing.
 */
#include "tests/harness/xharness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace xh {
namespace {

// Latin-1 code points equal their byte values, so bytes below 0x80 stay as they are and others
// become two bytes. For example, 0xD6 becomes 0xC0|3 = 0xC3 followed by 0x80|0x16 = 0x96.
std::string latin1_to_utf8(const std::string& in) {
    std::string out;
    for (unsigned char c : in) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A window counts as a client when it has WM_STATE or a non-empty title, so untitled frame and
// decoration windows are skipped.
bool qualifies(Display* dpy, Window w, Atom wm_state) {
    return has_property(dpy, w, wm_state) || !window_title(dpy, w).empty();
}

}  // namespace

// The length is in 32-bit units, so up to 256 KiB is read. type is None when the request fails,
// and bytes stay empty for any format but 8.
TextProperty text_property(Display* dpy, Window w, Atom property) {
    TextProperty p;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, property, 0, 1 << 16, False, AnyPropertyType, &p.type, &p.format,
                           &count, &after, &data) != Success)
        p.type = None;
    if (data && p.format == 8)
        p.bytes.assign(reinterpret_cast<char*>(data), count);
    if (data)
        XFree(data);
    return p;
}

// A length of 0 fetches only the type, which is enough to tell whether the property exists.
bool has_property(Display* dpy, Window w, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool ok = XGetWindowProperty(dpy, w, property, 0, 0, False, AnyPropertyType, &type,
                                       &format, &count, &after, &data) == Success;
    if (data)
        XFree(data);
    return ok && type != None;
}

// _NET_WM_NAME is taken only when it is UTF8_STRING. Otherwise WM_NAME is decoded according to its
// type: UTF-8 as is, STRING as Latin-1, anything else through Xlib.
std::string window_title(Display* dpy, Window w) {
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    TextProperty net = text_property(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False));
    if (net.type == utf8 && net.format == 8)
        return net.bytes;

    TextProperty name = text_property(dpy, w, XA_WM_NAME);
    if (name.type == None || name.format != 8)
        return {};
    if (name.type == utf8)
        return name.bytes;
    if (name.type == XA_STRING)
        return latin1_to_utf8(name.bytes);
    // COMPOUND_TEXT and the like: let Xlib convert.
    XTextProperty text{reinterpret_cast<unsigned char*>(name.bytes.data()), name.type, 8,
                       name.bytes.size()};
    char** list = nullptr;
    int count = 0;
    std::string out;
    // The call returns a negative status on failure and otherwise the number of characters it
    // could not convert, so partial conversions are kept.
    if (Xutf8TextPropertyToTextList(dpy, &text, &list, &count) >= Success && list) {
        for (int i = 0; i < count; ++i) out += list[i];
        XFreeStringList(list);
    }
    return out;
}

std::vector<Window> children(Display* dpy, Window w) {
    Window root = 0, up = 0;
    Window* kids = nullptr;
    unsigned count = 0;
    std::vector<Window> out;
    // XQueryTree fails on a window that is gone, giving an empty list.
    if (XQueryTree(dpy, w, &root, &up, &kids, &count))
        out.assign(kids, kids + count);
    if (kids)
        XFree(kids);
    return out;
}

Window parent(Display* dpy, Window w) {
    Window root = 0, up = 0;
    Window* kids = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, w, &root, &up, &kids, &count))
        up = 0;
    if (kids)
        XFree(kids);
    return up;
}

// Every child of root is added unconditionally. Below each one, children and grandchildren are
// added only when they qualify, which reaches clients that a frame holds one or two levels down.
std::vector<Window> top_level_windows(Display* dpy) {
    const Atom wm_state = XInternAtom(dpy, "WM_STATE", False);
    std::vector<Window> out;
    for (Window top : children(dpy, DefaultRootWindow(dpy))) {
        out.push_back(top);
        // A window manager's frame holds the client one or two levels down.
        for (Window inner : children(dpy, top)) {
            if (qualifies(dpy, inner, wm_state))
                out.push_back(inner);
            for (Window deeper : children(dpy, inner))
                if (qualifies(dpy, deeper, wm_state))
                    out.push_back(deeper);
        }
    }
    return out;
}

Window find_window(Display* dpy, const std::string& title) {
    // An empty title returns at once, so untitled windows never match.
    if (title.empty())
        return 0;
    for (Window w : top_level_windows(dpy))
        if (window_title(dpy, w) == title)
            return w;
    return 0;
}

Window wait_for_window(Display* dpy, const std::string& title, std::chrono::milliseconds timeout) {
    Window found = 0;
    wait_until(
        [&] {
            // Syncs every round, since wait_until itself does not. found stays 0 when the timeout
            // passes.
            XSync(dpy, False);
            found = find_window(dpy, title);
            return found != 0;
        },
        timeout);
    return found;
}

Geometry geometry(Display* dpy, Window w) {
    Geometry g;
    XWindowAttributes a;
    // When the attributes cannot be read, an all-zero, unmapped Geometry is returned.
    if (!XGetWindowAttributes(dpy, w, &a))
        return g;
    g.width = a.width;
    g.height = a.height;
    g.mapped = a.map_state != IsUnmapped;
    g.viewable = a.map_state == IsViewable;
    Window child = 0;
    // Translating the origin to root gives absolute coordinates even for a window inside a frame.
    if (!XTranslateCoordinates(dpy, w, a.root, 0, 0, &g.x, &g.y, &child))
        g.x = g.y = 0;
    return g;
}

std::vector<std::string> atom_list_property(Display* dpy, Window w, const char* property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<std::string> out;
    // Reads at most 1024 atoms, and properties of any type other than ATOM format 32 give an empty
    // list.
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, property, False), 0, 1024, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char* name = XGetAtomName(dpy, static_cast<Atom>(atoms[i]));
            // Atoms whose names cannot be fetched are skipped rather than ending the list.
            if (name) {
                out.emplace_back(name);
                XFree(name);
            }
        }
    }
    if (data)
        XFree(data);
    return out;
}

bool has(const std::vector<std::string>& list, const char* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

Window input_focus(Display* dpy) {
    Window focus = 0;
    int revert = 0;
    // The sync lets focus requests already sent on this connection take effect before the query.
    XSync(dpy, False);
    XGetInputFocus(dpy, &focus, &revert);
    return focus;
}

}  // namespace xh
