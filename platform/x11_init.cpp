// The X connection: opening it, atoms, the error trap, the screen's dpi and the key table.
#include "platform/x11_platform.h"

#include "platform/blank_cursor.h"

#include <X11/Xresource.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

namespace tk::x11 {

// The one State is a function-local static, so it is built on first call and every file shares the
// same object; display, screen and root give null or 0 until open_display has succeeded.
State& state() {
    static State s;
    return s;
}

Display* display() {
    return state().display;
}
int screen() {
    return state().screen;
}
::Window root() {
    return state().root;
}

// CLOCK_MONOTONIC does not jump when the wall clock is set, so timer due times stay ordered; 5 s
// and 250000000 ns come back as 5.25.
double now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

namespace {

// The handler that was in place before record_error, still told of every error; null when there
// was none or it was Xlib's default.
XErrorHandler chained_handler = nullptr;

// Xlib's default handler ends the process; a foreign window that goes away must not.
int record_error(Display* dpy, XErrorEvent* event) {
    // Only the last error is kept: grab_error_handler clears error_code, and release_error_handler
    // reads what the last failing request left.
    state().error_code = event->error_code;
    if (chained_handler != nullptr) {
        chained_handler(dpy, event);  // one installed before us that also wants to know
    }
    return 0;
}

void install_error_handler() {
    // Setting none puts Xlib's default back and hands over what was there; that default is
    // never chained, as it ends the process.
    const XErrorHandler current = XSetErrorHandler(nullptr);
    // The second call returns what the first put back, Xlib's default; comparing against it and
    // against record_error keeps a repeated installation from chaining to itself.
    const XErrorHandler xlib_default = XSetErrorHandler(record_error);
    if (current != xlib_default && current != record_error) {
        chained_handler = current;
    }
}

// Xft.dpi from the server's resource string; 96 when there is no string, no database, no such
// resource, or a value that does not parse or lies outside 24 to 1000. "144" gives 144, "12" gives
// 96.
double read_dpi(Display* dpy) {
    XrmInitialize();
    const char* resources = XResourceManagerString(dpy);
    if (resources == nullptr) {
        return 96;
    }
    double dpi = 96;
    XrmDatabase db = XrmGetStringDatabase(resources);
    char* type = nullptr;
    XrmValue value{};
    if (db != nullptr && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) &&
        value.addr != nullptr) {
        char* end = nullptr;
        const double parsed = std::strtod(value.addr, &end);
        // end equal to addr means strtod read nothing; only the start is checked, so "144abc"
        // still gives 144.
        if (end != value.addr && parsed >= 24 && parsed <= 1000) {
            dpi = parsed;
        }
    }
    // The database is freed on both the found and the not-found paths.
    if (db != nullptr) {
        XrmDestroyDatabase(db);
    }
    return dpi;
}

// The toolkit's atoms in one round trip, rather than one each when first used.
void intern_atoms(State& s) {
    static const char* const names[] = {
        "UTF8_STRING",
        "WM_DELETE_WINDOW",
        "WM_PROTOCOLS",
        "WM_STATE",
        "_MOTIF_WM_HINTS",
        "_NET_SUPPORTING_WM_CHECK",
        "_NET_WM_ICON",
        "_NET_WM_NAME",
        "_NET_WM_PID",
        "_NET_WM_STATE",
        "_NET_WM_STATE_ABOVE",
        "_NET_WM_STATE_FULLSCREEN",
        "_NET_WM_STATE_MAXIMIZED_HORZ",
        "_NET_WM_STATE_MAXIMIZED_VERT",
        "_NET_WM_STATE_SKIP_PAGER",
        "_NET_WM_STATE_SKIP_TASKBAR",
        "_NET_WM_WINDOW_TYPE",
        "_NET_WM_WINDOW_TYPE_DIALOG",
        "_NET_WM_WINDOW_TYPE_NORMAL",
    };
    // The count follows the array, so a new name needs no other change.
    constexpr int count = static_cast<int>(std::size(names));
    Atom atoms[count] = {};
    // With only_if_exists False the server creates missing atoms, all in one request instead of
    // one per name.
    XInternAtoms(s.display, const_cast<char**>(names), count, False, atoms);
    for (int i = 0; i < count; ++i) {
        if (atoms[i] != None) {  // one left out is interned when first asked for
            s.atoms.emplace(names[i], atoms[i]);
        }
    }
}

}  // namespace

// A second call after success returns true without reopening. The error handler is set before
// XOpenDisplay so errors during setup are trapped; screen and root must be set before the monitor
// and cursor steps, which use them. On failure display stays null and a later call tries again.
bool open_display(const char* name) {
    State& s = state();
    if (s.display != nullptr) {
        return true;
    }
    install_error_handler();
    s.display = XOpenDisplay(name);
    if (s.display == nullptr) {
        return false;
    }
    s.screen = DefaultScreen(s.display);
    s.root = RootWindow(s.display, s.screen);
    s.visual = DefaultVisual(s.display, s.screen);
    s.depth = DefaultDepth(s.display, s.screen);
    s.colormap = DefaultColormap(s.display, s.screen);
    intern_atoms(s);
    s.dpi = read_dpi(s.display);
    read_primary_monitor();
    s.blank_cursor = make_blank_cursor(s.display, s.root);
    return true;
}

// A cache miss interns the name, creating the atom on the server if needed, and stores the answer
// even when it is None, so that lookup is never repeated. The display must already be open.
Atom atom(const char* name) {
    State& s = state();
    auto it = s.atoms.find(name);
    if (it != s.atoms.end()) {
        return it->second;
    }
    const Atom a = XInternAtom(s.display, name, False);
    s.atoms.emplace(name, a);
    return a;
}

// The sync first lets errors of earlier requests arrive and be recorded before the reset, so they
// are not blamed on the calls being trapped.
void grab_error_handler() {
    State& s = state();
    XSync(s.display, False);
    s.error_code = Success;
}

// The sync makes the server answer every request sent since the grab, so their errors reach
// record_error before error_code is read.
int release_error_handler() {
    State& s = state();
    XSync(s.display, False);
    return s.error_code;
}

// These keysym ranges are contiguous in X's numbering, so an offset maps them: XK_q gives 'Q' like
// XK_Q, and XK_F3 gives 2 + 112 = 114.
int virtual_key(KeySym keysym) {
    if (keysym >= XK_a && keysym <= XK_z) {
        return static_cast<int>(keysym - XK_a) + 'A';
    }
    if (keysym >= XK_A && keysym <= XK_Z) {
        return static_cast<int>(keysym - XK_A) + 'A';
    }
    if (keysym >= XK_0 && keysym <= XK_9) {
        return static_cast<int>(keysym - XK_0) + '0';
    }
    if (keysym >= XK_F1 && keysym <= XK_F24) {
        return static_cast<int>(keysym - XK_F1) + 112;
    }
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) {
        return static_cast<int>(keysym - XK_KP_0) + 96;
    }
    struct Entry {
        KeySym keysym;
        int vk;
    };
    static constexpr Entry table[] = {
        {XK_BackSpace, 8},     {XK_Tab, 9},          {XK_ISO_Left_Tab, 9},  {XK_Return, 13},
        {XK_KP_Enter, 13},     {XK_Shift_L, 16},     {XK_Shift_R, 16},      {XK_Control_L, 17},
        {XK_Control_R, 17},    {XK_Alt_L, 18},       {XK_Alt_R, 18},        {XK_Meta_L, 18},
        {XK_Meta_R, 18},       {XK_Pause, 19},       {XK_Caps_Lock, 20},    {XK_Escape, 27},
        {XK_space, 32},        {XK_Page_Up, 33},     {XK_KP_Page_Up, 33},   {XK_Page_Down, 34},
        {XK_KP_Page_Down, 34}, {XK_End, 35},         {XK_KP_End, 35},       {XK_Home, 36},
        {XK_KP_Home, 36},      {XK_Left, 37},        {XK_KP_Left, 37},      {XK_Up, 38},
        {XK_KP_Up, 38},        {XK_Right, 39},       {XK_KP_Right, 39},     {XK_Down, 40},
        {XK_KP_Down, 40},      {XK_Print, 44},       {XK_Insert, 45},       {XK_KP_Insert, 45},
        {XK_Delete, 46},       {XK_KP_Delete, 46},   {XK_KP_Multiply, 106}, {XK_KP_Add, 107},
        {XK_KP_Subtract, 109}, {XK_KP_Decimal, 110}, {XK_KP_Divide, 111},   {XK_Num_Lock, 144},
        {XK_Scroll_Lock, 145},
    };
    // Linear scan, first match; several keysyms share a code, such as both Shift keys giving 16,
    // and a keysym not listed gives 0.
    for (const Entry& e : table) {
        if (e.keysym == keysym) {
            return e.vk;
        }
    }
    return 0;
}

// Mod1Mask is taken as Alt; Lock and the other modifiers are dropped. ShiftMask with ControlMask
// gives 3.
int shift_state(unsigned x_state) {
    int bits = 0;
    if (x_state & ShiftMask) {
        bits |= 1;
    }
    if (x_state & ControlMask) {
        bits |= 2;
    }
    if (x_state & Mod1Mask) {
        bits |= 4;
    }
    return bits;
}

// Fonts stay open for the whole process, one per key. The key uses the requested family before
// renaming and the points as to_string prints them, so 10-point bold Arial is "Arial/10.000000b".
// A null from FontOpen is cached too, so a font that fails is not tried again.
XftFont* open_font(const std::string& family, double points, bool bold, bool italic) {
    State& s = state();
    static std::map<std::string, XftFont*> cache;
    const std::string key =
        family + "/" + std::to_string(points) + (bold ? "b" : "") + (italic ? "i" : "");
    auto it = cache.find(key);
    if (it != cache.end()) {
        return it->second;
    }
    if (!xft_loaded()) {
        return nullptr;
    }
    // fontconfig knows the metric-compatible Liberation faces by their own names.
    std::string name = family;
    if (name == "Times New Roman") {
        name = "Liberation Serif";
    } else if (name == "Arial" || name == "MS Sans Serif" || name == "Tahoma") {
        name = "Liberation Sans";
    } else if (name == "Courier New") {
        name = "Liberation Mono";
    }
    // Points are 1/72 inch: 10 points at 96 dpi is 13.33 pixels, at 144 dpi 20.
    const double pixels = points * s.dpi / 72.0;
    XftFont* font = xft().FontOpen(
        s.display, s.screen, XFT_FAMILY, XftTypeString, name.c_str(), XFT_PIXEL_SIZE, XftTypeDouble,
        pixels, XFT_WEIGHT, XftTypeInteger, bold ? XFT_WEIGHT_BOLD : XFT_WEIGHT_MEDIUM, XFT_SLANT,
        XftTypeInteger, italic ? XFT_SLANT_ITALIC : XFT_SLANT_ROMAN, nullptr);
    cache.emplace(key, font);
    return font;
}

}  // namespace tk::x11
