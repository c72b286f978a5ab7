// Finding the program's window on a server by its title. Apart from support.h: Xlib's macros
// clash with the toolkit's headers, which viewer_bench includes after support.h.
#pragma once

#include <X11/Xlib.h>

#include <string>

// The first window below w (w itself included) whose title is the given one; 0 when none is.
Window find_titled(Display* dpy, Window w, const std::string& title);

bool viewable(Display* dpy, Window w);
