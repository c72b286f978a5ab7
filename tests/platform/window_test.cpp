// Top-level windows and what they draw: the full-screen borderless form with and without a window
// manager, fixed-single forms, sizes from the server, pictures, labels, the application.
#include <signal.h>

#include <optional>

#include "tests/platform/platform_test.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using platform_test::serve_until;
using platform_test::server;
using namespace std::chrono_literals;

struct FullScreen : tk::Form {
    tk::PictureBox surface{*this};
    int resizes = 0;
    int activations = 0;
    FullScreen() {
        caption = "Platform Full Screen";
        set_border_style(tk::Border{});  // none: X.h defines None as a macro
        window_state = tk::WindowState::Maximized;
        show_in_taskbar = false;
        set_scale_mode(tk::ScaleMode::Pixels);
        surface.set_back_color(0x0000FF00);
        surface.set_scale_mode(tk::ScaleMode::Pixels);
    }
    ~FullScreen() override {
        if (loaded()) {
            tk::Unload(*this);
        }
    }
    void Load() override {
        SetHeight(0);
        SetWidth(0);
        Move(0, 0, tk::Screen::Width(), tk::Screen::Height());
    }
    void Resize() override {
        ++resizes;
        surface.Move(0, 0, ScaleWidth(), ScaleHeight());
    }
    void Activate() override {
        ++activations;
        SetWindowPos(hWnd(), HWND_TOPMOST, 0, 0, 0, 0, 0x53);
        surface.SetFocus();
    }
};

class FullScreenForm : public testing::TestWithParam<bool> {};

TEST_P(FullScreenForm, CoversTheScreenStaysOnTopAndTakesTheFocusOnceMapped) {
    server();
    std::optional<xh::WindowManager> wm;
    if (GetParam()) {
        wm.emplace(server());
    }
    Display* dpy = server().display();
    FullScreen form;
    tk::Image icon;
    icon.width = 2;
    icon.height = 1;
    icon.rgb = {0x11, 0x22, 0x33, 0xA0, 0xB0, 0xC0};
    form.icon = tk::Picture::from_image(icon);
    form.Show();
    EXPECT_EQ(1, form.activations);
    const Window w = form.hWnd();
    ASSERT_TRUE(serve_until([&] { return xh::input_focus(dpy) == form.surface.hWnd(); }));
    xh::Geometry g;
    ASSERT_TRUE(serve_until([&] {
        g = xh::geometry(dpy, w);
        return g.viewable && g.width == server().width() && g.height == server().height();
    }));
    EXPECT_EQ(0, g.x);
    EXPECT_EQ(0, g.y);
    EXPECT_EQ(static_cast<float>(server().width()), form.ScaleWidth());
    EXPECT_EQ(static_cast<float>(server().width()), form.surface.ScaleWidth());

    const auto states = xh::atom_list_property(dpy, w, "_NET_WM_STATE");
    EXPECT_TRUE(xh::has(states, "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_TRUE(xh::has(states, "_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(xh::has(states, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(xh::has(states, "_NET_WM_STATE_SKIP_PAGER"));

    // No decorations.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom motif = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
    ASSERT_EQ(Success, XGetWindowProperty(dpy, w, motif, 0, 5, False, AnyPropertyType, &type,
                                          &format, &count, &after, &data));
    ASSERT_EQ(5u, count);
    const auto* hints = reinterpret_cast<const long*>(data);
    EXPECT_TRUE(hints[0] & 2);
    EXPECT_EQ(0, hints[2]);
    XFree(data);

    // The window icon: width, height, then opaque ARGB pixels.
    const Atom net_wm_icon = XInternAtom(dpy, "_NET_WM_ICON", False);
    ASSERT_EQ(Success, XGetWindowProperty(dpy, w, net_wm_icon, 0, 16, False, XA_CARDINAL, &type,
                                          &format, &count, &after, &data));
    ASSERT_EQ(4u, count);
    const auto* cardinals = reinterpret_cast<const unsigned long*>(data);
    EXPECT_EQ(2u, cardinals[0]);
    EXPECT_EQ(1u, cardinals[1]);
    // Xlib hands 32-bit items back in longs, sign-extended.
    EXPECT_EQ(0xFF112233u, cardinals[2] & 0xFFFFFFFFu);
    EXPECT_EQ(0xFFA0B0C0u, cardinals[3] & 0xFFFFFFFFu);
    XFree(data);

    // Topmost again: place, size and focus stay.
    EXPECT_TRUE(SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, 0x53));
    tk::pump(0.1);
    tk::sync();
    EXPECT_EQ(form.surface.hWnd(), xh::input_focus(dpy));
    const xh::Geometry after_topmost = xh::geometry(dpy, w);
    EXPECT_EQ(g.width, after_topmost.width);
    EXPECT_EQ(g.x, after_topmost.x);
    EXPECT_TRUE(xh::has(xh::atom_list_property(dpy, w, "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"));
    EXPECT_EQ(1, form.activations);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, FullScreenForm, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Openbox") : std::string("None");
                         });

struct Plain : tk::Form {
    tk::PictureBox front{*this};
    tk::PictureBox back{*this};
    tk::Label label{*this};
    std::vector<std::pair<float, float>> sizes;  // ScaleWidth, ScaleHeight at each Resize
    explicit Plain(const std::string& title) {
        caption = title;
        set_scale_mode(tk::ScaleMode::Pixels);
        set_back_color(tk::kWhite);
        const float tpp = tk::Screen::TwipsPerPixelX();
        Move(50 * tpp, 40 * tpp, 300 * tpp, 200 * tpp);
    }
    ~Plain() override {
        if (loaded()) {
            tk::Unload(*this);
        }
    }
    void Resize() override { sizes.emplace_back(ScaleWidth(), ScaleHeight()); }
};

TEST(Forms, FixedSingleIsNotResizable) {
    server();
    Display* dpy = server().display();
    Plain form("Platform Fixed Form");
    form.set_border_style(tk::Border::FixedSingle);
    tk::Load(form);
    tk::sync();
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(dpy, form.hWnd(), &hints, &supplied));
    ASSERT_TRUE(hints.flags & PMinSize);
    ASSERT_TRUE(hints.flags & PMaxSize);
    EXPECT_EQ(300, hints.min_width);
    EXPECT_EQ(300, hints.max_width);
    EXPECT_EQ(200, hints.min_height);
    EXPECT_EQ(200, hints.max_height);
}

// WM_NAME of a title: type and bytes exactly as Xlib's own conversion makes them (STRING for
// Latin-1 text, COMPOUND_TEXT for other), read back as the title; _NET_WM_NAME in UTF-8.
struct TitleCase {
    const char* label;
    std::string title;
    bool latin1;
};

void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.label;
}

class FormTitle : public testing::TestWithParam<std::tuple<bool, TitleCase>> {};

TEST_P(FormTitle, ReadsBackAsWrittenInBothProperties) {
    server();
    const auto& [with_wm, c] = GetParam();
    std::optional<xh::WindowManager> wm;
    if (with_wm) {
        wm.emplace(server());
    }
    Display* dpy = server().display();
    Plain form(c.title);
    form.Show();
    const Window w = form.hWnd();
    ASSERT_TRUE(serve_until([&] { return xh::geometry(dpy, w).viewable; }));

    XTextProperty expected{};
    char* text = const_cast<char*>(c.title.c_str());
    ASSERT_EQ(Success, Xutf8TextListToTextProperty(dpy, &text, 1, XStdICCTextStyle, &expected));
    const std::string expected_bytes(reinterpret_cast<const char*>(expected.value),
                                     expected.nitems);
    XFree(expected.value);

    const xh::TextProperty name = xh::text_property(dpy, w, XA_WM_NAME);
    EXPECT_EQ(c.latin1 ? XA_STRING : XInternAtom(dpy, "COMPOUND_TEXT", False), name.type);
    EXPECT_EQ(expected.encoding, name.type);
    EXPECT_EQ(expected_bytes, name.bytes);
    XTextProperty read{reinterpret_cast<unsigned char*>(const_cast<char*>(name.bytes.data())),
                       name.type, 8, name.bytes.size()};
    char** list = nullptr;
    int count = 0;
    ASSERT_EQ(Success, Xutf8TextPropertyToTextList(dpy, &read, &list, &count));
    ASSERT_EQ(1, count);
    EXPECT_EQ(c.title, list[0]);
    XFreeStringList(list);

    const xh::TextProperty net_name =
        xh::text_property(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False));
    EXPECT_EQ(XInternAtom(dpy, "UTF8_STRING", False), net_name.type);
    EXPECT_EQ(c.title, net_name.bytes);
    EXPECT_EQ(w, FindWindowA(nullptr, c.title.c_str()));
}

INSTANTIATE_TEST_SUITE_P(
    Titles, FormTitle,
    testing::Combine(
        testing::Values(false, true),
        testing::Values(TitleCase{"Ascii", "Platform Title Form", true},
                        TitleCase{"Latin1", "Platform \u00d6nizleme \u00c7 \u00ff", true},
                        TitleCase{"Turkish", "Platform Yard\u0131m \u00c7\u0131k\u0131\u015f",
                                  false})),
    [](const testing::TestParamInfo<std::tuple<bool, TitleCase>>& info) {
        return std::string(std::get<1>(info.param).label) +
               (std::get<0>(info.param) ? "UnderOpenbox" : "");
    });

TEST(Forms, SizeChangesByCodeAndByTheServerRaiseResize) {
    server();
    Display* dpy = server().display();
    Plain form("Platform Resized Form");
    form.Show();
    ASSERT_EQ(1u, form.sizes.size());  // the first showing
    EXPECT_EQ(std::make_pair(300.0f, 200.0f), form.sizes.back());

    const float tpp = tk::Screen::TwipsPerPixelX();
    form.SetWidth(320 * tpp);
    ASSERT_EQ(2u, form.sizes.size());  // at once, from code
    EXPECT_EQ(std::make_pair(320.0f, 200.0f), form.sizes.back());
    form.SetWidth(320 * tpp);
    EXPECT_EQ(2u, form.sizes.size());  // no change, no event

    // Zero is a legal size; the window keeps a pixel.
    form.SetHeight(0);
    EXPECT_EQ(std::make_pair(320.0f, 0.0f), form.sizes.back());
    EXPECT_EQ(0.0f, form.Height());
    form.SetHeight(200 * tpp);
    const size_t by_code = form.sizes.size();

    // Our own changes coming back from the server raise nothing more.
    ASSERT_TRUE(serve_until([&] {
        const xh::Geometry g = xh::geometry(dpy, form.hWnd());
        return g.width == 320 && g.height == 200;
    }));
    tk::pump(0.1);
    EXPECT_EQ(by_code, form.sizes.size());
    XResizeWindow(dpy, form.hWnd(), 260, 180);
    XFlush(dpy);
    ASSERT_TRUE(serve_until([&] { return form.sizes.back() == std::make_pair(260.0f, 180.0f); }));
    EXPECT_FLOAT_EQ(260 * tpp, form.Width());
    EXPECT_FLOAT_EQ(180 * tpp, form.Height());
}

TEST(Forms, ASignalToEndAsksEveryFormToClose) {
    server();
    Plain first("Platform Signal Form One");
    Plain second("Platform Signal Form Two");
    tk::Load(first);
    second.Show();
    raise(SIGTERM);
    ASSERT_TRUE(serve_until([&] { return !first.loaded() && !second.loaded(); }));
}

tk::Image pattern(int width, int height) {
    tk::Image image;
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &image.rgb[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = static_cast<std::uint8_t>(x * 5);
            p[1] = static_cast<std::uint8_t>(y * 5);
            p[2] = 200;
        }
    }
    return image;
}

TEST(PictureBoxes, DrawTheirPictureUnscaledInsideTheBorderCutOffAndFrontToBack) {
    server();
    Display* dpy = server().display();
    Plain form("Platform Picture Form");
    form.front.set_border_style(tk::Border::FixedSingle);
    form.front.set_picture(tk::Picture::from_image(pattern(40, 40)));
    form.front.Move(10, 10, 30, 20);  // the picture does not fit: cut off
    form.back.set_back_color(0x000000FF);
    form.back.Move(0, 0, 100, 100);  // under the front box
    form.Show();
    const Window box = form.front.hWnd();
    ASSERT_TRUE(serve_until([&] { return xh::geometry(dpy, box).viewable; }));
    xh::Shot shot;
    ASSERT_TRUE(serve_until([&] {
        shot = xh::screenshot(dpy, form.hWnd());
        return shot.width == 300 && xh::blue(shot.at(11, 11)) == 200;
    }));
    // Inside the border the picture starts at its own top-left pixel, at its own size.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{5, 3}, std::pair{27, 17}}) {
        const std::uint32_t p = shot.at(11 + x, 11 + y);
        EXPECT_EQ(x * 5, xh::red(p)) << x << "," << y;
        EXPECT_EQ(y * 5, xh::green(p)) << x << "," << y;
    }
    EXPECT_EQ(0u, shot.at(10, 10) & 0xFFFFFF);  // the black border
    EXPECT_EQ(0u, shot.at(39, 29) & 0xFFFFFF);
    EXPECT_EQ(0xFF0000u, shot.at(41, 15) & 0xFFFFFF);  // the red box behind, past the border
    EXPECT_EQ(0xFF0000u, shot.at(5, 5) & 0xFFFFFF);
}

TEST(Labels, DrawUtf8TextAndSizeThemselvesToIt) {
    server();
    Display* dpy = server().display();
    Plain form("Platform Label Form");
    form.front.SetVisible(false);
    form.back.SetVisible(false);
    form.label.caption = "F1 = Yardım - F10 Çıkış";
    form.label.auto_size = true;
    form.label.transparent = true;
    form.label.font_size = 12;
    form.label.left = 20;
    form.label.top = 30;
    form.Show();
    xh::Shot shot;
    auto dark = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t p = shot.at(x, y);
                n += xh::red(p) < 100 && xh::green(p) < 100 && xh::blue(p) < 100 ? 1 : 0;
            }
        }
        return n;
    };
    ASSERT_TRUE(serve_until([&] {
        shot = xh::screenshot(dpy, form.hWnd());
        return shot.width == 300 && dark(0, 0, 300, 200) > 50;
    }));
    EXPECT_GT(form.label.width, 100.0f);
    EXPECT_LT(form.label.width, 280.0f);
    EXPECT_GT(form.label.height, 10.0f);
    const int right = 20 + static_cast<int>(form.label.width);
    const int bottom = 30 + static_cast<int>(form.label.height);
    EXPECT_EQ(dark(0, 0, 300, 200), dark(20, 30, right + 1, bottom + 1));  // only inside it
}

TEST(App, TaskVisibleFalseTakesLoadedFormsOffTheTaskBar) {
    server();
    Display* dpy = server().display();
    Plain form("Platform Task Form");
    tk::Load(form);
    tk::sync();
    EXPECT_FALSE(xh::has(xh::atom_list_property(dpy, form.hWnd(), "_NET_WM_STATE"),
                         "_NET_WM_STATE_SKIP_TASKBAR"));
    tk::App::SetTaskVisible(false);
    tk::sync();
    const auto states = xh::atom_list_property(dpy, form.hWnd(), "_NET_WM_STATE");
    EXPECT_TRUE(xh::has(states, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(xh::has(states, "_NET_WM_STATE_SKIP_PAGER"));
    tk::App::SetTaskVisible(true);
}

TEST(App, RunFillsTheArgumentTextAndEndsWhenNoFormIsLoaded) {
    server();
    char program[] = "/usr/local/bin/orvanta";
    char a1[] = "/p";
    char a2[] = "655";
    char* argv[] = {program, a1, a2, nullptr};
    static bool ran = false;
    EXPECT_EQ(0, tk::run(3, argv, [] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_EQ("/p 655", tk::Command());
}

// A program that shows nothing needs no display.
TEST(AppDeathTest, RunWithoutADisplayAndNothingToShowEndsSilentlyWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    char program[] = "orvanta";
    char* argv[] = {program, nullptr};
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":65000", 1);
            std::exit(tk::run(1, argv, [] {}));
        },
        testing::ExitedWithCode(0), "^$");
}

TEST(AppDeathTest, RunWithoutADisplayLoadingAFormSaysSoAndFails) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    char program[] = "orvanta";
    char* argv[] = {program, nullptr};
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":65000", 1);
            std::exit(tk::run(1, argv, [] {
                static tk::Form form;
                tk::Load(form);
            }));
        },
        testing::ExitedWithCode(1), "orvanta: cannot open display");
}

TEST(AppDeathTest, EndLeavesAtOnceWithTheStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            server();
            Plain form("Platform End Form");
            form.Show();
            tk::End(3);
        },
        testing::ExitedWithCode(3), "");
}

}  // namespace
