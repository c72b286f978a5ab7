// The blank pointer: a core cursor whose mask shows none of its one pixel.
//
// Xlib hands every new bitmap and every new cursor to libXcursor, which it loads for that, and
// which searches the icon themes for a shape matching the cursor's bitmap. A blank bitmap matches
// none; the library and the search cost every start a few milliseconds. The two core requests
// are therefore made here as Xlib makes them, without the detour.
#include <X11/Xlibint.h>  // alone in this file: it defines min and max as macros

#include "platform/blank_cursor.h"

namespace tk::x11 {

Cursor make_blank_cursor(Display* dpy, ::Window root) {
    xCreatePixmapReq* pixmap = nullptr;
    LockDisplay(dpy);
    GetReq(CreatePixmap, pixmap);
    const Pixmap bitmap = XAllocID(dpy);
    pixmap->depth = 1;
    pixmap->pid = static_cast<CARD32>(bitmap);
    pixmap->drawable = static_cast<CARD32>(root);
    pixmap->width = 1;
    pixmap->height = 1;
    UnlockDisplay(dpy);
    SyncHandle();

    // A new pixmap holds anything: clear its bit, so the mask hides the pixel.
    XGCValues values{};
    values.foreground = 0;
    const GC gc = XCreateGC(dpy, bitmap, GCForeground, &values);
    XFillRectangle(dpy, bitmap, gc, 0, 0, 1, 1);
    XFreeGC(dpy, gc);

    xCreateCursorReq* req = nullptr;
    LockDisplay(dpy);
    GetReq(CreateCursor, req);
    const Cursor cursor = XAllocID(dpy);
    req->cid = static_cast<CARD32>(cursor);
    req->source = static_cast<CARD32>(bitmap);
    req->mask = static_cast<CARD32>(bitmap);
    req->foreRed = req->foreGreen = req->foreBlue = 0;
    req->backRed = req->backGreen = req->backBlue = 0;
    req->x = req->y = 0;
    UnlockDisplay(dpy);
    SyncHandle();
    XFreePixmap(dpy, bitmap);
    return cursor;
}

}  // namespace tk::x11
