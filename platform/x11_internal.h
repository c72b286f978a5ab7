// What the parts of platform/ share about the one X connection. Not for viewer/ or host/.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xft.h"

namespace tk::x11 {

Display* display();  // the one connection, opened by tk::init / tk::run
// The connection for what cannot work without one: when no display can be opened, the program
// says so and ends with status 1.
Display* require_display();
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
// The font of a window that is nothing without its words. When it cannot be had (no Xft, or no
// font opens), one line on stderr gives the reason and what (the window's own text, or its
// name), and the program ends with status 1.
XftFont* text_font(std::string_view what, const std::string& family, double points, bool bold,
                   bool italic);

// An Xft colour of 8-bit channels on the given visual and colormap; free it with XftColorFree.
XftColor xft_color(Display* dpy, Visual* visual, Colormap colormap, std::uint8_t red,
                   std::uint8_t green, std::uint8_t blue);
// A control colour (0x00BBGGRR) on the toolkit's own connection, visual and colormap.
XftColor xft_color(std::uint32_t bgr);
// How far the pen moves over UTF-8 text in font.
int text_width(Display* dpy, XftFont* font, std::string_view text);
// UTF-8 text in lines no wider than width: broken at line ends and blanks, and a word too long
// for a line between its characters.
std::vector<std::string> wrap_text(Display* dpy, XftFont* font, const std::string& text, int width);

// Root-window coordinates of a top-level window of that size centred on the screen (the primary
// monitor).
struct ScreenPlace {
    int x = 0, y = 0;
};
ScreenPlace centred_on_screen(int width, int height);

// Interned once.
Atom atom(const char* name);

// WM_NAME and _NET_WM_NAME of a top-level window, from UTF-8 text.
void set_window_title(Display* dpy, ::Window window, const std::string& title);

}  // namespace tk::x11
