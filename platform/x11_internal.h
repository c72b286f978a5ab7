// What the parts of platform/ share about the one X connection. Not for viewer/ or host/.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xft/Xft.h>

#include <functional>
#include <string>

namespace tk::x11 {

Display* display();  // the one connection, opened by tk::init / tk::run
int screen();
::Window root();

// Runs the message loop (every window's events, the timers) until done() gives true. Used by
// modal dialogs such as the message box and the password dialogs.
void run_modal(const std::function<bool()>& done);

// Events of a window that is not a toolkit control (a dialog's own window) go to handler.
void set_event_handler(::Window window, std::function<void(XEvent&)> handler);
void clear_event_handler(::Window window);

// Error trap around calls on windows that may be gone: reset, call, then release (which syncs)
// and look at the recorded error code (Success when none).
void grab_error_handler();
int release_error_handler();

// Fonts resolved through fontconfig; "Times New Roman" becomes Liberation Serif.
XftFont* open_font(const std::string& family, double points, bool bold, bool italic);

// Interned once.
Atom atom(const char* name);

}  // namespace tk::x11
