// The screen on a desktop of two monitors whose primary one stands right of the other: its size,
// screen coordinates from its top-left corner (negative to its left), forms, the message box and
// the pointer placed on it.
#include <optional>

#include "tests/platform/platform_test.h"

#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;
using platform_test::serve_until;

// Root-window pixels of the primary monitor.
constexpr int kLeft = 800, kTop = 0, kWidth = 1024, kHeight = 768;

xh::Xvfb& server() {
    xh::XvfbOptions options;
    options.width = 1824;
    options.height = 768;
    options.monitors = {{0, 0, 800, 600, false}, {kLeft, kTop, kWidth, kHeight, true}};
    return platform_test::server(options);
}

TEST(Screen, IsThePrimaryMonitor) {
    server();
    EXPECT_EQ(tk::Screen::Width(), kWidth * tk::Screen::TwipsPerPixelX());
    EXPECT_EQ(tk::Screen::Height(), kHeight * tk::Screen::TwipsPerPixelY());
}

struct PointerCase {
    int x, y;  // screen coordinates
};
void PrintTo(const PointerCase& c, std::ostream* os) {
    *os << c.x << "," << c.y;
}

class Pointer : public testing::TestWithParam<PointerCase> {};

TEST_P(Pointer, ScreenCoordinatesStartAtThePrimaryMonitorsCorner) {
    Display* dpy = server().display();
    const PointerCase c = GetParam();
    ASSERT_TRUE(SetCursorPos(c.x, c.y));
    // GetCursorPos first: its round trip on the toolkit's connection has the warp done before
    // another client looks.
    POINT read{};
    ASSERT_TRUE(GetCursorPos(&read));
    EXPECT_EQ(read.x, c.x);
    EXPECT_EQ(read.y, c.y);
    const xh::Point root = xh::pointer_position(dpy);
    EXPECT_EQ(root.x, kLeft + c.x);
    EXPECT_EQ(root.y, kTop + c.y);
}

INSTANTIATE_TEST_SUITE_P(Places, Pointer,
                         testing::Values(PointerCase{0, 0}, PointerCase{512, 384},
                                         PointerCase{1023, 767}, PointerCase{-10, 20},
                                         PointerCase{-800, 599}));

TEST(Pointer, MovedByAPersonLeftOfThePrimaryMonitorReadsNegative) {
    Display* dpy = server().display();
    xh::pointer_move(dpy, 100, 50);
    POINT read{};
    ASSERT_TRUE(GetCursorPos(&read));
    EXPECT_EQ(read.x, 100 - kLeft);
    EXPECT_EQ(read.y, 50 - kTop);
}

// A borderless maximised form that moves itself to 0, 0 at the screen's size while loading.
struct FullScreen : tk::Form {
    tk::PictureBox surface{*this};
    FullScreen() {
        caption = "Screen Full Screen";
        set_border_style(tk::Border{});  // none: X.h defines None as a macro
        window_state = tk::WindowState::Maximized;
        set_scale_mode(tk::ScaleMode::Pixels);
        surface.set_scale_mode(tk::ScaleMode::Pixels);
    }
    ~FullScreen() override {
        if (loaded()) {
            tk::Unload(*this);
        }
    }
    void Load() override { Move(0, 0, tk::Screen::Width(), tk::Screen::Height()); }
    void Resize() override { surface.Move(0, 0, ScaleWidth(), ScaleHeight()); }
    void Activate() override { surface.SetFocus(); }
};

class FullScreenForm : public testing::TestWithParam<bool> {};

TEST_P(FullScreenForm, CoversThePrimaryMonitorOnly) {
    server();
    std::optional<xh::WindowManager> wm;
    if (GetParam()) {
        wm.emplace(server());
    }
    Display* dpy = server().display();
    FullScreen form;
    form.Show();
    xh::Geometry g;
    EXPECT_TRUE(serve_until([&] {
        g = xh::geometry(dpy, form.hWnd());
        return g.viewable && g.x == kLeft && g.y == kTop && g.width == kWidth &&
               g.height == kHeight;
    })) << g.x
        << "," << g.y << " " << g.width << "x" << g.height;
    EXPECT_EQ(form.ScaleWidth(), kWidth);
    EXPECT_EQ(form.ScaleHeight(), kHeight);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, FullScreenForm, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Openbox") : std::string("None");
                         });

// The wheel message carries the pointer's place in screen coordinates.
LPARAM wheel_place = -1;
LONG_PTR toolkit_proc = 0;
LRESULT record_wheel(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_MOUSEWHEEL) {
        wheel_place = lparam;
    }
    return CallWindowProcA(toolkit_proc, hwnd, msg, wparam, lparam);
}

TEST(Wheel, CarriesThePointersPlaceInScreenCoordinates) {
    Display* dpy = server().display();
    FullScreen form;
    form.Show();
    ASSERT_TRUE(serve_until([&] { return xh::input_focus(dpy) == form.surface.hWnd(); }));
    toolkit_proc =
        SetWindowLongA(form.surface.hWnd(), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&record_wheel));
    xh::pointer_move(dpy, kLeft + 100, kTop + 60);
    xh::button_click(dpy, 4);
    EXPECT_TRUE(serve_until([&] { return wheel_place != -1; }));
    EXPECT_EQ(wheel_place & 0xFFFF, 100);
    EXPECT_EQ((wheel_place >> 16) & 0xFFFF, 60);
    SetWindowLongA(form.surface.hWnd(), GWL_WNDPROC, toolkit_proc);
}

// A fixed-size form placed at the screen's centre when it is first shown.
struct Centred : tk::Form {
    Centred() {
        caption = "Screen Centred Form";
        set_border_style(tk::Border::FixedSingle);
        centred_on_screen = true;
        const float tpp = tk::Screen::TwipsPerPixelX();
        Move(0, 0, 300 * tpp, 200 * tpp);
    }
    ~Centred() override {
        if (loaded()) {
            tk::Unload(*this);
        }
    }
};

TEST(CentredForm, StandsInTheMiddleOfThePrimaryMonitor) {
    Display* dpy = server().display();
    Centred form;
    form.Show();
    xh::Geometry g;
    EXPECT_TRUE(serve_until([&] {
        g = xh::geometry(dpy, form.hWnd());
        return g.viewable;
    }));
    EXPECT_EQ(g.x, kLeft + (kWidth - 300) / 2);
    EXPECT_EQ(g.y, kTop + (kHeight - 200) / 2);
}

struct TickForm : tk::Form {
    tk::Timer ticker{*this, 20, true};
    TickForm() { caption = "Screen Msgbox Owner"; }
};

TEST(MsgBox, StandsInTheMiddleOfThePrimaryMonitor) {
    Display* dpy = server().display();
    const std::string title = "Screen Message Box";
    TickForm form;
    tk::Load(form);
    std::optional<xh::Geometry> seen;
    // From a tick while the box is open: note where it stands, then close it.
    form.ticker.Tick = [&] {
        const Window w = xh::find_window(dpy, title);
        if (seen || w == 0 || !xh::geometry(dpy, w).viewable || xh::input_focus(dpy) != w) {
            return;
        }
        seen = xh::geometry(dpy, w);
        xh::key_tap(dpy, "Return");
    };
    EXPECT_EQ(tk::IDOK, tk::MsgBox("Ortada mı?", tk::MB_OK, title));
    tk::Unload(form);
    ASSERT_TRUE(seen.has_value());
    EXPECT_NEAR(seen->x, kLeft + (kWidth - seen->width) / 2, 1);
    EXPECT_NEAR(seen->y, kTop + (kHeight - seen->height) / 2, 1);
}

}  // namespace
