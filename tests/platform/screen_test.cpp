// The screen on desktops of two monitors whose primary one stands right of the other, or below
// it: its size, screen coordinates from its top-left corner (negative to its left and above it),
// forms, the message box and the pointer placed on it.
#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/platform/platform_test.h"

#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;
using platform_test::serve_until;

// Two monitors in root-window pixels, and places for the pointer in screen coordinates, some of
// them on the other monitor.
struct Desktop {
    std::string name;
    xh::Monitor other;
    xh::Monitor primary;
    std::vector<xh::Point> places;
};
void PrintTo(const Desktop& d, std::ostream* os) {
    *os << d.name;
}

const std::vector<Desktop> kDesktops = {
    {"PrimaryRightOfAnother",
     {0, 0, 800, 600, false},
     {800, 0, 1024, 768, true},
     {{0, 0}, {512, 384}, {1023, 767}, {-10, 20}, {-800, 599}}},
    // Lower and further right than the other: both coordinates start elsewhere than the root's.
    {"PrimaryBelowAnother",
     {0, 0, 800, 600, false},
     {256, 600, 1024, 768, true},
     {{0, 0}, {512, 384}, {1023, 767}, {-256, -600}, {543, -1}, {-100, 300}}},
};

// The toolkit reads the monitors once, as it connects: one desktop per process. ctest runs every
// case in a process of its own; where several run in one, those of a later desktop are skipped.
bool bring_up(const Desktop& d) {
    static std::string up;
    if (up.empty()) {
        xh::XvfbOptions options;
        options.width = std::max(d.other.x + d.other.width, d.primary.x + d.primary.width);
        options.height = std::max(d.other.y + d.other.height, d.primary.y + d.primary.height);
        options.monitors = {d.other, d.primary};
        platform_test::server(options);
        up = d.name;
    }
    return up == d.name;
}

const Desktop& desktop_of(const Desktop& d) {
    return d;
}

template <typename Param>
class OnDesktop : public testing::TestWithParam<Param> {
  protected:
    void SetUp() override {
        if (!bring_up(desktop())) {
            GTEST_SKIP() << "another desktop is up in this process: run this case alone";
        }
    }
    const Desktop& desktop() const { return desktop_of(this->GetParam()); }
    const xh::Monitor& primary() const { return desktop().primary; }
    Display* dpy() const { return platform_test::server().display(); }
};

std::string desktop_name(const testing::TestParamInfo<Desktop>& info) {
    return info.param.name;
}

using Screen = OnDesktop<Desktop>;

TEST_P(Screen, IsThePrimaryMonitor) {
    EXPECT_EQ(tk::Screen::Width(), primary().width * tk::Screen::TwipsPerPixelX());
    EXPECT_EQ(tk::Screen::Height(), primary().height * tk::Screen::TwipsPerPixelY());
}

INSTANTIATE_TEST_SUITE_P(Desktops, Screen, testing::ValuesIn(kDesktops), desktop_name);

struct PointerCase {
    Desktop desktop;
    xh::Point place;  // screen coordinates
};
void PrintTo(const PointerCase& c, std::ostream* os) {
    *os << c.desktop.name << " " << c.place.x << "," << c.place.y;
}
const Desktop& desktop_of(const PointerCase& c) {
    return c.desktop;
}

std::vector<PointerCase> pointer_cases() {
    std::vector<PointerCase> cases;
    for (const Desktop& d : kDesktops) {
        for (const xh::Point& place : d.places) {
            cases.push_back({d, place});
        }
    }
    return cases;
}

using Pointer = OnDesktop<PointerCase>;

TEST_P(Pointer, ScreenCoordinatesStartAtThePrimaryMonitorsCorner) {
    const xh::Point c = GetParam().place;
    ASSERT_TRUE(SetCursorPos(c.x, c.y));
    // GetCursorPos first: its round trip on the toolkit's connection has the warp done before
    // another client looks.
    POINT read{};
    ASSERT_TRUE(GetCursorPos(&read));
    EXPECT_EQ(read.x, c.x);
    EXPECT_EQ(read.y, c.y);
    const xh::Point root = xh::pointer_position(dpy());
    EXPECT_EQ(root.x, primary().x + c.x);
    EXPECT_EQ(root.y, primary().y + c.y);
}

INSTANTIATE_TEST_SUITE_P(Places, Pointer, testing::ValuesIn(pointer_cases()),
                         [](const testing::TestParamInfo<PointerCase>& info) {
                             return info.param.desktop.name + "_" + std::to_string(info.index);
                         });

using PointerMovedByAPerson = OnDesktop<Desktop>;

TEST_P(PointerMovedByAPerson, OnTheOtherMonitorReadsNegative) {
    xh::pointer_move(dpy(), 100, 50);
    POINT read{};
    ASSERT_TRUE(GetCursorPos(&read));
    EXPECT_EQ(read.x, 100 - primary().x);
    EXPECT_EQ(read.y, 50 - primary().y);
}

INSTANTIATE_TEST_SUITE_P(Desktops, PointerMovedByAPerson, testing::ValuesIn(kDesktops),
                         desktop_name);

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

using WithWindowManager = std::tuple<Desktop, bool>;
const Desktop& desktop_of(const WithWindowManager& c) {
    return std::get<0>(c);
}

using FullScreenForm = OnDesktop<WithWindowManager>;

TEST_P(FullScreenForm, CoversThePrimaryMonitorOnly) {
    std::optional<xh::WindowManager> wm;
    if (std::get<1>(GetParam())) {
        wm.emplace(platform_test::server());
    }
    const xh::Monitor& p = primary();
    FullScreen form;
    form.Show();
    xh::Geometry g;
    EXPECT_TRUE(serve_until([&] {
        g = xh::geometry(dpy(), form.hWnd());
        return g.viewable && g.x == p.x && g.y == p.y && g.width == p.width && g.height == p.height;
    })) << g.x
        << "," << g.y << " " << g.width << "x" << g.height;
    EXPECT_EQ(form.ScaleWidth(), p.width);
    EXPECT_EQ(form.ScaleHeight(), p.height);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, FullScreenForm,
                         testing::Combine(testing::ValuesIn(kDesktops),
                                          testing::Values(false, true)),
                         [](const testing::TestParamInfo<WithWindowManager>& info) {
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) ? "_Openbox" : "_None");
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

using Wheel = OnDesktop<Desktop>;

TEST_P(Wheel, CarriesThePointersPlaceInScreenCoordinates) {
    FullScreen form;
    form.Show();
    ASSERT_TRUE(serve_until([&] { return xh::input_focus(dpy()) == form.surface.hWnd(); }));
    toolkit_proc =
        SetWindowLongA(form.surface.hWnd(), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&record_wheel));
    xh::pointer_move(dpy(), primary().x + 100, primary().y + 60);
    xh::button_click(dpy(), 4);
    EXPECT_TRUE(serve_until([&] { return wheel_place != -1; }));
    EXPECT_EQ(wheel_place & 0xFFFF, 100);
    EXPECT_EQ((wheel_place >> 16) & 0xFFFF, 60);
    SetWindowLongA(form.surface.hWnd(), GWL_WNDPROC, toolkit_proc);
}

INSTANTIATE_TEST_SUITE_P(Desktops, Wheel, testing::ValuesIn(kDesktops), desktop_name);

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

using CentredForm = OnDesktop<Desktop>;

TEST_P(CentredForm, StandsInTheMiddleOfThePrimaryMonitor) {
    Centred form;
    form.Show();
    xh::Geometry g;
    EXPECT_TRUE(serve_until([&] {
        g = xh::geometry(dpy(), form.hWnd());
        return g.viewable;
    }));
    EXPECT_EQ(g.x, primary().x + (primary().width - 300) / 2);
    EXPECT_EQ(g.y, primary().y + (primary().height - 200) / 2);
}

INSTANTIATE_TEST_SUITE_P(Desktops, CentredForm, testing::ValuesIn(kDesktops), desktop_name);

struct TickForm : tk::Form {
    tk::Timer ticker{*this, 20, true};
    TickForm() { caption = "Screen Msgbox Owner"; }
};

using MsgBox = OnDesktop<Desktop>;

TEST_P(MsgBox, StandsInTheMiddleOfThePrimaryMonitor) {
    const std::string title = "Screen Message Box";
    TickForm form;
    tk::Load(form);
    std::optional<xh::Geometry> seen;
    // From a tick while the box is open: note where it stands, then close it.
    form.ticker.Tick = [&] {
        const Window w = xh::find_window(dpy(), title);
        if (seen || w == 0 || !xh::geometry(dpy(), w).viewable || xh::input_focus(dpy()) != w) {
            return;
        }
        seen = xh::geometry(dpy(), w);
        xh::key_tap(dpy(), "Return");
    };
    EXPECT_EQ(tk::IDOK, tk::MsgBox("Ortada mı?", tk::MB_OK, title));
    tk::Unload(form);
    ASSERT_TRUE(seen.has_value());
    EXPECT_NEAR(seen->x, primary().x + (primary().width - seen->width) / 2, 1);
    EXPECT_NEAR(seen->y, primary().y + (primary().height - seen->height) / 2, 1);
}

INSTANTIATE_TEST_SUITE_P(Desktops, MsgBox, testing::ValuesIn(kDesktops), desktop_name);

}  // namespace
