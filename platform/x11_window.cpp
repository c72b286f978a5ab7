// Controls and their X windows, and the one event switch that turns X events into messages that go
// through each window's current procedure.
#include "platform/x11_platform.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tk {

using x11::state;
using Native = ToolkitAccess::Native;

namespace {

bool is_form(const Control& c) {
    return dynamic_cast<const Form*>(&c) != nullptr;
}

// Only a non-form control with a FixedSingle border gets a 1-pixel X border; forms never get one,
// whatever their style.
int border_pixels(const Control& c) {
    return !is_form(c) && c.border_style() == Border::FixedSingle ? 1 : 0;
}

// Compares the stored sizes, so a Move that keeps the size sends nothing. Only a loaded form with
// a window hears WM_SIZE, its pixel width in the low word and height in the high word: 4800 by
// 3600 twips at 96 dpi gives 320 | 240 << 16.
void size_changed(Control& c, float old_width, float old_height) {
    if (c.Width() == old_width && c.Height() == old_height) {
        return;
    }
    if (auto* form = dynamic_cast<Form*>(&c); form != nullptr && form->loaded() && form->hWnd()) {
        const int w = x11::to_pixels(c.Width(), ScaleMode::Twips);
        const int h = x11::to_pixels(c.Height(), ScaleMode::Twips);
        SendMessageA(form->hWnd(), WM_SIZE, 0,
                     static_cast<LPARAM>((w & 0xFFFF) | ((h & 0xFFFF) << 16)));
    }
}

}  // namespace

// Children are listed in order of construction, which restack_children turns into front-to-back
// order. native_ is made here, so it is never null.
Control::Control(Control* container) : container_(container), native_(std::make_unique<Native>()) {
    if (container_ != nullptr) {
        container_->children_.push_back(this);
    }
}

// Windows are destroyed while this control is still in its container's list. Clearing focus_wanted
// on the outermost control keeps a pending SetFocus from reaching a destroyed control.
Control::~Control() {
    if (native_->window != 0) {
        x11::destroy_windows(*this);
    }
    if (container_ != nullptr) {
        auto& list = container_->children_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        Control* top = container_;
        while (top->container_ != nullptr) {
            top = top->container_;
        }
        if (top->native_->focus_wanted == this) {
            top->native_->focus_wanted = nullptr;
        }
    }
}

// The X window id serves as the handle; 0 while the control has no window.
HWND Control::hWnd() const {
    return native_->window;
}

// Each setter goes through Move, so geometry and WM_SIZE are handled in one place.
void Control::SetLeft(float value) {
    Move(value, top_, width_, height_);
}
void Control::SetTop(float value) {
    Move(left_, value, width_, height_);
}
void Control::SetWidth(float value) {
    Move(left_, top_, value, height_);
}
void Control::SetHeight(float value) {
    Move(left_, top_, width_, value);
}

// Width and height are clamped at 0, left and top are not. Without a window the values are only
// stored and create_windows applies them. SetWidth(-5) on a width of 0 stores 0 and sends no
// WM_SIZE.
void Control::Move(float left, float top, float width, float height) {
    const float old_width = width_;
    const float old_height = height_;
    left_ = left;
    top_ = top;
    width_ = std::max(0.0f, width);
    height_ = std::max(0.0f, height);
    if (native_->window != 0) {
        x11::apply_geometry(*this);
    }
    size_changed(*this, old_width, old_height);
}

// Width in the container's unit, to pixels, minus the border on both sides, then in the control's
// own scale mode: 1500 twips at 96 dpi is 100 pixels, 98 inside a single border, which is 1470
// twips.
float Control::ScaleWidth() const {
    auto& self = const_cast<Control&>(*this);
    const int px = x11::to_pixels(width_, x11::unit_of_container(self));
    return x11::from_pixels(std::max(0, px - 2 * border_pixels(*this)), scale_mode_);
}

float Control::ScaleHeight() const {
    auto& self = const_cast<Control&>(*this);
    const int px = x11::to_pixels(height_, x11::unit_of_container(self));
    return x11::from_pixels(std::max(0, px - 2 * border_pixels(*this)), scale_mode_);
}

// Forms go through Show and Hide and do not set visible_ here; other controls store the flag, and
// with a window update_mapping decides whether it is mapped.
void Control::SetVisible(bool visible) {
    if (auto* f = dynamic_cast<Form*>(this)) {
        if (visible) {
            f->Show();
        } else {
            f->Hide();
        }
        return;
    }
    visible_ = visible;
    if (native_->window != 0) {
        x11::update_mapping(*this);
    }
}

// A new background shows only where the window is cleared; XClearArea with zero width and height
// clears the whole window, and exposures True makes an Expose so the control repaints through
// WM_PAINT.
void Control::set_back_color(std::uint32_t color) {
    back_color_ = color;
    if (native_->window != 0) {
        Display* dpy = state().display;
        XSetWindowBackground(dpy, native_->window, x11::pixel_of(color));
        XClearArea(dpy, native_->window, 0, 0, 0, 0, True);
    }
}

// Follows container links to the control that has none; static_cast requires that outermost
// control to be a Form.
Form& Control::form() {
    Control* c = this;
    while (c->container_ != nullptr) {
        c = c->container_;
    }
    return static_cast<Form&>(*c);
}

// A box added after its form and container already have windows gets its own at once, and the
// container is restacked to put it in list order; otherwise create_windows of the form makes it
// later.
PictureBox::PictureBox(Control& container) : Control(&container) {
    Control& top = form();
    if (top.hWnd() != 0 && container.hWnd() != 0) {
        x11::create_windows(*this);
        x11::restack_children(container);
    }
}

// Done here, while the object is still a PictureBox: in ~Control the dynamic_cast to PictureBox
// fails, so the GL child would not be forgotten, and dc_ is deleted next.
PictureBox::~PictureBox() {
    if (hWnd() != 0) {
        x11::destroy_windows(*this);
    }
    delete dc_;
}

// One DeviceContext per box, made on first call and owned by the box; later calls return the same
// pointer.
HDC PictureBox::hDC() {
    if (dc_ == nullptr) {
        dc_ = new DeviceContext;
        dc_->box = this;
    }
    return dc_;
}

void PictureBox::set_picture(Picture picture) {
    picture_ = std::move(picture);
    // The cached pixmap is dropped so the next paint builds it from the new picture; the clear
    // then brings that paint about.
    x11::forget_picture(*this);
    if (hWnd() != 0) {
        XClearArea(state().display, hWnd(), 0, 0, 0, 0, True);
    }
}

// The label joins its container's list, which paint_control draws from.
Label::Label(Control& container) : container_(container) {
    ToolkitAccess::labels(container).push_back(this);
}

namespace x11 {

// 1440 twips per inch over the dpi: 15 at 96 dpi, 10 at 144.
float twips_per_pixel() {
    return static_cast<float>(1440.0 / state().dpi);
}

// Any unit other than Twips is taken as pixels. nearbyint rounds in the current rounding mode, by
// default half to even, so 22.5 becomes 22; the clamp keeps the int cast in range. 1500 twips at
// 96 dpi gives 100.
int to_pixels(float value, ScaleMode unit) {
    const double px = unit == ScaleMode::Twips ? static_cast<double>(value) / twips_per_pixel()
                                               : static_cast<double>(value);
    const double r = std::nearbyint(px);
    return static_cast<int>(std::clamp(r, -1e6, 1e6));
}

// The inverse of to_pixels, without rounding.
float from_pixels(int pixels, ScaleMode unit) {
    return unit == ScaleMode::Twips ? static_cast<float>(pixels) * twips_per_pixel()
                                    : static_cast<float>(pixels);
}

// A control with no container, a form, is measured in twips.
ScaleMode unit_of_container(Control& control) {
    Control* container = ToolkitAccess::container(control);
    return container == nullptr ? ScaleMode::Twips : container->scale_mode();
}

// Only membership in the three maps is checked.
bool is_ours(::Window window) {
    const State& s = state();
    return s.windows.contains(window) || s.gl_windows.contains(window) ||
           s.handlers.contains(window);
}

// Dialog windows are in neither map and give null.
Control* control_of(::Window window) {
    State& s = state();
    if (auto it = s.windows.find(window); it != s.windows.end()) {
        return it->second.control;
    }
    if (auto it = s.gl_windows.find(window); it != s.gl_windows.end()) {
        return it->second;
    }
    return nullptr;
}

// The pixel geometry is stored even without a window, so create_windows can use it. X counts its
// border outside the given size, so the inner size is the outer size minus both borders, at least
// 1: 100 pixels with a border of 1 gives 98.
void apply_geometry(Control& c) {
    Native& n = ToolkitAccess::native(c);
    const ScaleMode unit = unit_of_container(c);
    n.border = border_pixels(c);
    n.x = to_pixels(c.Left(), unit);
    n.y = to_pixels(c.Top(), unit);
    if (ToolkitAccess::container(c) == nullptr) {
        // A form's place is in screen coordinates, which start at the primary monitor's corner.
        n.x += state().primary.x;
        n.y += state().primary.y;
    }
    n.width = std::max(0, to_pixels(c.Width(), unit));
    n.height = std::max(0, to_pixels(c.Height(), unit));
    // No window yet: only the stored geometry is updated.
    if (n.window == 0) {
        return;
    }
    // X has no empty windows; the toolkit keeps the size it was given.
    const int inner_w = std::max(1, n.width - 2 * n.border);
    const int inner_h = std::max(1, n.height - 2 * n.border);
    XMoveResizeWindow(state().display, n.window, n.x, n.y, static_cast<unsigned>(inner_w),
                      static_cast<unsigned>(inner_h));
    if (dynamic_cast<Form*>(&c) != nullptr) {
        // Requests the server never answers would otherwise pile up; the oldest is dropped past
        // 32.
        if (n.sizes_asked.size() >= 32) {
            n.sizes_asked.erase(n.sizes_asked.begin());
        }
        n.sizes_asked.emplace_back(inner_w, inner_h);
    }
    // The GL child follows the new size, and a size reaching 0 or leaving it changes whether the
    // box is mapped.
    if (auto* box = dynamic_cast<PictureBox*>(&c)) {
        gl_child_resize(*box);
        update_mapping(c);
    }
}

// Forms are left alone here. A control is mapped only when visible with both sizes above 0, so a
// zero-sized control does not show X's 1-pixel window. n.mapped keeps the last request, so a
// repeated call sends nothing.
void update_mapping(Control& c) {
    Native& n = ToolkitAccess::native(c);
    if (n.window == 0 || dynamic_cast<Form*>(&c) != nullptr) {
        return;
    }
    const bool want = c.Visible() && n.width > 0 && n.height > 0;
    if (want != n.mapped) {
        if (want) {
            XMapWindow(state().display, n.window);
        } else {
            XUnmapWindow(state().display, n.window);
        }
        n.mapped = want;
    }
}

// Does nothing for a control that already has a window. The parent's window must exist first,
// which the recursion over children keeps, parent before child. Mapping is decided here only for
// picture boxes, after their GL child, which is made only once a pixel format was chosen.
// Restacking comes last, when every child has its window.
void create_windows(Control& c) {
    State& s = state();
    Native& n = ToolkitAccess::native(c);
    if (n.window != 0) {
        return;
    }
    apply_geometry(c);
    Control* container = ToolkitAccess::container(c);
    const ::Window parent = container == nullptr ? s.root : container->hWnd();
    XSetWindowAttributes attributes{};
    attributes.background_pixel = pixel_of(c.back_color());
    attributes.border_pixel = BlackPixel(s.display, s.screen);
    attributes.colormap = s.colormap;
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | StructureNotifyMask | FocusChangeMask;
    const int inner_w = std::max(1, n.width - 2 * n.border);
    const int inner_h = std::max(1, n.height - 2 * n.border);
    n.window = XCreateWindow(s.display, parent, n.x, n.y, static_cast<unsigned>(inner_w),
                             static_cast<unsigned>(inner_h), static_cast<unsigned>(n.border),
                             s.depth, InputOutput, s.visual,
                             CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
    // Each window starts with default_window_proc; the control pointer is what control_of answers
    // with.
    s.windows[n.window] = WindowEntry{default_window_proc, &c};
    n.mapped = false;
    n.map_seen = false;
    if (auto* form = dynamic_cast<Form*>(&c)) {
        set_form_properties(*form);
    }
    update_cursor(c);
    for (Control* child : ToolkitAccess::children(c)) {
        create_windows(*child);
    }
    if (auto* box = dynamic_cast<PictureBox*>(&c)) {
        DeviceContext* dc = ToolkitAccess::dc(*box);
        if (dc != nullptr && dc->format != 0) {
            gl_child_create(*box);
        }
        update_mapping(c);
    }
    restack_children(c);
}

void restack_children(Control& c) {
    // The first child made is the frontmost; X puts the newest window on top, so the order is
    // set here. A GL child lies under the box's own children.
    std::vector<::Window> order;
    // Children without a window are skipped; with one window or none there is nothing to order.
    for (Control* child : ToolkitAccess::children(c)) {
        if (child->hWnd() != 0) {
            order.push_back(child->hWnd());
        }
    }
    if (auto* box = dynamic_cast<PictureBox*>(&c)) {
        if (DeviceContext* dc = ToolkitAccess::dc(*box); dc != nullptr && dc->gl_window != 0) {
            order.push_back(dc->gl_window);
        }
    }
    if (order.size() > 1) {
        XRestackWindows(state().display, order.data(), static_cast<int>(order.size()));
    }
}

// Children are handled first, so their map entries and pictures go before the parent's window is
// destroyed. The native state is reset, so create_windows can build the windows again. A window
// already gone leaves only the bookkeeping to do.
void destroy_windows(Control& c) {
    State& s = state();
    Native& n = ToolkitAccess::native(c);
    for (Control* child : ToolkitAccess::children(c)) {
        destroy_windows(*child);
    }
    if (auto* box = dynamic_cast<PictureBox*>(&c)) {
        gl_child_forget(*box);
    }
    forget_picture(c);
    if (n.window != 0) {
        s.windows.erase(n.window);
        XDestroyWindow(s.display, n.window);  // may already be gone with a foreign parent
    }
    n.window = 0;
    n.mapped = false;
    n.map_seen = false;
}

namespace {

// X buttons 1, 2 and 3 are left, middle and right. Button1Mask with ControlMask gives 0x0009.
WPARAM mouse_key_state(unsigned x_state) {
    WPARAM bits = 0;
    if (x_state & Button1Mask)
        bits |= 0x0001;  // MK_LBUTTON
    if (x_state & Button3Mask)
        bits |= 0x0002;  // MK_RBUTTON
    if (x_state & ShiftMask)
        bits |= 0x0004;  // MK_SHIFT
    if (x_state & ControlMask)
        bits |= 0x0008;  // MK_CONTROL
    if (x_state & Button2Mask)
        bits |= 0x0010;  // MK_MBUTTON
    return bits;
}

// Each coordinate keeps its low 16 bits, so x = -3 becomes 0xFFFD, which default_window_proc reads
// back as -3.
LPARAM pack_point(int x, int y) {
    return static_cast<LPARAM>(static_cast<std::uint32_t>(x & 0xFFFF) |
                               (static_cast<std::uint32_t>(y & 0xFFFF) << 16));
}

// The wheel goes to the window with our keyboard focus, as on the system the program came from.
HWND wheel_target(HWND fallback) {
    ::Window focus = 0;
    int revert = 0;
    // When focus is on no window of ours, or on None or PointerRoot, control_of gives null and the
    // window under the wheel gets it.
    XGetInputFocus(state().display, &focus, &revert);
    if (Control* c = control_of(focus)) {
        return c->hWnd();
    }
    return fallback;
}

// Only forms follow sizes from the server. A size we asked for removes that entry and every older
// one, which later answers supersede. A size equal to the current one, as after a plain move, is
// ignored. Otherwise the new size is taken in twips: 800 by 600 pixels at 96 dpi is 12000 by 9000.
void on_configure(Control& c, const XConfigureEvent& e) {
    auto* form = dynamic_cast<Form*>(&c);
    if (form == nullptr) {
        return;
    }
    Native& n = ToolkitAccess::native(c);
    auto asked =
        std::find(n.sizes_asked.begin(), n.sizes_asked.end(), std::make_pair(e.width, e.height));
    if (asked != n.sizes_asked.end()) {
        n.sizes_asked.erase(n.sizes_asked.begin(), asked + 1);  // one of ours coming back
        return;
    }
    // A zero size was sent to X as 1, so an answer of 1 means nothing changed.
    const int shown_w = std::max(1, n.width);
    const int shown_h = std::max(1, n.height);
    if (e.width == shown_w && e.height == shown_h) {
        return;
    }
    // The window manager or the server gave the window another size.
    n.width = e.width;
    n.height = e.height;
    const float old_w = c.Width();
    const float old_h = c.Height();
    ToolkitAccess::width(c) = from_pixels(e.width, ScaleMode::Twips);
    ToolkitAccess::height(c) = from_pixels(e.height, ScaleMode::Twips);
    // WM_SIZE only when the twips value really changes.
    if (old_w != c.Width() || old_h != c.Height()) {
        SendMessageA(c.hWnd(), WM_SIZE, 0, pack_point(e.width, e.height));
    }
}

}  // namespace

// Dialog handlers come first, then GL children, then controls; events of any other window are
// dropped.
void dispatch(XEvent& event) {
    State& s = state();
    const ::Window w = event.xany.window;
    if (auto it = s.handlers.find(w); it != s.handlers.end()) {
        auto handler = it->second;  // the handler may remove itself
        handler(event);
        return;
    }
    if (auto it = s.gl_windows.find(w); it != s.gl_windows.end()) {
        // count 0 marks the last Expose of a series, so a series gives one paint, sent to the box
        // that holds the GL child.
        if (event.type == Expose && event.xexpose.count == 0) {
            SendMessageA(it->second->hWnd(), WM_PAINT, 0, 0);
        }
        return;
    }
    Control* c = control_of(w);
    if (c == nullptr) {
        return;
    }
    // The X window id is the handle, so messages are addressed with it directly.
    const HWND h = w;
    switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0) {
                SendMessageA(h, WM_PAINT, 0, 0);
            }
            break;
        case KeyPress: {
            // Kept for the procedure, which reads Alt from it for mouse moves.
            s.modifiers = event.xkey.state;
            // Column 0 is the unshifted keysym, so Shift+1 arrives as the '1' key; keys without a
            // code send nothing.
            const int vk = virtual_key(XLookupKeysym(&event.xkey, 0));
            if (vk != 0) {
                SendMessageA(h, WM_KEYDOWN, static_cast<WPARAM>(vk),
                             static_cast<LPARAM>(shift_state(event.xkey.state)));
            }
            break;
        }
        case ButtonPress: {
            s.modifiers = event.xbutton.state;
            // X reports the wheel as buttons 4 (away) and 5 (toward); the signed delta goes into
            // the high word through its unsigned form and the key state into the low word, with
            // the position in screen coordinates, root less the primary monitor's corner. Of the
            // other buttons only the left one sends a message.
            if (event.xbutton.button == Button4 || event.xbutton.button == Button5) {
                const int delta = event.xbutton.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA;
                const std::uint32_t word =
                    (static_cast<std::uint32_t>(delta) << 16) |
                    static_cast<std::uint32_t>(mouse_key_state(event.xbutton.state));
                SendMessageA(wheel_target(h), WM_MOUSEWHEEL, static_cast<WPARAM>(word),
                             pack_point(event.xbutton.x_root - s.primary.x,
                                        event.xbutton.y_root - s.primary.y));
            } else if (event.xbutton.button == Button1) {
                SendMessageA(h, WM_LBUTTONDOWN, mouse_key_state(event.xbutton.state),
                             pack_point(event.xbutton.x, event.xbutton.y));
            }
            break;
        }
        case ButtonRelease:
            s.modifiers = event.xbutton.state;
            if (event.xbutton.button == Button1) {
                SendMessageA(h, WM_LBUTTONUP, mouse_key_state(event.xbutton.state),
                             pack_point(event.xbutton.x, event.xbutton.y));
            }
            break;
        case MotionNotify: {
            // Like the system the program came from, moves pile up into the latest one.
            XEvent next;
            // Queued moves of this window are taken out so only the latest position is sent;
            // events of other types keep their places.
            while (XCheckTypedWindowEvent(s.display, w, MotionNotify, &next)) {
                event = next;
            }
            s.modifiers = event.xmotion.state;
            SendMessageA(h, WM_MOUSEMOVE, mouse_key_state(event.xmotion.state),
                         pack_point(event.xmotion.x, event.xmotion.y));
            break;
        }
        case ConfigureNotify:
            on_configure(*c, event.xconfigure);
            break;
        case MapNotify:
            // A form records that it is mapped and gets the focus asked for before it was.
            if (auto* form = dynamic_cast<Form*>(c)) {
                ToolkitAccess::native(*c).map_seen = true;
                apply_wanted_focus(*form);
            }
            break;
        case UnmapNotify:
            ToolkitAccess::native(*c).map_seen = false;
            break;
        case DestroyNotify:
            // A window destroyed through destroy_windows has already left windows, so control_of
            // misses it; this branch sees only windows destroyed from elsewhere, and only the
            // event's own window.
            if (event.xdestroywindow.window == w) {
                // Gone with a foreign parent: forget it, the control lives on without a window.
                Native& n = ToolkitAccess::native(*c);
                if (auto* box = dynamic_cast<PictureBox*>(c)) {
                    gl_child_forget(*box);
                }
                s.windows.erase(w);
                n.window = 0;
                n.mapped = false;
            }
            break;
        case FocusIn:
            // Focus that moves for a grab, or reaches only the pointer's window, does not count as
            // the form getting the keyboard.
            if (event.xfocus.mode != NotifyGrab && event.xfocus.mode != NotifyUngrab &&
                event.xfocus.detail != NotifyPointer) {
                focus_arrived(c->form());
            }
            break;
        case ClientMessage:
            // The window manager's close button arrives as WM_PROTOCOLS with WM_DELETE_WINDOW in
            // the first word and becomes WM_CLOSE, which the procedure turns into Unload for
            // forms.
            if (event.xclient.message_type == atom("WM_PROTOCOLS") &&
                static_cast<Atom>(event.xclient.data.l[0]) == atom("WM_DELETE_WINDOW")) {
                SendMessageA(h, WM_CLOSE, 0, 0);
            }
            break;
        default:
            break;
    }
}

}  // namespace x11

// Turns messages into control events; every message returns 0, and a window of no control does
// nothing.
LRESULT default_window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    Control* c = x11::control_of(hwnd);
    if (c == nullptr) {
        return 0;
    }
    auto* box = dynamic_cast<PictureBox*>(c);
    auto* form = dynamic_cast<Form*>(c);
    switch (msg) {
        case WM_KEYDOWN:
            if (box != nullptr && box->KeyDown) {
                auto code = static_cast<std::int16_t>(wparam);
                // shift_state packs Shift 1, Ctrl 2, Alt 4 into the low three bits.
                auto shift = static_cast<std::int16_t>(lparam & 7);
                box->KeyDown(code, shift);
            }
            return 0;
        case WM_MOUSEMOVE:
            if (box != nullptr && box->MouseMove) {
                // The int16 casts give negative positions for points left of or above the box; 10
                // pixels at 96 dpi in twips is 150.
                const auto x = static_cast<std::int16_t>(lparam & 0xFFFF);
                const auto y = static_cast<std::int16_t>((lparam >> 16) & 0xFFFF);
                // Left 1, right 2, middle 4.
                std::int16_t button = 0;
                if (wparam & 0x0001)
                    button |= 1;
                if (wparam & 0x0002)
                    button |= 2;
                if (wparam & 0x0010)
                    button |= 4;
                std::int16_t shift = 0;
                if (wparam & 0x0004)
                    shift |= 1;
                if (wparam & 0x0008)
                    shift |= 2;
                // The MK_ flags have no Alt, so it comes from the modifiers of the event being
                // dispatched.
                if (x11::state().modifiers & Mod1Mask)
                    shift |= 4;
                box->MouseMove(button, shift, x11::from_pixels(x, box->scale_mode()),
                               x11::from_pixels(y, box->scale_mode()));
            }
            return 0;
        case WM_PAINT:
            // The picture and labels are drawn first, so the Paint handler draws on top of them.
            x11::paint_control(*c);
            if (box != nullptr && box->Paint) {
                box->Paint();
            }
            return 0;
        case WM_SIZE:
            if (form != nullptr && form->loaded()) {
                ToolkitAccess::resize(*form);
            }
            return 0;
        case WM_ACTIVATE:
            if (form != nullptr && form->loaded()) {
                // The low word WA_INACTIVE means the form lost activation; any other value means
                // it gained it.
                if ((wparam & 0xFFFF) == WA_INACTIVE) {
                    ToolkitAccess::deactivate(*form);
                } else {
                    ToolkitAccess::activate(*form);
                }
            }
            return 0;
        case WM_CLOSE:
            if (form != nullptr) {
                Unload(*form);
            }
            return 0;
        default:
            return 0;
    }
}

}  // namespace tk

namespace tk::x11 {

// A second call replaces the window's handler. dispatch looks at handlers before controls, so a
// handler on a control's window takes its events.
void set_event_handler(::Window window, std::function<void(XEvent&)> handler) {
    state().handlers[window] = std::move(handler);
}

// Safe to call from inside the handler itself: dispatch runs a copy.
void clear_event_handler(::Window window) {
    state().handlers.erase(window);
}

}  // namespace tk::x11
