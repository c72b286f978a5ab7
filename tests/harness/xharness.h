// The X test harness: a private Xvfb per test program, windows found by title, XTest input,
// screenshots and waits with a deadline.
#pragma once

// Before Xlib.h, whose None and Bool macros break GoogleTest's headers included after it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/harness/temp.h"

namespace xh {

// One head of a desktop of several monitors joined by Xinerama.
struct Head {
    int width = 0, height = 0;
};

// A monitor as RandR 1.5 lists it, in root-window pixels.
struct Monitor {
    int x = 0, y = 0, width = 0, height = 0;
    bool primary = false;
};

struct XvfbOptions {
    int width = 1024;
    int height = 768;
    bool glx = true;  // false: the server runs without the GLX extension
    int dpi = 96;     // published as the Xft.dpi resource
    // Two or more: Xephyr with Xinerama on a private Xvfb, the heads side by side from the left
    // with their tops at 0; the screen is then as wide as all of them and as tall as the tallest.
    std::vector<Head> heads = {};
    // RandR 1.5 monitors that take the place of the server's own single monitor.
    std::vector<Monitor> monitors = {};
};

// A private X server, started with -displayfd so parallel test programs never clash.
class Xvfb {
  public:
    explicit Xvfb(XvfbOptions options = {});
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& name() const { return name_; }  // ":12"
    Display* display() const { return display_; }      // the harness's own connection
    pid_t pid() const { return pid_; }                 // the server that the display names
    int width() const { return options_.width; }
    int height() const { return options_.height; }
    // Sets DISPLAY in this process's environment, for code under test that runs in-process.
    void export_display() const;

  private:
    void stop();

    XvfbOptions options_;
    pid_t pid_ = -1;
    pid_t host_pid_ = -1;  // the Xvfb that Xephyr draws its heads on
    std::string name_;
    Display* display_ = nullptr;
};

// openbox on the given server, until destroyed; the constructor waits for it to manage windows.
class WindowManager {
  public:
    explicit WindowManager(const Xvfb& server);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

  private:
    TempDir folder_{"openbox"};  // its rc.xml, read after it announces itself, and its log
    pid_t pid_ = -1;
};

// A child process with DISPLAY set to the server; stdout and stderr go to the test's own.
// unset_env names variables of this process that the child does not get.
class Process {
  public:
    Process(const Xvfb& server, std::vector<std::string> argv,
            std::map<std::string, std::string> extra_env = {},
            std::vector<std::string> unset_env = {});
    // Without a server (DISPLAY as this process has it, unless unset_env names it); stdout and
    // stderr go to output_fd when it is set.
    Process(std::vector<std::string> argv, std::map<std::string, std::string> extra_env,
            std::vector<std::string> unset_env, int output_fd = -1);
    ~Process();  // kills it when still running
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // The exit status (a signal as 128 + signal number) once it ended within the timeout.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout);
    void kill_now();

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

using Clock = std::chrono::steady_clock;

// Polls cond every few milliseconds until it holds or the timeout passes; XSync's nothing itself.
bool wait_until(const std::function<bool()>& cond, std::chrono::milliseconds timeout);

// The deadline for something that must happen sooner or later (a window appears, a program
// ends): long enough for a small machine busy with other work, and free when the machine is
// quick, as the waits return once the condition holds. How soon it happens is measured in bench/.
inline constexpr std::chrono::milliseconds kEventually{30000};
// The same for the toolkit's loop, which counts in seconds.
inline constexpr double kEventuallySeconds = std::chrono::duration<double>(kEventually).count();

// Top-level windows of every client, mapped or not, also inside window-manager frames.
std::vector<Window> top_level_windows(Display* dpy);
// The first top-level window whose whole title (_NET_WM_NAME or WM_NAME) equals title, or 0.
Window find_window(Display* dpy, const std::string& title);
Window wait_for_window(Display* dpy, const std::string& title, std::chrono::milliseconds timeout);
std::string window_title(Display* dpy, Window w);

struct Geometry {
    int x = 0, y = 0;  // relative to the root window
    int width = 0, height = 0;
    bool mapped = false;
    bool viewable = false;
};
Geometry geometry(Display* dpy, Window w);
// A property as stored: its type (None when absent), format, and bytes when the format is 8.
struct TextProperty {
    Atom type = None;
    int format = 0;
    std::string bytes;
};
TextProperty text_property(Display* dpy, Window w, Atom property);
bool has_property(Display* dpy, Window w, Atom property);
// Atom names held in a property of type ATOM (e.g. _NET_WM_STATE), empty when absent.
std::vector<std::string> atom_list_property(Display* dpy, Window w, const char* property);
// Whether list holds item, e.g. an atom name among those above.
bool has(const std::vector<std::string>& list, const char* item);
std::vector<Window> children(Display* dpy, Window w);
Window parent(Display* dpy, Window w);
// The window holding the keyboard focus, asked after a sync.
Window input_focus(Display* dpy);
// A close request as a window manager sends it: WM_DELETE_WINDOW in a WM_PROTOCOLS message.
void send_close_request(Display* dpy, Window w);

// Input through XTest, as a person would give it.
void key_tap(Display* dpy, const char* keysym_name, const std::vector<const char*>& modifiers = {});
void key_down(Display* dpy, const char* keysym_name);
void key_up(Display* dpy, const char* keysym_name);
void type_text(Display* dpy, const std::string& ascii);  // letters, digits, punctuation
void pointer_move(Display* dpy, int x, int y);           // root coordinates
void button_click(Display* dpy, unsigned button);        // 1 left, 4 wheel away, 5 wheel toward
struct Point {
    int x = 0, y = 0;
};
Point pointer_position(Display* dpy);

// Pixels as 0xRRGGBB, top row first.
struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// The root window (or the given window), as the screen shows it.
Shot screenshot(Display* dpy, Window w = 0);
// Whether the screen shows the panorama: more than a handful of colours on a coarse grid above
// and below the middle strip, where the viewer's banner stands. A sphere without its texture is
// one plain colour.
bool panorama_shown(Display* dpy);
bool save_png(const Shot& shot, const std::string& path);

inline int red(std::uint32_t p) {
    return static_cast<int>((p >> 16) & 0xFF);
}
inline int green(std::uint32_t p) {
    return static_cast<int>((p >> 8) & 0xFF);
}
inline int blue(std::uint32_t p) {
    return static_cast<int>(p & 0xFF);
}

}  // namespace xh
