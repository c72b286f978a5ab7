// The built program under a private Xvfb with each switch: the right mode, or a silent end.
#include "tests/host/host_test.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace host_test;

struct SilentCase {
    std::vector<std::string> args;
};
void PrintTo(const SilentCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.args);
}

class UnknownSwitch : public ::testing::TestWithParam<SilentCase> {};

// Anything but the four switches: no window, not even a hidden one, and status 0.
TEST_P(UnknownSwitch, EndsSilentlyWithStatusZero) {
    xh::Xvfb server;
    TempDir dir;
    const Observation o = observe(server, GetParam().args, dir);
    ASSERT_TRUE(o.status.has_value()) << "still running";
    EXPECT_EQ(*o.status, 0);
    EXPECT_FALSE(o.caption_window);
    EXPECT_TRUE(o.shown.empty()) << o.shown.front();
}

INSTANTIATE_TEST_SUITE_P(Table, UnknownSwitch,
                         ::testing::Values(SilentCase{{"x"}}, SilentCase{{"-s"}},
                                           SilentCase{{"/x"}}, SilentCase{{"/"}}, SilentCase{{"s"}},
                                           SilentCase{{"-S", "655"}}, SilentCase{{"ps"}}));

// A run of the built program where no X display can be opened: its status and what it printed.
struct DisplaylessRun {
    int status = -1;
    std::string output;
};

DisplaylessRun run_without_display(const std::vector<std::string>& args, const TempDir& dir) {
    const std::string output_path = dir.file("output");
    std::vector<std::string> argv{ORVANTA_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    DisplaylessRun run;
    const int output = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (output < 0) {
        ADD_FAILURE() << "cannot make " << output_path;
        return run;
    }
    xh::Process program(argv, private_env(dir), {"DISPLAY"}, output);
    close(output);
    // The program ends by itself at once in every case; one still running fails with status -1.
    run.status = program.wait_exit(xh::kEventually).value_or(-1);
    std::ifstream in(output_path);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}

// Where no display can be opened: a switch that does nothing needs none and ends silently with
// status 0; the modes that show something say there is no display and end with status 1.
struct DisplaylessCase {
    std::vector<std::string> args;
    int status = 0;
    std::string output;
};
void PrintTo(const DisplaylessCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.args);
}

class WithoutADisplay : public ::testing::TestWithParam<DisplaylessCase> {};

TEST_P(WithoutADisplay, OnlyTheModesThatShowSomethingNeedOne) {
    TempDir dir;
    const DisplaylessRun run = run_without_display(GetParam().args, dir);
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(run.output, GetParam().output);
}

constexpr const char* kNoDisplay = "orvanta: cannot open display\n";

INSTANTIATE_TEST_SUITE_P(
    Table, WithoutADisplay,
    ::testing::Values(DisplaylessCase{{"/X"}, 0, ""}, DisplaylessCase{{"x"}, 0, ""},
                      DisplaylessCase{{"-s"}, 0, ""}, DisplaylessCase{{"/"}, 0, ""},
                      DisplaylessCase{{}, 1, kNoDisplay}, DisplaylessCase{{"/S"}, 1, kNoDisplay},
                      DisplaylessCase{{"/C"}, 1, kNoDisplay},
                      DisplaylessCase{{"/P", "655"}, 1, kNoDisplay},
                      DisplaylessCase{{"/A", "655"}, 1, kNoDisplay},
                      DisplaylessCase{{"/P", "2147483648"}, 1, kNoDisplay}));

class SaverSwitch : public ::testing::TestWithParam<SilentCase> {};

// The viewer shows: the caption on a window covering the whole screen.
TEST_P(SaverSwitch, ShowsTheViewer) {
    xh::Xvfb server;
    TempDir dir;
    std::vector<std::string> argv{ORVANTA_BINARY};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    xh::Process program(server, argv, private_env(dir));
    Display* dpy = server.display();
    const Window viewer = xh::wait_for_window(dpy, kCaption, xh::kEventually);
    ASSERT_NE(viewer, 0u) << "no viewer window";
    ASSERT_TRUE(xh::wait_until(
        [&] {
            const xh::Geometry g = xh::geometry(dpy, viewer);
            return g.viewable && g.x == 0 && g.y == 0 && g.width == server.width() &&
                   g.height == server.height();
        },
        xh::kEventually))
        << "the window does not cover the screen";
    EXPECT_TRUE(program.running());
}

INSTANTIATE_TEST_SUITE_P(Table, SaverSwitch,
                         ::testing::Values(SilentCase{{}}, SilentCase{{"/s"}},
                                           SilentCase{{"/S any text"}},
                                           SilentCase{{"/S", "any", "text"}}));

// The number the system passes behind "/C" plays no part: the settings window shows.
TEST(SettingsSwitch, WithColonAndNumberShowsTheSettingsWindow) {
    xh::Xvfb server;
    TempDir dir;
    xh::Process program(server, {ORVANTA_BINARY, "/c:1234"}, private_env(dir));
    Display* dpy = server.display();
    const Window w = xh::wait_for_window(dpy, kCaption, xh::kEventually);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(xh::wait_until([&] { return xh::geometry(dpy, w).viewable; }, xh::kEventually));
    const xh::Geometry g = xh::geometry(dpy, w);
    EXPECT_EQ(g.width, 650);
    EXPECT_EQ(g.height, 241);
}

// "/p 655": preview mode with a number that names no window. The hidden form exists for one
// watchdog interval, nothing is seen, and the program ends with status 0.
TEST(PreviewSwitch, WithANumberNamingNoWindowLoadsTheHiddenFormForOneTick) {
    xh::Xvfb server;
    TempDir dir;
    XWindowAttributes ignored{};
    ASSERT_EQ(XGetWindowAttributes(server.display(), 655, &ignored), 0) << "655 names a window";
    const Observation o = observe(server, {"/p 655"}, dir);
    ASSERT_TRUE(o.status.has_value());
    EXPECT_EQ(*o.status, 0);
    EXPECT_TRUE(o.caption_window) << "the hidden preview form never existed";
    EXPECT_FALSE(o.caption_window_viewable);
    EXPECT_TRUE(o.shown.empty()) << o.shown.front();
    EXPECT_GE(o.elapsed, 400ms);
}

struct OverflowCase {
    std::vector<std::string> args;
};
void PrintTo(const OverflowCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.args);
}

class HandleOverflow : public ::testing::TestWithParam<OverflowCase> {};

// A handle beyond 32 bits: an error box with the application's title; Enter closes it, then the
// program ends with a non-zero status, having loaded no form and called no provider.
TEST_P(HandleOverflow, ShowsTheErrorBoxAndEndsWithNonZeroStatus) {
    xh::Xvfb server;
    TempDir dir;
    Display* dpy = server.display();
    std::vector<std::string> argv{ORVANTA_BINARY};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    const std::set<Window> before = viewable_top_levels(dpy);
    xh::Process program(server, argv, private_env(dir));

    const Window box = xh::wait_for_window(dpy, kTitle, xh::kEventually);
    ASSERT_NE(box, 0u) << "no error box";
    ASSERT_TRUE(xh::wait_until([&] { return xh::geometry(dpy, box).viewable; }, xh::kEventually));
    EXPECT_EQ(xh::find_window(dpy, kCaption), 0u) << "a form was loaded";
    std::set<Window> now = viewable_top_levels(dpy);
    for (Window w : before) {
        now.erase(w);
    }
    EXPECT_EQ(now, std::set<Window>{box}) << "something besides the box is shown";

    ASSERT_TRUE(xh::wait_until([&] { return xh::input_focus(dpy) == box; }, xh::kEventually))
        << "the box has no focus";
    xh::key_tap(dpy, "Return");
    const std::optional<int> status = program.wait_exit(xh::kEventually);
    ASSERT_TRUE(status.has_value()) << "Enter did not close the box";
    EXPECT_NE(*status, 0);
    EXPECT_LT(*status, 128) << "ended by a signal";
    EXPECT_EQ(xh::find_window(dpy, kCaption), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("password")));
}

INSTANTIATE_TEST_SUITE_P(Table, HandleOverflow,
                         ::testing::Values(OverflowCase{{"/p 2147483648"}},
                                           OverflowCase{{"/P", "-2147483649"}},
                                           OverflowCase{{"/a 1e400"}},
                                           OverflowCase{{"/p &H123456789"}},
                                           OverflowCase{{"/a", "&O40000000000"}}));

}  // namespace
