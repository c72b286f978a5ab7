/*
 * Searches an X window tree depth first for the first window with an exact title, checking each
 * window before its children, and reports whether a window is viewable.
 */
#include "x_windows.h"

Window find_titled(Display* dpy, Window w, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(dpy, w, &name) && name != nullptr) {
        const bool match = title == name;
        XFree(name);
        if (match) {
            return w;
        }
    }
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(dpy, w, &root, &parent, &kids, &n)) {
        // The loop stops at the first match, so a match in an earlier sibling's subtree wins over
        // later ones.
        for (unsigned k = 0; k < n && found == 0; ++k) {
            found = find_titled(dpy, kids[k], title);
        }
        if (kids != nullptr) {
            XFree(kids);
        }
    }
    return found;
}

bool viewable(Display* dpy, Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}
