// The window toolkit: forms, picture boxes, labels, timers, the message box, the application and
// the screen, on Xlib and Xft. One thread; everything runs from the one message loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/picture.h"
#include "platform/win32.h"

namespace tk {

enum class ScaleMode : std::int16_t { Twips = 1, Pixels = 3 };
enum class Border : std::int16_t { None = 0, FixedSingle = 1 };
enum class WindowState : std::int16_t { Normal = 0, Maximized = 2 };

// Colours are 0x00BBGGRR.
constexpr std::uint32_t kWindowBackground = 0x00FFFFFF;  // the system's window colour
constexpr std::uint32_t kWindowText = 0x00000000;
constexpr std::uint32_t kBlack = 0x00000000;
constexpr std::uint32_t kWhite = 0x00FFFFFF;

class Form;
class Label;

// Anything with a window of its own: a form or a picture box. Places and sizes are in the
// container's scale unit (a form's own are twips); the inner size in the control's own unit.
class Control {
  public:
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control();

    HWND hWnd() const;  // 0 until the form is loaded

    float Left() const { return left_; }
    float Top() const { return top_; }
    float Width() const { return width_; }
    float Height() const { return height_; }
    void SetLeft(float value);
    void SetTop(float value);
    void SetWidth(float value);
    void SetHeight(float value);
    void Move(float left, float top, float width, float height);

    float ScaleWidth() const;
    float ScaleHeight() const;
    ScaleMode scale_mode() const { return scale_mode_; }
    void set_scale_mode(ScaleMode mode) { scale_mode_ = mode; }

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    std::uint32_t back_color() const { return back_color_; }
    void set_back_color(std::uint32_t color);
    Border border_style() const { return border_; }
    void set_border_style(Border border) { border_ = border; }

    // Gives the control the keyboard focus, but never takes the focus from another program.
    void SetFocus();

    Control* container() const { return container_; }
    Form& form();

  protected:
    explicit Control(Control* container);

  private:
    friend struct ToolkitAccess;
    Control* container_ = nullptr;
    std::vector<Control*> children_;  // front to back
    std::vector<Label*> labels_;
    float left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    ScaleMode scale_mode_ = ScaleMode::Twips;
    bool visible_ = true;
    std::uint32_t back_color_ = kWindowBackground;
    Border border_ = Border::None;
    struct Native;
    std::unique_ptr<Native> native_;
};

class PictureBox : public Control {
  public:
    // Children are listed front to back in the order they are made.
    explicit PictureBox(Control& container);
    ~PictureBox() override;

    std::function<void(std::int16_t& KeyCode, std::int16_t& Shift)> KeyDown;
    std::function<void(std::int16_t Button, std::int16_t Shift, float X, float Y)> MouseMove;
    std::function<void()> Paint;

    // The device context: one handle for the box's whole life.
    HDC hDC();

    const Picture& picture() const { return picture_; }
    void set_picture(Picture picture);
    // A custom pointer without an image over this box.
    void set_blank_pointer(bool blank) { blank_pointer_ = blank; }
    bool blank_pointer() const { return blank_pointer_; }

  private:
    friend struct ToolkitAccess;
    Picture picture_;
    bool blank_pointer_ = false;
    DeviceContext* dc_ = nullptr;
};

// A windowless label drawn by its container: left-aligned UTF-8 text in an Xft font.
class Label {
  public:
    explicit Label(Control& container);
    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;

    std::string caption;
    std::string font_name = "Times New Roman";
    float font_size = 8.25f;  // points
    bool bold = false;
    bool italic = false;
    std::uint32_t fore_color = kWindowText;
    bool transparent = false;  // BackStyle 0
    std::uint32_t back_color = kWindowBackground;
    bool auto_size = false;
    float left = 0, top = 0, width = 0, height = 0;  // container's scale unit
    bool visible = true;

    Control& container() const { return container_; }

  private:
    Control& container_;
};

class Timer {
  public:
    // Ticks count from the owner form's load. An interval below 10 ms ticks every 10 ms.
    Timer(Form& owner, unsigned interval_ms, bool enabled);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    std::function<void()> Tick;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);  // enabling a running timer leaves it running unchanged
    unsigned Interval() const { return interval_ms_; }
    // For tests: when the next tick is due while it runs, in monotonic seconds. The loop reckons
    // it from its own clock as it serves a tick, before the handler runs.
    double next_due() const { return due_; }

  private:
    friend struct ToolkitAccess;
    Form& owner_;
    unsigned interval_ms_;
    bool enabled_;
    double due_ = 0;  // monotonic seconds of the next tick while running
    bool running_ = false;
};

class Form : public Control {
  public:
    Form();
    ~Form() override;

    // Show modeless; loads the form first when needed. The load event runs whole before this
    // returns; at the first showing Resize, then Activate, then the controls repaint.
    void Show();
    void Hide();
    bool loaded() const { return loaded_; }

    std::string caption;
    WindowState window_state = WindowState::Normal;
    bool show_in_taskbar = true;
    Picture icon;
    bool centred_on_screen = false;  // placed at the screen's centre when first shown

  protected:
    // The events; the defaults do nothing.
    virtual void Load() {}
    virtual void Resize() {}
    virtual void Activate() {}
    virtual void Deactivate() {}
    virtual void Unload(std::int16_t& Cancel) { (void)Cancel; }
    virtual void Terminate() {}

  private:
    friend struct ToolkitAccess;
    friend void Load(Form& form);
    friend void Unload(Form& form);
    bool loaded_ = false;
    bool shown_once_ = false;
    std::vector<Timer*> timers_;
};

// Loads a form without showing it (its load event runs whole), and unloads it.
void Load(Form& form);
void Unload(Form& form);

// The toolkit's own window procedure, which raises the controls' events.
LRESULT default_window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

namespace App {
extern std::string Title;
void SetTaskVisible(bool visible);  // false: our windows stay off the task bar and pager
}  // namespace App

namespace Screen {
float Width();   // twips
float Height();  // twips
float TwipsPerPixelX();
float TwipsPerPixelY();
}  // namespace Screen

// The argument text: the command line without the program's path and the blanks after it.
const std::string& Command();

// Message box. Buttons: OK only; style MB_ICONERROR (16) adds the error icon. Modal: timers keep
// ticking. Returns IDOK.
constexpr int MB_OK = 0;
constexpr int MB_ICONERROR = 16;
constexpr int IDOK = 1;
int MsgBox(const std::string& text, int style, const std::string& title);

// Ends the program at once: no further handler runs.
[[noreturn]] void End(int status = 0);

// For the windows that are nothing without their words (a message box, a password dialog, the
// preview panel): when no text can be drawn in the label's font, as Xft cannot be loaded or no
// font opens, ends the program with status 1 after one line on stderr with the reason and what
// could not be shown.
void require_text(std::string_view what, const Label& label);

// Opens the display (DISPLAY, or the given name), fills Command() from argv, runs main_proc, then
// the message loop while a form is loaded. Returns the exit status.
int run(int argc, char** argv, void (*main_proc)());

// For tests: open the display without running a program, and serve the loop for a while.
void init(const char* display_name = nullptr);
void pump(double seconds);  // serves events and timers for that long
bool pump_until(const std::function<bool()>& done, double timeout_seconds);
// Returns once the server has done all the toolkit asked of it. The toolkit talks over a
// connection of its own, which another connection's sync does not wait for.
void sync();

}  // namespace tk
