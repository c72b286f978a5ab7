// Xft loads, but no font opens (a system without fonts): the modes whose windows are their text
// (every message box, the password dialog, the preview panel) say so in one line, with the box's
// own text or the window's name, and end with status 1; the settings window and the viewer, which
// need no words, still show.
#include "tests/host/host_test.h"
#include "tests/harness/no_fonts.h"
#include "tests/viewer_core/viewer_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace host_test;

// A fontconfig whose one font folder is empty (its cache in the test's folder too) and a copy of
// the program under it, its output kept.
struct WithoutFonts : KeptRun {
    explicit WithoutFonts(bool glx = true) : KeptRun(xh::XvfbOptions{.glx = glx}) {}
    void start(std::vector<std::string> args) {
        KeptRun::start(std::move(args), {{"FONTCONFIG_FILE", config_file}});
    }

    std::string config_file = xh::write_empty_fontconfig(dir.path());
};

struct TextCase {
    std::vector<std::string> args;
    bool glx;
    std::string shown;  // what the line names: the box's own text, or the window
};
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.args) << (c.glx ? "" : ", no GLX");
}

class ModeThatShowsTextWithoutFonts : public ::testing::TestWithParam<TextCase> {};

// Before, the password dialog ended with status 0 as if cancelled, the error boxes ended with
// status 1 unseen and unsaid, and the preview panel was put up blank.
TEST_P(ModeThatShowsTextWithoutFonts, SaysSoInOneLineAndEndsWithStatusOne) {
    WithoutFonts run(GetParam().glx);
    ASSERT_EQ(xh::fonts_listed(run.config_file), 0) << "the fontconfig of the test finds fonts";
    Display* dpy = run.server.display();
    const std::set<Window> before = viewable_top_levels(dpy);
    run.start(GetParam().args);
    std::set<Window> shown;
    bool panel = false;
    xh::wait_until(
        [&] {
            for (Window w : viewable_top_levels(dpy)) {
                if (!before.contains(w)) {
                    shown.insert(w);
                }
            }
            panel = panel || !xh::children(dpy, run.host).empty();
            return !run.program->running();
        },
        xh::kEventually);
    const std::optional<int> status = run.program->wait_exit(std::chrono::milliseconds(0));
    ASSERT_TRUE(status.has_value()) << "still running; " << run.output();
    EXPECT_EQ(*status, 1);
    const std::string output = run.output();
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    EXPECT_TRUE(output.starts_with("orvanta: no text can be drawn")) << output;
    EXPECT_NE(output.find("no font"), std::string::npos) << output;
    EXPECT_NE(output.find(GetParam().shown), std::string::npos) << output;
    EXPECT_TRUE(shown.empty()) << "a window was shown";
    EXPECT_FALSE(panel) << "a panel was put up";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModeThatShowsTextWithoutFonts,
    ::testing::Values(TextCase{{"/A", "HOST"}, true, "Orvanta Ekran Koruyucusu - Parola"},
                      TextCase{{"/P", "HOST"}, true, "the preview panel"},
                      TextCase{
                          {"/P", "2147483648"}, true, "Taşma hatası: pencere numarası geçersiz."},
                      TextCase{{"/S"}, false, "Fatal Error: Could not retrieve pixel format!"}));

// The settings window shows only the key-help picture: it needs no font and says nothing.
TEST(SettingsWithoutFonts, StillShows) {
    WithoutFonts run;
    ASSERT_EQ(xh::fonts_listed(run.config_file), 0) << "the fontconfig of the test finds fonts";
    run.start({"/C"});
    Display* dpy = run.server.display();
    const Window window = xh::wait_for_window(dpy, kCaption, xh::kEventually);
    ASSERT_NE(window, 0u) << "no settings window; " << run.output();
    EXPECT_TRUE(
        xh::wait_until([&] { return xh::geometry(dpy, window).viewable; }, xh::kEventually));
    EXPECT_TRUE(run.program->running());
    EXPECT_EQ(run.output(), "");
}

// The viewer's only words are its key help; without them it still shows and tours the panorama.
TEST(ViewerWithoutFonts, StillShowsThePanorama) {
    WithoutFonts run;
    ASSERT_EQ(xh::fonts_listed(run.config_file), 0) << "the fontconfig of the test finds fonts";
    run.start({"/S"});
    Display* dpy = run.server.display();
    EXPECT_TRUE(viewer_run::panorama_on_screen(dpy)) << run.output();
    EXPECT_TRUE(viewer_run::tour_moves(dpy));
    EXPECT_TRUE(run.program->running());
    EXPECT_EQ(run.output().find("no text can be drawn"), std::string::npos) << run.output();
}

}  // namespace
