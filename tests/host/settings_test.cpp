// "/C": the settings window, a fixed-size window whose whole content is the key-help picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "assets/assets.h"
#include "platform/picture.h"
// Xlib last: its macros would break the toolkit's names.
#include "tests/host/host_test.h"

#include <X11/Xatom.h>

namespace {

using namespace host_test;

struct Settings {
    xh::Xvfb server;
    TempDir dir;
    std::optional<xh::Process> program;
    Window window = 0;

    Settings() {
        program.emplace(server, std::vector<std::string>{ORVANTA_BINARY, "/C"}, private_env(dir));
        window = xh::wait_for_window(server.display(), kCaption, xh::kEventually);
        if (window != 0) {
            xh::wait_until([&] { return xh::geometry(server.display(), window).viewable; },
                           xh::kEventually);
        }
    }
};

std::uint32_t rgb(const tk::Image& image, int x, int y) {
    const auto* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
    return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

bool close_to(std::uint32_t a, std::uint32_t b, int tolerance) {
    return std::abs(xh::red(a) - xh::red(b)) <= tolerance &&
           std::abs(xh::green(a) - xh::green(b)) <= tolerance &&
           std::abs(xh::blue(a) - xh::blue(b)) <= tolerance;
}

TEST(SettingsWindow, HasTheCaptionAFixedClientAreaAndSitsInTheMiddle) {
    Settings s;
    ASSERT_NE(s.window, 0u);
    Display* dpy = s.server.display();
    const xh::Geometry g = xh::geometry(dpy, s.window);
    ASSERT_TRUE(g.viewable);
    EXPECT_EQ(g.width, 650);
    EXPECT_EQ(g.height, 241);
    // Without a window manager the window lands where the program put it.
    EXPECT_NEAR(g.x, (s.server.width() - 650) / 2.0, 1.0);
    EXPECT_NEAR(g.y, (s.server.height() - 241) / 2.0, 1.0);

    XSizeHints hints{};
    long supplied = 0;
    ASSERT_NE(XGetWMNormalHints(dpy, s.window, &hints, &supplied), 0);
    ASSERT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize)) << "resizable";
    EXPECT_EQ(hints.min_width, 650);
    EXPECT_EQ(hints.max_width, 650);
    EXPECT_EQ(hints.min_height, 241);
    EXPECT_EQ(hints.max_height, 241);

    // It has a task-bar entry.
    for (const std::string& state : xh::atom_list_property(dpy, s.window, "_NET_WM_STATE")) {
        EXPECT_NE(state, "_NET_WM_STATE_SKIP_TASKBAR");
    }
}

TEST(SettingsWindow, CarriesTheCommonIcon) {
    Settings s;
    ASSERT_NE(s.window, 0u);
    Display* dpy = s.server.display();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(dpy, s.window, XInternAtom(dpy, "_NET_WM_ICON", False), 0, 2,
                                 False, XA_CARDINAL, &type, &format, &count, &after, &data),
              Success);
    ASSERT_EQ(count, 2u) << "no icon";
    const auto* size = reinterpret_cast<const unsigned long*>(data);
    EXPECT_EQ(size[0], 48u);
    EXPECT_EQ(size[1], 48u);
    XFree(data);
}

// The box's inside, 647 x 239 at (1, 1), shows the picture's top-left corner unscaled; a
// one-pixel line frames it; the column right of the box is the window's white.
TEST(SettingsWindow, ShowsTheKeyHelpPictureInsideAOnePixelBorder) {
    Settings s;
    ASSERT_NE(s.window, 0u);
    Display* dpy = s.server.display();
    const std::optional<tk::Image> picture = tk::decode_jpeg(assets::key_help());
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->width, 650);
    ASSERT_EQ(picture->height, 286);

    const xh::Geometry g = xh::geometry(dpy, s.window);
    xh::Shot shot;
    int mismatches = 0;
    // Painting follows the mapping; wait until the picture is there.
    const bool drawn = xh::wait_until(
        [&] {
            const xh::Shot screen = xh::screenshot(dpy);
            shot.width = 650;
            shot.height = 241;
            shot.pixels.assign(650 * 241, 0);
            for (int y = 0; y < 241; ++y) {
                for (int x = 0; x < 650; ++x) {
                    shot.pixels[static_cast<size_t>(y) * 650 + x] = screen.at(g.x + x, g.y + y);
                }
            }
            mismatches = 0;
            for (int y = 0; y < 239; ++y) {
                for (int x = 0; x < 647; ++x) {
                    mismatches += close_to(shot.at(x + 1, y + 1), rgb(*picture, x, y), 2) ? 0 : 1;
                }
            }
            return mismatches == 0;
        },
        xh::kEventually);
    if (!drawn) {
        // Kept in the working folder (the build tree under ctest): the temporary one goes.
        xh::save_png(shot, "settings_window.png");
    }
    ASSERT_TRUE(drawn) << mismatches
                       << " pixels differ from the picture (as seen: settings_window.png)";

    // The frame: one colour all round, different from the white around it.
    const std::uint32_t line = shot.at(0, 0);
    for (int x = 0; x < 649; ++x) {
        ASSERT_EQ(shot.at(x, 0), line) << x;
        ASSERT_EQ(shot.at(x, 240), line) << x;
    }
    for (int y = 0; y < 241; ++y) {
        ASSERT_EQ(shot.at(0, y), line) << y;
        ASSERT_EQ(shot.at(648, y), line) << y;
        ASSERT_EQ(shot.at(649, y), 0xFFFFFFu) << "the window's white strip, row " << y;
    }
    EXPECT_NE(line, 0xFFFFFFu);
}

TEST(SettingsWindow, ClosingItEndsTheProgram) {
    Settings s;
    ASSERT_NE(s.window, 0u);
    xh::send_close_request(s.server.display(), s.window);
    const std::optional<int> status = s.program->wait_exit(xh::kEventually);
    ASSERT_TRUE(status.has_value()) << "still running after the close request";
    EXPECT_EQ(*status, 0);
}

// Under a window manager the client area stays 650 x 241 and the manager is told it is fixed.
TEST(SettingsWindow, UnderAWindowManagerKeepsItsClientArea) {
    xh::Xvfb server;
    xh::WindowManager wm(server);
    TempDir dir;
    xh::Process program(server, {ORVANTA_BINARY, "/C"}, private_env(dir));
    Display* dpy = server.display();
    const Window w = xh::wait_for_window(dpy, kCaption, xh::kEventually);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(xh::wait_until([&] { return xh::geometry(dpy, w).viewable; }, xh::kEventually));
    const xh::Geometry g = xh::geometry(dpy, w);
    EXPECT_EQ(g.width, 650);
    EXPECT_EQ(g.height, 241);
    EXPECT_NE(xh::parent(dpy, w), DefaultRootWindow(dpy)) << "not framed by the manager";
    xh::send_close_request(dpy, w);
    const std::optional<int> status = program.wait_exit(xh::kEventually);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
}

}  // namespace
