// The viewer started as a person starts it, and the ways it ends: the built program on private X
// servers of several sizes, with and without a window manager, and in-process death tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/viewer_core/viewer_fixture.h"

#include <X11/Xatom.h>

namespace {

using namespace std::chrono_literals;

// The exact title the tests match to find the viewer window; the no-GLX test also uses it to show
// that the viewer window is never mapped.
constexpr const char* kCaption = "Orvanta Ekran Koruyucusu";

// One table row: the Xvfb screen size, which is also the geometry the window must reach, and
// whether openbox runs on that server.
struct ScreenCase {
    int width;
    int height;
    bool window_manager;
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << (c.window_manager ? " under openbox" : " without WM");
}

class SaverMode : public ::testing::TestWithParam<ScreenCase> {};

// The pointer's invisibility is checked in-process by its display count: Xvfb's screenshots never
// show a pointer, so they cannot tell.
TEST_P(SaverMode, CoversTheScreenOnTopAndEndsWithStatusZeroOnAClose) {
    const ScreenCase p = GetParam();
    xh::XvfbOptions options;
    options.width = p.width;
    options.height = p.height;
    xh::Xvfb server(options);
    // Stays empty for the bare rows; it is declared after server, so it is destroyed before the
    // server it talks to.
    std::unique_ptr<xh::WindowManager> wm;
    if (p.window_manager) {
        wm = std::make_unique<xh::WindowManager>(server);
    }
    // Given to the viewer as XDG_RUNTIME_DIR, so the check for a leftover quorvid entry after the
    // close looks in a folder only this run used.
    const xh::TempDir dir("vcore-e2e");
    xh::Process program(server, {ORVANTA_BINARY, "/S"}, {{"XDG_RUNTIME_DIR", dir.path()}});
    Display* dpy = server.display();

    const Window w = xh::wait_for_window(dpy, kCaption, xh::kEventually);
    ASSERT_NE(w, 0u) << "no window titled " << kCaption;
    EXPECT_EQ(xh::window_title(dpy, w), kCaption);
    // Polled, because under openbox the window can be mapped first and moved or resized later; it
    // passes only on an exact match, e.g. 0,0 and 800x600 for the 800x600 rows.
    const bool placed = xh::wait_until(
        [&] {
            const xh::Geometry g = xh::geometry(dpy, w);
            return g.viewable && g.x == 0 && g.y == 0 && g.width == p.width && g.height == p.height;
        },
        xh::kEventually);
    const xh::Geometry g = xh::geometry(dpy, w);
    EXPECT_TRUE(placed) << "at " << g.x << "," << g.y << " size " << g.width << "x" << g.height
                        << (g.viewable ? "" : " not viewable");

    // Checked in every row: without a window manager nothing else sets these atoms, so they show
    // what the viewer wrote itself.
    const auto state = xh::atom_list_property(dpy, w, "_NET_WM_STATE");
    EXPECT_TRUE(xh::has(state, "_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(xh::has(state, "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_TRUE(xh::has(state, "_NET_WM_STATE_SKIP_TASKBAR"));
    if (p.window_manager) {
        // Openbox keeps its stacking list: the viewer is the topmost client.
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // EWMH lists the stacking order from bottom to top, so the last of the up to 1024 windows
        // read is the topmost client.
        if (XGetWindowProperty(dpy, DefaultRootWindow(dpy),
                               XInternAtom(dpy, "_NET_CLIENT_LIST_STACKING", False), 0, 1024, False,
                               XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data != nullptr) {
            ASSERT_GT(count, 0u);
            EXPECT_EQ(reinterpret_cast<unsigned long*>(data)[count - 1], w);
            XFree(data);
        } else {
            ADD_FAILURE() << "openbox published no stacking list";
        }
    }

    // A frame is on screen: the middle of the window is not one flat colour.
    const bool drawn = xh::wait_until(
        [&] {
            // Samples a grid from (10,10), every 41 columns and 37 rows, and stops at the first
            // pixel unlike the one at (10,10); on 800x600 that is 20 columns by 16 rows, 320
            // samples.
            const xh::Shot shot = xh::screenshot(dpy);
            const std::uint32_t first = shot.at(10, 10);
            for (int y = 10; y < p.height; y += 37) {
                for (int x = 10; x < p.width; x += 41) {
                    if (shot.at(x, y) != first) {
                        return true;
                    }
                }
            }
            return false;
        },
        xh::kEventually);
    EXPECT_TRUE(drawn);
    // Checked before the close, so a viewer that drew and then died fails here, not as a wrong
    // exit status.
    ASSERT_TRUE(program.running()) << "the viewer ended by itself";

    // The close goes through the window, not a signal; status 0 and no quorvid entry in dir show
    // that the ordinary end ran.
    xh::send_close_request(dpy, w);
    const auto status = program.wait_exit(xh::kEventually);
    ASSERT_TRUE(status.has_value()) << "still running after the close request";
    EXPECT_EQ(*status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "quorvid"));
}

INSTANTIATE_TEST_SUITE_P(Screens, SaverMode,
                         ::testing::Values(ScreenCase{1024, 768, false},
                                           ScreenCase{1280, 1024, false},
                                           ScreenCase{800, 600, false}, ScreenCase{1024, 768, true},
                                           ScreenCase{1280, 1024, true},
                                           ScreenCase{800, 600, true}),
                         [](const auto& info) {
                             // GoogleTest names allow only letters, digits and underscores, so the
                             // rows become names like 1024x768_openbox and 800x600_bare.
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height) +
                                    (info.param.window_manager ? "_openbox" : "_bare");
                         });

// A server without GLX: the viewer cannot get OpenGL and must show one error box, then end with a
// non-zero status once OK is pressed.
TEST(SaverModeWithoutGlx, OneFatalErrorBoxThenANonZeroEnd) {
    xh::XvfbOptions options;
    options.glx = false;
    xh::Xvfb server(options);
    const xh::TempDir dir("vcore-e2e");
    xh::Process program(server, {ORVANTA_BINARY, "/S"}, {{"XDG_RUNTIME_DIR", dir.path()}});
    Display* dpy = server.display();

    const Window box = xh::wait_for_window(dpy, "Fatal Error In Orvanta Panorama", xh::kEventually);
    ASSERT_NE(box, 0u) << "no fatal-error box";
    ASSERT_TRUE(xh::wait_until([&] { return xh::geometry(dpy, box).viewable; }, xh::kEventually));
    // The viewer window is loaded at most, never shown.
    const Window viewer = xh::find_window(dpy, kCaption);
    if (viewer != 0) {
        EXPECT_FALSE(xh::geometry(dpy, viewer).viewable);
    }
    // The box carries the error icon: some strongly red pixels inside it, once it is drawn.
    const auto red_pixels = [&] {
        const xh::Shot shot = xh::screenshot(dpy, box);
        // Only the box's own area is shot; a pixel counts when red is above 180 and green and blue
        // are below 80, and more than 20 such pixels must be found.
        return std::count_if(shot.pixels.begin(), shot.pixels.end(), [](std::uint32_t p) {
            return xh::red(p) > 180 && xh::green(p) < 80 && xh::blue(p) < 80;
        });
    };
    EXPECT_TRUE(xh::wait_until([&] { return red_pixels() > 20; }, xh::kEventually));
    // OK by the keyboard once the box has the focus.
    const bool focused = xh::wait_until(
        [&] {
            // The focus can be on the box itself or on a direct child of it, so one parent level
            // is checked.
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(dpy, &focus, &revert);
            return focus == box || xh::parent(dpy, focus) == box;
        },
        xh::kEventually);
    EXPECT_TRUE(focused);
    // Return presses OK in the focused box; any non-zero status then passes, since the exact code
    // is not fixed.
    xh::key_tap(dpy, "Return");
    const auto status = program.wait_exit(xh::kEventually);
    ASSERT_TRUE(status.has_value()) << "still running after OK: a second box?";
    EXPECT_NE(*status, 0);
}

TEST(ViewerEndDeathTest, ACloseRequestEndsTheProgramWithStatusZero) {
    // The threadsafe style runs the child by re-executing the test binary, so the viewer starts
    // fresh there; the empty pattern accepts any stderr, and if the pump ends without an exit, the
    // statement returns and the test fails.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Form1& form = vc::start_viewer(vc::Start::Show);
            xh::send_close_request(vc::server().display(), form.hWnd());
            tk::pump(xh::kEventuallySeconds);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
