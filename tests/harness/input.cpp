/*
 * Drives the X server's keyboard and pointer through the XTest extension, turning keysym names or
 * ASCII text into key codes of the current keyboard map and faking presses and releases. Each
 * faked event is followed by XSync, so the server has handled it before the next event or the
 * caller's check. A name or character with no key on the keyboard raises std::invalid_argument;
 * key_tap looks up every key before pressing any, so a bad name there leaves no modifier held.
 */
#include "tests/harness/xharness.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

namespace xh {
namespace {

KeyCode keycode_of(Display* dpy, KeySym sym, const std::string& what) {
    // XStringToKeysym gives NoSymbol for an unknown name, and XKeysymToKeycode gives 0 for a
    // keysym with no key, so both cases end as code 0 and throw.
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
    if (code == 0)
        throw std::invalid_argument("no key on this keyboard for " + what);
    return code;
}

KeyCode keycode_of(Display* dpy, const char* keysym_name) {
    return keycode_of(dpy, XStringToKeysym(keysym_name), std::string("\"") + keysym_name + "\"");
}

void fake_key(Display* dpy, KeyCode code, bool press) {
    XTestFakeKeyEvent(dpy, code, press ? True : False, CurrentTime);
    XSync(dpy, False);
}

// Bytes above 0x7E and control characters other than newline and tab throw; with a signed char,
// every non-ASCII byte is negative and fails the same check.
KeySym keysym_of_char(char c) {
    switch (c) {
        case '\n':
            return XStringToKeysym("Return");
        case '\t':
            return XStringToKeysym("Tab");
        default:
            // Printable ASCII keysyms are the characters' own codes.
            if (c < 0x20 || c > 0x7E)
                throw std::invalid_argument("type_text: not printable ASCII");
            return static_cast<KeySym>(c);
    }
}

}  // namespace

void key_down(Display* dpy, const char* keysym_name) {
    fake_key(dpy, keycode_of(dpy, keysym_name), true);
}

void key_up(Display* dpy, const char* keysym_name) {
    fake_key(dpy, keycode_of(dpy, keysym_name), false);
}

void key_tap(Display* dpy, const char* keysym_name, const std::vector<const char*>& modifiers) {
    const KeyCode code = keycode_of(dpy, keysym_name);
    std::vector<KeyCode> held;
    for (const char* m : modifiers) held.push_back(keycode_of(dpy, m));
    for (KeyCode m : held) fake_key(dpy, m, true);
    fake_key(dpy, code, true);
    fake_key(dpy, code, false);
    // Modifiers are released in the reverse order of pressing: Control then Shift going down comes
    // up as Shift then Control.
    for (auto it = held.rbegin(); it != held.rend(); ++it) fake_key(dpy, *it, false);
}

void type_text(Display* dpy, const std::string& ascii) {
    // Shift_L is looked up once, before any character is typed, so a keyboard without it throws
    // even for text that needs no shift.
    const KeyCode shift = keycode_of(dpy, "Shift_L");
    for (char c : ascii) {
        const KeySym sym = keysym_of_char(c);
        const KeyCode code = keycode_of(dpy, sym, std::string("'") + c + "'");
        // Upper-case letters and shifted punctuation sit on the key's second level.
        const bool shifted = XkbKeycodeToKeysym(dpy, code, 0, 0) != sym &&
                             XkbKeycodeToKeysym(dpy, code, 0, 1) == sym;
        // For 'a', level 0 of its key is already 'a', so the key is pressed alone; for 'A' on that
        // same key, level 0 differs and level 1 matches, so Shift is held around the press.
        if (shifted)
            fake_key(dpy, shift, true);
        fake_key(dpy, code, true);
        fake_key(dpy, code, false);
        if (shifted)
            fake_key(dpy, shift, false);
    }
}

void pointer_move(Display* dpy, int x, int y) {
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, CurrentTime);
    XSync(dpy, False);
}

void button_click(Display* dpy, unsigned button) {
    XTestFakeButtonEvent(dpy, button, True, CurrentTime);
    XSync(dpy, False);
    XTestFakeButtonEvent(dpy, button, False, CurrentTime);
    XSync(dpy, False);
}

// Only root-window coordinates are returned; the child window, window-relative position and mask
// that XQueryPointer also reports are dropped.
Point pointer_position(Display* dpy) {
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &x, &y, &wx, &wy, &mask);
    return {x, y};
}

}  // namespace xh
