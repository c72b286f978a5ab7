// Where no text can be drawn: Xft cannot be loaded (a libXft.so.2 without Xft's functions, or a
// file that is no library, first on LD_LIBRARY_PATH), or it loads but no font opens (a fontconfig
// whose one font folder is empty, as on a system without fonts). The modes whose windows are their
// text (every message box, the password dialog, the preview panel) say so in one line, with the
// reason and the box's own text or the window's name, and end with status 1; the settings window
// and the viewer, which need no words, still show.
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
#include <tuple>
#include <vector>

namespace {

using namespace host_test;

enum class Cause { xft_without_functions, xft_not_a_library, no_fonts };

void PrintTo(Cause cause, std::ostream* os) {
    switch (cause) {
        case Cause::xft_without_functions:
            *os << "a libXft.so.2 without Xft's functions";
            break;
        case Cause::xft_not_a_library:
            *os << "a libXft.so.2 that is not a library";
            break;
        case Cause::no_fonts:
            *os << "no fonts";
            break;
    }
}

// A server with another client's window on it, and a copy of the program that can draw no text
// for that cause, what it prints kept.
struct WithoutText {
    explicit WithoutText(Cause why, bool glx = true)
        : cause(why), server(xh::XvfbOptions{.glx = glx}) {
        if (cause == Cause::xft_not_a_library) {
            stub_folder = dir.file("lib");
            std::filesystem::create_directory(stub_folder);
            std::ofstream(stub_folder + "/libXft.so.2") << "not a shared library\n";
        }
        if (cause == Cause::no_fonts) {
            config_file = xh::write_empty_fontconfig(dir.path());
        }
    }
    // Whether the test's fontconfig really finds no font.
    ::testing::AssertionResult ready() const {
        if (cause == Cause::no_fonts && xh::fonts_listed(config_file) != 0) {
            return ::testing::AssertionFailure() << "the fontconfig of the test finds fonts";
        }
        return ::testing::AssertionSuccess();
    }
    // "HOST" among args stands for host.
    void start(std::vector<std::string> args) {
        std::replace(args.begin(), args.end(), std::string("HOST"), std::to_string(host));
        args.insert(args.begin(), ORVANTA_BINARY);
        std::map<std::string, std::string> env = private_env(dir);
        env["DISPLAY"] = server.name();
        if (cause == Cause::no_fonts) {
            env["FONTCONFIG_FILE"] = config_file;
        } else {
            const char* inherited = std::getenv("LD_LIBRARY_PATH");
            env["LD_LIBRARY_PATH"] =
                stub_folder + (inherited ? std::string(":") + inherited : std::string());
        }
        const int fd = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        program.emplace(args, env, std::vector<std::string>{}, fd);
        ::close(fd);
    }
    std::string output() const {
        std::ifstream in(output_path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The reason the line gives: the loader's own words, or that no font opens.
    std::string reason() const {
        switch (cause) {
            case Cause::xft_without_functions:
                return "libXft.so.2 lacks XftFontOpen";
            case Cause::xft_not_a_library:
                return stub_folder + "/libXft.so.2";
            case Cause::no_fonts:
                return "no font can be opened";
        }
        return {};
    }

    Cause cause;
    xh::Xvfb server;
    Window host = make_window(server.display(), 10, 10, 152, 112);  // another client's window
    TempDir dir;
    std::string stub_folder = XFT_STUB_DIR;
    std::string config_file;
    std::string output_path = dir.file("output");
    std::optional<xh::Process> program;
};

const auto kCauses =
    ::testing::Values(Cause::xft_without_functions, Cause::xft_not_a_library, Cause::no_fonts);

struct TextCase {
    std::vector<std::string> args;
    bool glx;
    std::string shown;  // what the line names: the box's own text, or the window
};
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.args) << (c.glx ? "" : ", no GLX");
}

class ModeThatShowsText : public ::testing::TestWithParam<std::tuple<Cause, TextCase>> {};

// Before, the password dialog ended with status 0 as if cancelled, the error boxes ended unseen
// (without fonts also unsaid), the preview panel was put up blank without fonts, and without Xft
// each missing function took a line. Later the line gave only the loader's reason: a box's text
// was shown nowhere.
TEST_P(ModeThatShowsText, SaysSoInOneLineAndEndsWithStatusOne) {
    const auto& [cause, mode] = GetParam();
    WithoutText run(cause, mode.glx);
    ASSERT_TRUE(run.ready());
    Display* dpy = run.server.display();
    const std::set<Window> before = viewable_top_levels(dpy);
    run.start(mode.args);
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
    EXPECT_NE(output.find(run.reason()), std::string::npos) << output;
    EXPECT_NE(output.find(mode.shown), std::string::npos) << output;
    EXPECT_TRUE(shown.empty()) << "a window was shown";
    EXPECT_EQ(viewable_top_levels(dpy), before) << "a window is left shown";
    EXPECT_FALSE(panel) << "a panel was put up";
    EXPECT_TRUE(xh::children(dpy, run.host).empty()) << "a panel is left up";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModeThatShowsText,
    ::testing::Combine(
        kCauses,
        ::testing::Values(
            TextCase{{"/A", "HOST"}, true, "Orvanta Ekran Koruyucusu - Parola"},
            TextCase{{"/P", "HOST"}, true, "the preview panel"},
            TextCase{{"/P", "2147483648"}, true, "Taşma hatası: pencere numarası geçersiz."},
            TextCase{{"/S"}, false, "Fatal Error: Could not retrieve pixel format!"})));

class SettingsWithoutText : public ::testing::TestWithParam<Cause> {};

// The settings window shows only the key-help picture: it needs no text and says nothing.
TEST_P(SettingsWithoutText, StillShows) {
    WithoutText run(GetParam());
    ASSERT_TRUE(run.ready());
    run.start({"/C"});
    Display* dpy = run.server.display();
    const Window window = xh::wait_for_window(dpy, kCaption, xh::kEventually);
    ASSERT_NE(window, 0u) << "no settings window; " << run.output();
    EXPECT_TRUE(
        xh::wait_until([&] { return xh::geometry(dpy, window).viewable; }, xh::kEventually));
    EXPECT_TRUE(run.program->running());
    EXPECT_EQ(run.output(), "");
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsWithoutText, kCauses);

// The viewer's only words are its key help; without fonts it still shows and tours the panorama.
TEST(ViewerWithoutFonts, StillShowsThePanorama) {
    WithoutText run(Cause::no_fonts);
    ASSERT_TRUE(run.ready());
    run.start({"/S"});
    Display* dpy = run.server.display();
    EXPECT_TRUE(viewer_run::panorama_on_screen(dpy)) << run.output();
    EXPECT_TRUE(viewer_run::tour_moves(dpy));
    EXPECT_TRUE(run.program->running());
    EXPECT_EQ(run.output().find("no text can be drawn"), std::string::npos) << run.output();
}

}  // namespace
