// The blank pointer of the toolkit's windows, made once per connection.
#pragma once

#include <X11/Xlib.h>

namespace tk::x11 {

// A cursor that shows nothing wherever it stands.
Cursor make_blank_cursor(Display* dpy, ::Window root);

}  // namespace tk::x11
