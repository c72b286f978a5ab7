// Without Xft: the modes whose windows are their text (every message box, the password dialog,
// the preview panel) say so once, with the box's own text or the window's name, and end with
// status 1; the settings window, a picture only, still shows.
#include "tests/host/host_test.h"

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

// What stands first on LD_LIBRARY_PATH under Xft's name.
enum class Stub { without_xft_functions, not_a_library };

void PrintTo(Stub stub, std::ostream* os) {
    *os << (stub == Stub::without_xft_functions ? "a library without Xft's functions"
                                                : "a file that is not a library");
}

// A copy of the program that finds that libXft.so.2 first, its output kept.
struct WithoutXft : KeptRun {
    explicit WithoutXft(Stub stub, bool glx = true)
        : KeptRun(xh::XvfbOptions{.glx = glx}), stub_folder(XFT_STUB_DIR) {
        if (stub == Stub::not_a_library) {
            stub_folder = dir.file("lib");
            std::filesystem::create_directory(stub_folder);
            std::ofstream(stub_folder + "/libXft.so.2") << "not a shared library\n";
        }
    }
    void start(std::vector<std::string> args) {
        const char* inherited = std::getenv("LD_LIBRARY_PATH");
        KeptRun::start(
            std::move(args),
            {{"LD_LIBRARY_PATH", stub_folder + (inherited ? std::string(":") + inherited : "")}});
    }

    std::string stub_folder;
};

struct TextCase {
    Stub stub;
    std::vector<std::string> args;
    bool glx;
    std::string shown;  // what the line names: the box's own text, or the window
};
void PrintTo(const TextCase& c, std::ostream* os) {
    PrintTo(c.stub, os);
    *os << ", " << ::testing::PrintToString(c.args) << (c.glx ? "" : ", no GLX");
}

class ModeThatShowsText : public ::testing::TestWithParam<TextCase> {};

// Before, the password dialog ended with status 0 as if cancelled, the error box ended without
// being seen, the preview panel showed no words, and each missing function took a line. Later the
// line gave only the loader's reason: a box's text was shown nowhere.
TEST_P(ModeThatShowsText, SaysOnceThatNoTextCanBeDrawnAndEndsWithStatusOne) {
    WithoutXft run(GetParam().stub, GetParam().glx);
    const std::set<Window> before = viewable_top_levels(run.server.display());
    run.start(GetParam().args);
    const std::optional<int> status = run.program->wait_exit(xh::kEventually);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 1);
    const std::string output = run.output();
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    EXPECT_TRUE(output.starts_with("orvanta: no text can be drawn")) << output;
    EXPECT_NE(output.find(GetParam().shown), std::string::npos) << output;
    // The loader's own reason goes with it.
    const std::string reason = GetParam().stub == Stub::without_xft_functions
                                   ? "libXft.so.2 lacks XftFontOpen"
                                   : run.stub_folder + "/libXft.so.2";
    EXPECT_NE(output.find(reason), std::string::npos) << output;
    EXPECT_EQ(viewable_top_levels(run.server.display()), before) << "a window is left shown";
    EXPECT_TRUE(xh::children(run.server.display(), run.host).empty()) << "a panel was put up";
}

constexpr const char* kDialog = "Orvanta Ekran Koruyucusu - Parola";
constexpr const char* kPanel = "the preview panel";
constexpr const char* kOverflow = "Taşma hatası: pencere numarası geçersiz.";
constexpr const char* kNoPixelFormat = "Fatal Error: Could not retrieve pixel format!";

INSTANTIATE_TEST_SUITE_P(
    Table, ModeThatShowsText,
    ::testing::Values(TextCase{Stub::without_xft_functions, {"/A", "HOST"}, true, kDialog},
                      TextCase{Stub::without_xft_functions, {"/P", "HOST"}, true, kPanel},
                      TextCase{Stub::without_xft_functions, {"/P", "2147483648"}, true, kOverflow},
                      TextCase{Stub::without_xft_functions, {"/S"}, false, kNoPixelFormat},
                      TextCase{Stub::not_a_library, {"/A", "HOST"}, true, kDialog},
                      TextCase{Stub::not_a_library, {"/P", "HOST"}, true, kPanel},
                      TextCase{Stub::not_a_library, {"/P", "2147483648"}, true, kOverflow},
                      TextCase{Stub::not_a_library, {"/S"}, false, kNoPixelFormat}));

class SettingsWithoutXft : public ::testing::TestWithParam<Stub> {};

// The settings window shows only the key-help picture: it needs no Xft and says nothing.
TEST_P(SettingsWithoutXft, StillShows) {
    WithoutXft run(GetParam());
    run.start({"/C"});
    Display* dpy = run.server.display();
    const Window window = xh::wait_for_window(dpy, kCaption, xh::kEventually);
    ASSERT_NE(window, 0u) << "no settings window; " << run.output();
    EXPECT_TRUE(
        xh::wait_until([&] { return xh::geometry(dpy, window).viewable; }, xh::kEventually));
    EXPECT_TRUE(run.program->running());
    EXPECT_EQ(run.output(), "");
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsWithoutXft,
                         ::testing::Values(Stub::without_xft_functions, Stub::not_a_library));

}  // namespace
