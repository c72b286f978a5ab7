// The message box: found by its title, text and icon drawn, closed by a key, timers ticking; its
// text on stderr where no font opens.
#include "tests/platform/platform_test.h"
#include "tests/harness/no_fonts.h"
#include "tests/services/support.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

namespace {

using platform_test::server;

struct TickForm : tk::Form {
    tk::Timer ticker{*this, 20, true};
    TickForm() { caption = "Platform Msgbox Owner"; }
};

struct Seen {
    Window window = 0;
    xh::Geometry geometry;
    xh::Shot shot;
    int ticks_while_open = 0;
    bool pressed = false;
};

int count_pixels(const xh::Shot& shot, bool (*match)(std::uint32_t)) {
    int n = 0;
    for (std::uint32_t p : shot.pixels) {
        n += match(p) ? 1 : 0;
    }
    return n;
}

bool dark(std::uint32_t p) {
    return xh::red(p) < 90 && xh::green(p) < 90 && xh::blue(p) < 90;
}
bool red(std::uint32_t p) {
    return xh::red(p) > 150 && xh::green(p) < 60 && xh::blue(p) < 60;
}

// Opens a box and, from a timer tick while it is open, presses the key once the box shows its
// text and holds the focus.
Seen run_box(const std::string& text, int style, const std::string& title, const char* key) {
    Display* dpy = server().display();
    TickForm form;
    tk::Load(form);
    Seen seen;
    bool open = false;
    form.ticker.Tick = [&] {
        if (!open || seen.pressed) {
            return;
        }
        ++seen.ticks_while_open;
        const Window w = xh::find_window(dpy, title);
        if (w == 0 || !xh::geometry(dpy, w).viewable) {
            return;
        }
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(dpy, &focus, &revert);
        xh::Shot shot = xh::screenshot(dpy, w);
        if (focus != w || count_pixels(shot, dark) < 30 || seen.ticks_while_open < 10) {
            return;
        }
        seen.window = w;
        seen.geometry = xh::geometry(dpy, w);
        seen.shot = std::move(shot);
        if (std::string(key) == "click") {
            // The OK button sits centred at the bottom.
            xh::pointer_move(dpy, seen.geometry.x + seen.geometry.width / 2,
                             seen.geometry.y + seen.geometry.height - 28);
            xh::button_click(dpy, 1);
        } else {
            xh::key_tap(dpy, key);
        }
        seen.pressed = true;
    };
    open = true;
    EXPECT_EQ(tk::IDOK, tk::MsgBox(text, style, title));
    open = false;
    tk::Unload(form);
    return seen;
}

class MsgBoxKeys : public testing::TestWithParam<const char*> {};

TEST_P(MsgBoxKeys, IsFoundByTitleDrawsItsTextAndClosesWhileTimersTick) {
    server();
    const std::string title = std::string("Hata Oluştu - Kutu ") + GetParam();
    const Seen seen =
        run_box("Çalışırken bir hata oluştu: ğüşıöç İĞÜŞÖÇ", tk::MB_OK, title, GetParam());
    ASSERT_TRUE(seen.pressed);
    EXPECT_GE(seen.ticks_while_open, 10);
    EXPECT_GT(count_pixels(seen.shot, dark), 30);
    EXPECT_EQ(0, count_pixels(seen.shot, red));
    // Centred on the screen.
    EXPECT_NEAR((server().width() - seen.geometry.width) / 2, seen.geometry.x, 1);
    EXPECT_NEAR((server().height() - seen.geometry.height) / 2, seen.geometry.y, 1);
    // Closed: the window is gone.
    EXPECT_TRUE(xh::wait_until([&] { return xh::find_window(server().display(), title) == 0; },
                               xh::kEventually));
}

INSTANTIATE_TEST_SUITE_P(Keys, MsgBoxKeys, testing::Values("Return", "space", "Escape", "click"));

TEST(MsgBox, ErrorStyleShowsTheRedIconAndWrapsLongText) {
    server();
    std::string text;
    for (int i = 0; i < 40; ++i) {
        text += "sözcük ";
    }
    const Seen seen = run_box(text, tk::MB_ICONERROR, "Fatal Error In Orvanta", "Return");
    ASSERT_TRUE(seen.pressed);
    EXPECT_GT(count_pixels(seen.shot, red), 200);
    // Long text is wrapped into several lines rather than one very wide window.
    EXPECT_LT(seen.geometry.width, 600);
    EXPECT_GT(seen.geometry.height, 100);
}

class MsgBoxSignals : public testing::TestWithParam<int> {};

// A signal to end while the box is open closes the box as if it were dismissed; the forms are
// asked to close only after the box has returned, so the code after the box runs first.
TEST_P(MsgBoxSignals, CloseTheBoxFirstThenTheForms) {
    Display* dpy = server().display();
    const std::string title = "Platform Msgbox Signal " + std::to_string(GetParam());
    TickForm form;
    tk::Load(form);
    bool raised = false;
    form.ticker.Tick = [&] {
        const Window w = xh::find_window(dpy, title);
        if (!raised && w != 0 && xh::geometry(dpy, w).viewable) {
            raised = true;
            raise(GetParam());
        }
    };
    EXPECT_EQ(tk::IDOK, tk::MsgBox("Bir sinyal kutuyu kapatır.", tk::MB_OK, title));
    EXPECT_TRUE(raised) << "the box closed before the signal";
    EXPECT_TRUE(form.loaded()) << "the form was closed while the box was open";
    EXPECT_TRUE(platform_test::serve_until([&] { return !form.loaded(); }))
        << "the form never heard of the signal";
    EXPECT_TRUE(xh::wait_until([&] { return xh::find_window(dpy, title) == 0; }, xh::kEventually));
}

INSTANTIATE_TEST_SUITE_P(Signals, MsgBoxSignals, testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM  ? "Terminate"
                                                : info.param == SIGHUP ? "HangUp"
                                                                       : "Interrupt");
                         });

// Before, a box without a font returned at once, unseen and unsaid, and its program went on.
TEST(MsgBoxWithoutFonts, ItsTextIsOneLineOnStderrAndTheProgramEndsWithStatusOne) {
    Display* dpy = server().display();
    const xh::TempDir dir("msgbox-fonts");
    const std::string config = xh::write_empty_fontconfig(dir.path());
    ASSERT_EQ(xh::fonts_listed(config), 0) << "the fontconfig of the test finds fonts";
    const std::string title = "Platform Msgbox Without Fonts";
    const std::string output_path = dir / "output";
    const int fd = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    xh::Process program({BOX_PROGRAM, "Birinci satır.\nİkinci satır.\r\nÜçüncü.", title},
                        {{"DISPLAY", server().name()}, {"FONTCONFIG_FILE", config}}, {}, fd);
    ::close(fd);
    bool shown = false;
    xh::wait_until(
        [&] {
            shown = shown || xh::find_window(dpy, title) != 0;
            return !program.running();
        },
        xh::kEventually);
    const std::optional<int> status = program.wait_exit(std::chrono::milliseconds(0));
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 1);
    EXPECT_FALSE(shown) << "a box window was made";
    EXPECT_EQ(
        services_test::read_file(output_path),
        "orvanta: no text can be drawn (no font can be opened): Birinci satır. İkinci satır.  "
        "Üçüncü.\n");
}

}  // namespace
