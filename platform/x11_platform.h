// The state of the one X connection and of every toolkit window, shared by the files of the
// toolkit. Not for viewer/ or host/.
#pragma once

// The toolkit first: X's headers define None, which the toolkit's enums use as a name.
#include "platform/toolkit.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <GL/glx.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/monitors.h"
#include "platform/x11_internal.h"

namespace tk {

// Per control: its X window and what was last given to the server.
struct Control::Native {
    ::Window window = 0;
    int border = 0;    // X border width, 1 for a single border
    int x = 0, y = 0;  // pixels, in the container's window
    int width = 0;     // pixels, border included; may be 0
    int height = 0;
    bool mapped = false;    // what we asked for
    bool map_seen = false;  // MapNotify arrived (top-level forms)
    Pixmap picture = 0;     // the box's picture, made when first drawn
    int picture_width = 0, picture_height = 0;
    Control* focus_wanted = nullptr;  // forms: SetFocus before the window was mapped
    // Sizes asked of the server whose ConfigureNotify has not come back yet: those are our own
    // changes, not the window manager's.
    std::vector<std::pair<int, int>> sizes_asked;
};

}  // namespace tk

struct DeviceContext {
    tk::PictureBox* box = nullptr;
    int format = 0;  // 1-based index into the full config list, 0 while unset
    GLXFBConfig config = nullptr;
    ::Window gl_window = 0;
    Colormap colormap = 0;
    HPALETTE palette = nullptr;
};

struct RenderingContext {
    GLXContext context = nullptr;
};

struct Palette {
    std::vector<PALETTEENTRY> entries;
};

namespace tk {

// The one place that reaches into the toolkit classes' private parts.
struct ToolkitAccess {
    using Native = Control::Native;
    static Native& native(Control& c) { return *c.native_; }
    static std::vector<Control*>& children(Control& c) { return c.children_; }
    static std::vector<Label*>& labels(Control& c) { return c.labels_; }
    static Control* container(Control& c) { return c.container_; }
    static std::vector<Timer*>& timers(Form& f) { return f.timers_; }
    static bool& loaded(Form& f) { return f.loaded_; }
    static bool& shown_once(Form& f) { return f.shown_once_; }
    static float& width(Control& c) { return c.width_; }
    static float& height(Control& c) { return c.height_; }
    static float& left(Control& c) { return c.left_; }
    static float& top(Control& c) { return c.top_; }
    static bool& visible(Control& c) { return c.visible_; }
    static double& due(Timer& t) { return t.due_; }
    static bool& running(Timer& t) { return t.running_; }
    static Form& owner(Timer& t) { return t.owner_; }
    static DeviceContext*& dc(PictureBox& b) { return b.dc_; }
    static void load(Form& f) { f.Load(); }
    static void resize(Form& f) { f.Resize(); }
    static void activate(Form& f) { f.Activate(); }
    static void deactivate(Form& f) { f.Deactivate(); }
    static void unload(Form& f, std::int16_t& cancel) { f.Unload(cancel); }
    static void terminate(Form& f) { f.Terminate(); }
};

namespace x11 {

// A window of ours and the procedure its messages go through.
struct WindowEntry {
    WNDPROC proc = nullptr;
    Control* control = nullptr;
};

struct State {
    Display* display = nullptr;
    int screen = 0;
    ::Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = 0;
    double dpi = 96;
    // The screen of Screen.Width and of screen coordinates: the primary monitor, whose top-left
    // corner is 0, 0 in screen coordinates.
    monitors::Rect primary;
    int error_code = 0;
    Cursor blank_cursor = 0;
    std::map<std::string, Atom> atoms;
    std::unordered_map<::Window, WindowEntry> windows;                    // toolkit controls
    std::unordered_map<::Window, PictureBox*> gl_windows;                 // GL child -> its box
    std::unordered_map<::Window, std::function<void(XEvent&)>> handlers;  // dialogs
    std::vector<Form*> loaded_forms;
    std::vector<Timer*> running_timers;
    Form* active_form = nullptr;  // the last of our forms that was activated
    int cursor_count = 0;
    bool task_visible = true;
    bool close_requested = false;  // a signal came; the forms hear of it outside modal boxes
    int modal_depth = 0;           // modal boxes and dialogs open, one inside another
    unsigned modifiers = 0;        // X modifier state of the event being dispatched
};

State& state();
bool open_display(const char* name);  // false when the server cannot be reached
void read_primary_monitor();          // fills State::primary

// Seconds on the monotonic clock.
double now();

// Windows virtual-key code of an unshifted key symbol, 0 when the key has none.
int virtual_key(KeySym keysym);
// 1 Shift, 2 Ctrl, 4 Alt, from an X modifier state.
int shift_state(unsigned x_state);

// Serves the loop while a form is loaded.
void run_loop();

// Timers.
void start_timer(Timer& timer, double from);
void stop_timer(Timer& timer);

// Windows of the toolkit.
void create_windows(Control& control);
void destroy_windows(Control& control);
void apply_geometry(Control& control);
void update_mapping(Control& control);
void restack_children(Control& control);  // front to back as made; a GL child last
void dispatch(XEvent& event);
Control* control_of(::Window window);  // GL children answer with their box
bool is_ours(::Window window);         // a toolkit or dialog window (not a descendant check)
// The outermost window of ours that holds w (w itself or an ancestor), or 0.
::Window our_top_level_of(::Window w);
// Our window under the pointer (deepest of ours on the way down), or 0.
::Window our_window_under_pointer();
// Adds or removes an _NET_WM_STATE atom: a request to the window manager while the window is
// mapped under one, the property otherwise.
void set_net_wm_state(::Window window, Atom state_atom, bool add);
bool window_manager_running();

// Pixel sizes.
int to_pixels(float value, ScaleMode unit);
float from_pixels(int pixels, ScaleMode unit);
ScaleMode unit_of_container(Control& control);
float twips_per_pixel();

// Drawing.
unsigned long pixel_of(std::uint32_t bgr);
void paint_control(Control& control);  // picture and labels
void forget_picture(Control& control);
void measure_label(Label& label);

// Pointer shapes after ShowCursor or a new window.
void update_cursor(Control& control);

// GLX children of picture boxes.
void gl_child_create(PictureBox& box);
void gl_child_resize(PictureBox& box);
void gl_child_forget(PictureBox& box);

// Forms: WM properties of a new top-level window.
void set_form_properties(Form& form);

// Focus after the form's MapNotify, and activation moving between our forms.
void apply_wanted_focus(Form& form);
void focus_arrived(Form& form);
void activate_form(Form& form);

}  // namespace x11
}  // namespace tk
