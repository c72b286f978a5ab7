// The password dialog: a plain X window drawn with Xft, so Turkish letters show, typed into
// through XLookupString. The typed text lives only in the caller's Secret buffers; the window
// shows one mark per character.
#include "platform/password_dialog.h"

// Before X's headers, which define None, a name the toolkit's enums use.
#include "platform/toolkit.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/x11_internal.h"

namespace tk::password {
namespace {

// Layout in pixels: the outer margin, the gap between label and field or between the buttons, and
// the fixed sizes of a field and of a button.
constexpr int kMargin = 14;
constexpr int kGap = 10;
constexpr int kFieldWidth = 220;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 28;

struct Colours {
    XftColor face, field, text, frame, focus, error;
};

// All the state of one open dialog, shared by the drawing, layout and event functions. run_dialog
// keeps it on its stack for the length of the modal loop, and accept points to the caller's
// function, which outlives that loop.
struct Dialog {
    Display* dpy = nullptr;
    ::Window window = 0;
    GC gc = nullptr;
    XftDraw* draw = nullptr;
    XftFont* font = nullptr;
    Colours colours{};
    std::vector<Field> fields;
    const std::function<Verdict()>* accept = nullptr;
    std::vector<std::string> message;  // in lines that fit the dialog
    int message_rows = 1;              // lines the dialog has room for
    std::string mark;                  // what one masked character looks like
    int focus = 0;
    int label_width = 0;
    int row_height = 0;
    int width = 0, height = 0;
    int pressed = -1;  // button held down: 0 OK, 1 Cancel
    bool done = false;
    bool accepted = false;
};

// Indexed by button number, as pressed and button_rect are: 0 is OK, 1 is Cancel.
const char* const kButtonText[2] = {"Tamam", "İptal"};

int text_width(const Dialog& d, const std::string& text) {
    return x11::text_width(d.dpy, d.font, text);
}

void draw_text(Dialog& d, const XftColor& colour, int x, int y, const std::string& text) {
    x11::xft().DrawStringUtf8(d.draw, &colour, d.font, x, y,
                              reinterpret_cast<const FcChar8*>(text.data()),
                              static_cast<int>(text.size()));
}

// Field row i starts below the top margin at a pitch of row_height + 8, to the right of the widest
// label. With a 13-pixel font, row_height is 23, so the second field (i = 1) starts at y = 14 + 31
// = 45.
XRectangle field_rect(const Dialog& d, int i) {
    return {static_cast<short>(kMargin + d.label_width + kGap),
            static_cast<short>(kMargin + i * (d.row_height + 8)), kFieldWidth,
            static_cast<unsigned short>(d.row_height)};
}

// Buttons are right-aligned on the bottom margin, with OK to the left of Cancel. In a 400-pixel
// dialog, Cancel (b = 1) spans x 298 to 386 and OK (b = 0) spans 200 to 288, since OK's right edge
// moves left by one button and one gap.
XRectangle button_rect(const Dialog& d, int b) {
    const int right = d.width - kMargin - (1 - b) * (kButtonWidth + kGap);
    return {static_cast<short>(right - kButtonWidth),
            static_cast<short>(d.height - kMargin - kButtonHeight), kButtonWidth, kButtonHeight};
}

// Half-open on the right and bottom, so a click on the pixel just past a rectangle misses it.
bool inside(const XRectangle& r, int x, int y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

void fill(Dialog& d, const XftColor& colour, const XRectangle& r) {
    XSetForeground(d.dpy, d.gc, colour.pixel);
    XFillRectangle(d.dpy, d.window, d.gc, r.x, r.y, r.width, r.height);
}

// Draws thickness nested one-pixel outlines, each one pixel further in. The width and height less
// one keep them inside r, because XDrawRectangle covers one pixel more than the size it is given.
void frame(Dialog& d, const XftColor& colour, const XRectangle& r, int thickness) {
    XSetForeground(d.dpy, d.gc, colour.pixel);
    for (int t = 0; t < thickness; ++t) {
        XDrawRectangle(d.dpy, d.window, d.gc, r.x + t, r.y + t, r.width - 1 - 2 * t,
                       r.height - 1 - 2 * t);
    }
}

// Repaints the whole window from the state alone, so it may follow any change. It ends with XFlush
// so the drawing shows before the next event is awaited.
void redraw(Dialog& d) {
    // Centres text vertically in a row: with row_height 23, ascent 11 and descent 3, the baseline
    // lies 15 pixels below the row's top.
    const int baseline = (d.row_height + d.font->ascent - d.font->descent) / 2;
    fill(d, d.colours.face,
         {0, 0, static_cast<unsigned short>(d.width), static_cast<unsigned short>(d.height)});
    // At least 1, so the division below is never by zero.
    const int mark_width = std::max(1, text_width(d, d.mark));
    for (int i = 0; i < static_cast<int>(d.fields.size()); ++i) {
        const XRectangle r = field_rect(d, i);
        draw_text(d, d.colours.text, kMargin, r.y + baseline, d.fields[i].label);
        fill(d, d.colours.field, r);
        frame(d, i == d.focus ? d.colours.focus : d.colours.frame, r, i == d.focus ? 2 : 1);
        // As many marks as fit; a long password shows its last ones.
        const std::size_t fits = static_cast<std::size_t>((kFieldWidth - 12) / mark_width);
        // Only the Secret's count of characters is read, never its bytes. With a 7-pixel mark,
        // (220 - 12) / 7 leaves room for 29 marks.
        const std::size_t count = std::min(d.fields[i].text->characters(), fits);
        std::string marks;
        for (std::size_t k = 0; k < count; ++k) {
            marks += d.mark;
        }
        draw_text(d, d.colours.text, r.x + 5, r.y + baseline, marks);
        if (i == d.focus) {
            // The caret stands one pixel past the last mark drawn.
            const int caret = r.x + 5 + static_cast<int>(count) * mark_width + 1;
            XSetForeground(d.dpy, d.gc, d.colours.text.pixel);
            XDrawLine(d.dpy, d.window, d.gc, caret, r.y + 4, caret, r.y + r.height - 5);
        }
    }
    // Message lines start below the last field row and move down by the font's line height.
    int y = kMargin + static_cast<int>(d.fields.size()) * (d.row_height + 8);
    for (const std::string& line : d.message) {
        draw_text(d, d.colours.error, kMargin, y + d.font->ascent, line);
        y += d.font->height;
    }
    for (int b = 0; b < 2; ++b) {
        const XRectangle r = button_rect(d, b);
        fill(d, d.pressed == b ? d.colours.frame : d.colours.field, r);
        // OK always has the thicker focus-coloured outline, as it is the button Enter also
        // chooses.
        frame(d, b == 0 ? d.colours.focus : d.colours.frame, r, b == 0 ? 2 : 1);
        const std::string label = kButtonText[b];
        draw_text(d, d.colours.text, r.x + (r.width - text_width(d, label)) / 2,
                  r.y + (r.height + d.font->ascent - d.font->descent) / 2, label);
    }
    XFlush(d.dpy);
}

// Equal minimum and maximum sizes ask the window manager to keep the dialog at this size.
void set_size_hints(Dialog& d) {
    XSizeHints* size = XAllocSizeHints();
    size->flags = PPosition | PMinSize | PMaxSize;
    size->min_width = size->max_width = d.width;
    size->min_height = size->max_height = d.height;
    XSetWMNormalHints(d.dpy, d.window, size);
    XFree(size);
}

// Also for a dialog that is shown: its size comes from its fields alone, with room for one
// line of message.
void layout(Dialog& d) {
    // Both are reset so that a verdict's new fields get a fresh layout; room for the message
    // starts again at one line.
    d.label_width = 0;
    d.message_rows = 1;
    for (const Field& f : d.fields) {
        d.label_width = std::max(d.label_width, text_width(d, f.label));
    }
    d.row_height = d.font->height + 10;
    const int rows = static_cast<int>(d.fields.size());
    d.width = kMargin + d.label_width + kGap + kFieldWidth + kMargin;
    // With three fields and a 13-pixel font: 14 + 3 × 31 + 13 + 10 + 28 + 14 = 172 pixels high;
    // the width is 258 pixels plus the widest label.
    d.height =
        kMargin + rows * (d.row_height + 8) + d.font->height + kGap + kButtonHeight + kMargin;
    // Uses the character at 0x2022 when the font has a glyph for it, else an asterisk.
    d.mark = x11::xft().CharExists(d.dpy, d.font, 0x2022) ? "\u2022" : "*";
}

// The new hints go first, since the old minimum and maximum would hold the window at its former
// size.
void resize(Dialog& d) {
    set_size_hints(d);
    XResizeWindow(d.dpy, d.window, static_cast<unsigned>(d.width), static_cast<unsigned>(d.height));
}

// A message longer than the dialog is wide (one naming a file) goes on more lines; the dialog
// grows to hold them.
void show_message(Dialog& d, const std::string& text) {
    d.message.clear();
    if (!text.empty()) {
        d.message = x11::wrap_text(d.dpy, d.font, text, d.width - 2 * kMargin);
    }
    const int rows = static_cast<int>(d.message.size());
    // The dialog only grows here. A three-line message in a dialog with room for one adds two font
    // heights, and a shorter message later leaves that room in place.
    if (rows > d.message_rows) {
        d.height += (rows - d.message_rows) * d.font->height;
        d.message_rows = rows;
        resize(d);
    }
}

// Runs the provider's accept. A closing verdict ends the loop with accepted set. Otherwise any new
// fields replace the current ones and are laid out, then the message is shown and the focus is
// moved.
void confirm(Dialog& d) {
    Verdict verdict = (*d.accept)();
    if (verdict.close) {
        d.accepted = true;
        d.done = true;
        return;
    }
    if (!verdict.fields.empty()) {
        d.fields = std::move(verdict.fields);
        layout(d);
        resize(d);
    }
    show_message(d, verdict.message);
    // Clamped into the current fields, so a verdict's index never points past them. With three
    // fields shown, the provider's index 1 picks the first new-password field.
    d.focus = std::clamp(verdict.focus, 0, static_cast<int>(d.fields.size()) - 1);
    redraw(d);
}

void key(Dialog& d, XKeyEvent& event) {
    char latin1[32];
    KeySym keysym = NoSymbol;
    // Used only for keysym; the characters it writes are not read.
    XLookupString(&event, latin1, sizeof latin1, &keysym, nullptr);
    sodium_memzero(latin1, sizeof latin1);  // what was typed stays only in the Secret
    // Taken before the switch. confirm may replace the fields, but every path that reaches confirm
    // returns without touching text.
    Secret& text = *d.fields[d.focus].text;
    const int count = static_cast<int>(d.fields.size());
    switch (keysym) {
        case XK_Return:
        case XK_KP_Enter:
            confirm(d);
            return;
        // Ends the dialog without setting accepted, so run_dialog returns false, as it does on
        // Cancel.
        case XK_Escape:
            d.done = true;
            return;
        case XK_Tab:
        case XK_ISO_Left_Tab:
            // Going back adds count - 1 instead of subtracting 1, so the remainder is never
            // negative: with three fields and focus 0, Shift+Tab gives (0 + 2) % 3 = 2.
            d.focus = (d.focus +
                       ((event.state & ShiftMask) || keysym == XK_ISO_Left_Tab ? count - 1 : 1)) %
                      count;
            break;
        case XK_BackSpace:
            text.pop_character();
            break;
        default: {
            // Key combinations with Control or Alt type nothing into a field.
            if (event.state & (ControlMask | Mod1Mask)) {
                return;
            }
            std::string typed = keysym_text(keysym);
            if (typed.empty()) {
                return;
            }
            // append refuses text that would overrun the Secret's capacity, so a character past it
            // is dropped; the copy in typed is wiped either way.
            text.append(typed);
            sodium_memzero(typed.data(), typed.size());
            break;
        }
    }
    redraw(d);
}

void handle(Dialog& d, XEvent& e) {
    switch (e.type) {
        case Expose:
            // Only the last of a series of exposures repaints, since redraw covers the whole
            // window at once.
            if (e.xexpose.count == 0) {
                redraw(d);
            }
            break;
        case MapNotify:
            // A window manager refuses the focus for a window it has not mapped yet.
            x11::grab_error_handler();
            XSetInputFocus(d.dpy, d.window, RevertToParent, CurrentTime);
            x11::release_error_handler();
            break;
        case KeyPress:
            key(d, e.xkey);
            break;
        case ButtonPress:
            // A press only focuses a field or marks a button as held; the button acts on release.
            if (e.xbutton.button == Button1) {
                for (int i = 0; i < static_cast<int>(d.fields.size()); ++i) {
                    if (inside(field_rect(d, i), e.xbutton.x, e.xbutton.y)) {
                        d.focus = i;
                    }
                }
                for (int b = 0; b < 2; ++b) {
                    if (inside(button_rect(d, b), e.xbutton.x, e.xbutton.y)) {
                        d.pressed = b;
                    }
                }
                redraw(d);
            }
            break;
        case ButtonRelease:
            if (e.xbutton.button == Button1 && d.pressed >= 0) {
                const int b = d.pressed;
                d.pressed = -1;
                redraw(d);
                // A button acts only when released over the same button it was pressed on, so
                // dragging off it cancels the click. The repaint before this shows the button
                // unpressed either way.
                if (inside(button_rect(d, b), e.xbutton.x, e.xbutton.y)) {
                    if (b == 0) {
                        confirm(d);
                    } else {
                        d.done = true;
                    }
                }
            }
            break;
        case ClientMessage:
            if (e.xclient.message_type == x11::atom("WM_PROTOCOLS") &&
                static_cast<Atom>(e.xclient.data.l[0]) == x11::atom("WM_DELETE_WINDOW")) {
                // A close from the window manager counts as Cancel.
                d.done = true;
            }
            break;
        default:
            break;
    }
}

// Splits 0xRRGGBB into its three bytes.
XftColor colour(Display* dpy, std::uint32_t rgb) {
    return x11::xft_color(dpy, DefaultVisual(dpy, x11::screen()),
                          DefaultColormap(dpy, x11::screen()), rgb >> 16 & 0xFF, rgb >> 8 & 0xFF,
                          rgb & 0xFF);
}

// The owner must be a window that still exists; a stale handle gives a plain top-level dialog.
bool is_window(Display* dpy, HWND owner) {
    if (owner == 0) {
        return false;
    }
    XWindowAttributes attributes{};
    x11::grab_error_handler();
    const Status ok = XGetWindowAttributes(dpy, owner, &attributes);
    return x11::release_error_handler() == Success && ok != 0;
}

void set_properties(Dialog& d, const std::string& title, HWND owner) {
    Display* dpy = d.dpy;
    x11::set_window_title(dpy, d.window, title);
    Atom protocols[] = {x11::atom("WM_DELETE_WINDOW")};
    XSetWMProtocols(dpy, d.window, protocols, 1);
    XWMHints hints{};
    // Asks the window manager to give the dialog keyboard input.
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(dpy, d.window, &hints);
    set_size_hints(d);
    const Atom type = x11::atom("_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(dpy, d.window, x11::atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    // In front of the full-screen viewer, which is kept topmost.
    const Atom above = x11::atom("_NET_WM_STATE_ABOVE");
    XChangeProperty(dpy, d.window, x11::atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&above), 1);
    // Stored as a long, the type Xlib reads for properties of format 32.
    const long pid = getpid();
    XChangeProperty(dpy, d.window, x11::atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    if (is_window(dpy, owner)) {
        XSetTransientForHint(dpy, d.window, owner);
    }
}

}  // namespace

// Maps a key symbol to one Unicode code point and encodes it as UTF-8. A symbol with no code
// point, a control character, a surrogate or a value past 0x10FFFF gives an empty string.
std::string keysym_text(unsigned long keysym) {
    std::uint32_t ucs = 0;
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
        ucs = static_cast<std::uint32_t>(keysym);  // Latin-1 key symbols are their code points
    } else if ((keysym & 0xFF000000) == 0x01000000) {
        ucs = static_cast<std::uint32_t>(keysym & 0x00FFFFFF);  // Unicode key symbols
    } else {
        // The Turkish letters outside Latin-1 have key symbols of older tables.
        static constexpr std::pair<unsigned long, std::uint32_t> kTable[] = {
            {XK_Gbreve, 0x11E},   {XK_gbreve, 0x11F},   {XK_Iabovedot, 0x130}, {XK_idotless, 0x131},
            {XK_Scedilla, 0x15E}, {XK_scedilla, 0x15F}, {XK_EuroSign, 0x20AC},
        };
        for (const auto& [sym, code] : kTable) {
            if (sym == keysym) {
                ucs = code;
            }
        }
    }
    if (ucs == 0 || ucs > 0x10FFFF || (ucs >= 0xD800 && ucs <= 0xDFFF) || ucs < 0x20 ||
        (ucs >= 0x7F && ucs < 0xA0)) {
        return {};
    }
    std::string out;
    // UTF-8 by length. For example, the key symbol for g with breve maps to 0x11F, which takes two
    // bytes: 0xC0 | 4 = 0xC4 and 0x80 | 0x1F = 0x9F.
    if (ucs < 0x80) {
        out += static_cast<char>(ucs);
    } else if (ucs < 0x800) {
        out += static_cast<char>(0xC0 | ucs >> 6);
        out += static_cast<char>(0x80 | (ucs & 0x3F));
    } else if (ucs < 0x10000) {
        out += static_cast<char>(0xE0 | ucs >> 12);
        out += static_cast<char>(0x80 | (ucs >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (ucs & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | ucs >> 18);
        out += static_cast<char>(0x80 | (ucs >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (ucs >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (ucs & 0x3F));
    }
    return out;
}

// Builds the Dialog from a copy of the caller's fields, creates and maps the window, runs the
// toolkit's modal loop until an event sets done, then tears everything down and returns accepted.
bool run_dialog(HWND owner, const std::string& title, std::span<const Field> fields,
                const std::function<Verdict()>& accept) {
    // With no fields there is nothing to focus or type into, so no dialog is shown.
    if (fields.empty()) {
        return false;
    }
    Display* dpy = x11::require_display();
    Dialog d;
    d.dpy = dpy;
    d.fields.assign(fields.begin(), fields.end());
    d.accept = &accept;
    // A dialog without its words would end as if cancelled.
    d.font = x11::text_font("the dialog \"" + title + "\"", "Liberation Sans", 10, false, false);
    // Layout needs the font, and the window's size must be known before the window is made.
    layout(d);
    const int scr = x11::screen();
    Visual* visual = DefaultVisual(dpy, scr);
    const Colormap colormap = DefaultColormap(dpy, scr);
    d.colours = {colour(dpy, 0xF0F0F0), colour(dpy, 0xFFFFFF), colour(dpy, 0x000000),
                 colour(dpy, 0x8A8A8A), colour(dpy, 0x0060C0), colour(dpy, 0xC00000)};

    XSetWindowAttributes attributes{};
    attributes.background_pixel = d.colours.face.pixel;
    attributes.colormap = colormap;
    // StructureNotifyMask brings the MapNotify on which the input focus is requested.
    attributes.event_mask =
        ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    const x11::ScreenPlace place = x11::centred_on_screen(d.width, d.height);
    d.window =
        XCreateWindow(dpy, x11::root(), place.x, place.y, static_cast<unsigned>(d.width),
                      static_cast<unsigned>(d.height), 0, DefaultDepth(dpy, scr), InputOutput,
                      visual, CWBackPixel | CWColormap | CWEventMask, &attributes);
    d.gc = XCreateGC(dpy, d.window, 0, nullptr);
    d.draw = x11::xft().DrawCreate(dpy, d.window, visual, colormap);
    set_properties(d, title, owner);
    // The handler holds d by reference; it is removed before d goes out of scope.
    x11::set_event_handler(d.window, [&d](XEvent& e) { handle(d, e); });
    XMapRaised(dpy, d.window);
    XFlush(dpy);

    // Returns once Enter, Escape, a button or a close request has set done.
    x11::run_modal([&d] { return d.done; });

    // The handler goes first, so no event reaches the dialog while it is being torn down.
    x11::clear_event_handler(d.window);
    x11::xft().DrawDestroy(d.draw);
    XFreeGC(dpy, d.gc);
    XDestroyWindow(dpy, d.window);
    for (XftColor* c : {&d.colours.face, &d.colours.field, &d.colours.text, &d.colours.frame,
                        &d.colours.focus, &d.colours.error}) {
        x11::xft().ColorFree(dpy, visual, colormap, c);
    }
    // Waits until the server has handled the teardown before the caller goes on.
    XSync(dpy, False);
    return d.accepted;
}

}  // namespace tk::password
