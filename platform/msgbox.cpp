// The message box: a small modal window with the text, an OK button and an optional error icon.
// The loop keeps serving every window and timer while it is open.
#include "platform/close_signal.h"
#include "platform/x11_platform.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>

namespace tk {

using x11::atom;
using x11::state;

namespace {

// Layout sizes in pixels: the margin, the square error icon, the OK button, and the width at which
// text is wrapped.
constexpr int kMargin = 14;
constexpr int kIcon = 32;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 28;
constexpr int kMaxTextWidth = 420;
constexpr std::uint32_t kFace = 0x00F0F0F0;

int text_width(XftFont* font, const std::string& text) {
    return x11::text_width(state().display, font, text);
}

// Holds the box's window, font, wrapped lines and layout, shared by the layout, drawing and event
// code. done ends the modal loop, and pressed records a click held on OK.
struct Box {
    ::Window window = 0;
    XftFont* font = nullptr;
    std::vector<std::string> lines;
    bool icon = false;
    int width = 0, height = 0;
    // text_x and text_y are the top-left of the first text line; button_x and button_y are the
    // top-left of the button.
    int text_x = 0, text_y = 0;
    int button_x = 0, button_y = 0;
    bool pressed = false;
    bool done = false;
};

// Repaints the whole box: the background, the optional icon, the button, then the text with Xft.
// The GC and the XftDraw are created and freed on every call.
void draw(Box& box) {
    x11::State& s = state();
    Display* dpy = s.display;
    GC gc = XCreateGC(dpy, box.window, 0, nullptr);
    XSetForeground(dpy, gc, x11::pixel_of(kFace));
    XFillRectangle(dpy, box.window, gc, 0, 0, static_cast<unsigned>(box.width),
                   static_cast<unsigned>(box.height));
    if (box.icon) {
        const int x = kMargin;
        const int y = kMargin;
        XSetForeground(dpy, gc, x11::pixel_of(0x000000D0));  // red
        // Draws a filled circle with a white cross whose ends sit 10 pixels in from the circle's
        // bounding square. The line width is set back to 1 afterwards.
        XFillArc(dpy, box.window, gc, x, y, kIcon, kIcon, 0, 360 * 64);
        XSetForeground(dpy, gc, x11::pixel_of(kWhite));
        XSetLineAttributes(dpy, gc, 3, LineSolid, CapRound, JoinRound);
        XDrawLine(dpy, box.window, gc, x + 10, y + 10, x + kIcon - 10, y + kIcon - 10);
        XDrawLine(dpy, box.window, gc, x + kIcon - 10, y + 10, x + 10, y + kIcon - 10);
        XSetLineAttributes(dpy, gc, 1, LineSolid, CapButt, JoinMiter);
    }
    // The OK button: a raised frame, sunken while the pointer holds it.
    XSetForeground(dpy, gc, x11::pixel_of(box.pressed ? 0x00D0D0D0 : 0x00E1E1E1));
    XFillRectangle(dpy, box.window, gc, box.button_x, box.button_y, kButtonWidth, kButtonHeight);
    XSetForeground(dpy, gc, x11::pixel_of(0x00707070));
    XDrawRectangle(dpy, box.window, gc, box.button_x, box.button_y, kButtonWidth - 1,
                   kButtonHeight - 1);
    XFreeGC(dpy, gc);

    XftDraw* draw = x11::xft().DrawCreate(dpy, box.window, s.visual, s.colormap);
    XftColor black = x11::xft_color(kBlack);
    // Lines start at text_y, so the first baseline is one ascent below it and each following line
    // one font height further down.
    int y = box.text_y + box.font->ascent;
    for (const std::string& line : box.lines) {
        x11::xft().DrawStringUtf8(draw, &black, box.font, box.text_x, y,
                                  reinterpret_cast<const FcChar8*>(line.data()),
                                  static_cast<int>(line.size()));
        y += box.font->height;
    }
    const std::string ok = "OK";
    const int ok_x = box.button_x + (kButtonWidth - text_width(box.font, ok)) / 2;
    // Centres the label vertically: with a 28-pixel button, ascent 12 and descent 3, the baseline
    // lands 18 pixels below the button's top.
    const int ok_y = box.button_y + (kButtonHeight + box.font->ascent - box.font->descent) / 2;
    x11::xft().DrawStringUtf8(draw, &black, box.font, ok_x, ok_y,
                              reinterpret_cast<const FcChar8*>(ok.data()),
                              static_cast<int>(ok.size()));
    x11::xft().ColorFree(dpy, s.visual, s.colormap, &black);
    x11::xft().DrawDestroy(draw);
}

// Half-open bounds: the right and bottom edges count as outside.
bool on_button(const Box& box, int x, int y) {
    return x >= box.button_x && x < box.button_x + kButtonWidth && y >= box.button_y &&
           y < box.button_y + kButtonHeight;
}

void handle(Box& box, XEvent& e) {
    switch (e.type) {
        case Expose:
            // Only the last Expose of a series redraws, since each draw paints the whole window.
            if (e.xexpose.count == 0) {
                draw(box);
            }
            break;
        case MapNotify: {
            // XSetInputFocus can raise an X error, for instance on a window that is not yet
            // viewable; the grabbed handler absorbs it.
            x11::grab_error_handler();
            XSetInputFocus(state().display, box.window, RevertToParent, CurrentTime);
            x11::release_error_handler();
            break;
        }
        case KeyPress: {
            const KeySym k = XLookupKeysym(&e.xkey, 0);
            // Enter on either keyboard, space and Escape all close the box.
            if (k == XK_Return || k == XK_KP_Enter || k == XK_space || k == XK_Escape) {
                box.done = true;
            }
            break;
        }
        case ButtonPress:
            if (e.xbutton.button == Button1 && on_button(box, e.xbutton.x, e.xbutton.y)) {
                box.pressed = true;
                draw(box);
            }
            break;
        case ButtonRelease:
            // The release closes the box only when it happens over the button, so dragging off
            // before letting go cancels the click. Either way the button is redrawn raised.
            if (e.xbutton.button == Button1 && box.pressed) {
                box.pressed = false;
                draw(box);
                box.done = on_button(box, e.xbutton.x, e.xbutton.y);
            }
            break;
        case ClientMessage:
            if (e.xclient.message_type == atom("WM_PROTOCOLS") &&
                static_cast<Atom>(e.xclient.data.l[0]) == atom("WM_DELETE_WINDOW")) {
                box.done = true;
            }
            break;
        default:
            break;
    }
}

// Sets a fixed size at the centred place, the dialog window type and the above state. When the
// active form has a window, the box is also made transient for it, so the window manager keeps the
// box over that form.
void set_properties(const Box& box, const std::string& title) {
    x11::State& s = state();
    Display* dpy = s.display;
    x11::set_window_title(dpy, box.window, title);
    Atom protocols[] = {atom("WM_DELETE_WINDOW")};
    XSetWMProtocols(dpy, box.window, protocols, 1);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(dpy, box.window, &hints);
    XSizeHints* size = XAllocSizeHints();
    size->flags = PPosition | USPosition | PMinSize | PMaxSize;
    const x11::ScreenPlace place = x11::centred_on_screen(box.width, box.height);
    size->x = place.x;
    size->y = place.y;
    size->min_width = size->max_width = box.width;
    size->min_height = size->max_height = box.height;
    XSetWMNormalHints(dpy, box.window, size);
    XFree(size);
    const Atom type = atom("_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(dpy, box.window, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    // In front of a topmost full-screen window of ours.
    const Atom above = atom("_NET_WM_STATE_ABOVE");
    XChangeProperty(dpy, box.window, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&above), 1);
    const long pid = getpid();
    XChangeProperty(dpy, box.window, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    if (s.active_form != nullptr && s.active_form->hWnd() != 0) {
        XSetTransientForHint(dpy, box.window, s.active_form->hWnd());
    }
}

}  // namespace

// Measures the wrapped text, lays out the box around it and maps it, then blocks in run_modal
// until done is set while the loop keeps dispatching. It returns IDOK however the box was closed.
int MsgBox(const std::string& text, int style, const std::string& title) {
    x11::State& s = state();
    Display* dpy = x11::require_display();
    Box box;
    // Unseen, the box's text still reaches the user, on stderr.
    box.font = x11::text_font(text, "Liberation Sans", 10, false, false);
    box.icon = (style & MB_ICONERROR) != 0;
    box.lines = x11::wrap_text(dpy, box.font, text, kMaxTextWidth);
    int widest = 0;
    for (const std::string& line : box.lines) {
        widest = std::max(widest, text_width(box.font, line));
    }
    const int text_height = static_cast<int>(box.lines.size()) * box.font->height;
    // With the error icon, the text starts to the right of it and is centred against the icon's
    // height when the text is shorter than 32 pixels.
    box.text_x = kMargin + (box.icon ? kIcon + kMargin : 0);
    box.text_y = kMargin + (box.icon ? std::max(0, (kIcon - text_height) / 2) : 0);
    const int content_height = std::max(text_height, box.icon ? kIcon : 0);
    // For example, two lines of font height 16, no icon and a widest line of 150 pixels give width
    // max(178, 116, 200) = 200, height 14 + 32 + 14 + 28 + 14 = 102, and the button at 56, 60.
    box.width = std::max(box.text_x + widest + kMargin, kButtonWidth + 2 * kMargin);
    box.width = std::max(box.width, 200);
    box.height = kMargin + content_height + kMargin + kButtonHeight + kMargin;
    box.button_x = (box.width - kButtonWidth) / 2;
    box.button_y = box.height - kMargin - kButtonHeight;

    XSetWindowAttributes attributes{};
    attributes.background_pixel = x11::pixel_of(kFace);
    attributes.event_mask =
        ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    const x11::ScreenPlace place = x11::centred_on_screen(box.width, box.height);
    box.window = XCreateWindow(dpy, s.root, place.x, place.y, static_cast<unsigned>(box.width),
                               static_cast<unsigned>(box.height), 0, s.depth, InputOutput, s.visual,
                               CWBackPixel | CWEventMask, &attributes);
    set_properties(box, title);
    // The handler captures box by reference; it is cleared before box goes out of scope.
    x11::set_event_handler(box.window, [&box](XEvent& e) { handle(box, e); });
    XMapRaised(dpy, box.window);
    XFlush(dpy);
    // The program shows a box only to report an error it then ends on, also after the box.
    close_signal::set_status_on_deadline(1);
    x11::run_modal([&box] { return box.done; });
    x11::clear_event_handler(box.window);
    XDestroyWindow(dpy, box.window);
    XFlush(dpy);
    return IDOK;
}

}  // namespace tk
