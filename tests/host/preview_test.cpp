// "/P <window>": the preview panel inside a window of another client, the watchdog that ends the
// program once that window goes or the panel is asked to close.
#include "tests/host/host_test.h"

#include <cmath>
#include <optional>
#include <string>

namespace {

using namespace host_test;

constexpr int kHostX = 200;
constexpr int kHostY = 150;

// The watchdog ends the program at most 400 ms after the host went or the panel was asked to
// close; that it is the first tick after is checked in-process, and the figure is measured in
// bench/. Seen from here, the end also takes in the program's wait for a processor on a busy
// machine and the system's reclaiming of a sanitizer build: seconds, not ticks. A program
// without the watchdog, or one that ends only on some later event, never ends here.
constexpr Ms kWithinATickOnABusyMachine = 400ms + 2600ms;

// The program started with "/p <host>" and the panel found inside the host window.
struct Preview {
    explicit Preview(xh::XvfbOptions options = {}, int width = 152, int height = 112)
        : server(options) {
        Display* dpy = server.display();
        host = make_window(dpy, kHostX, kHostY, width, height);
        started = xh::Clock::now();
        program.emplace(server,
                        std::vector<std::string>{ORVANTA_BINARY, "/p", std::to_string(host)},
                        private_env(dir));
        xh::wait_until([&] { return xh::children(dpy, host).size() == 1; }, xh::kEventually);
        const auto inside = xh::children(dpy, host);
        panel = inside.size() == 1 ? inside.front() : 0;
    }

    xh::Xvfb server;
    TempDir dir;
    Window host = 0;
    Window panel = 0;
    xh::Clock::time_point started;
    std::optional<xh::Process> program;
};

bool is_white(std::uint32_t p) {
    return xh::red(p) > 200 && xh::green(p) > 200 && xh::blue(p) > 200;
}
bool is_red(std::uint32_t p) {
    return xh::red(p) > 200 && xh::green(p) < 60 && xh::blue(p) < 60;
}
bool is_black(std::uint32_t p) {
    return xh::red(p) < 8 && xh::green(p) < 8 && xh::blue(p) < 8;
}

// The host's area as the screen shows it.
xh::Shot host_shot(Display* dpy, int width, int height) {
    const xh::Shot screen = xh::screenshot(dpy);
    xh::Shot shot;
    shot.width = width;
    shot.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            shot.pixels.push_back(screen.at(kHostX + x, kHostY + y));
        }
    }
    return shot;
}

// The leftmost column in rows [top, bottom) whose pixel passes the test, or -1.
int leftmost(const xh::Shot& shot, int top, int bottom, bool (*test)(std::uint32_t)) {
    for (int x = 0; x < shot.width; ++x) {
        for (int y = top; y < bottom; ++y) {
            if (test(shot.at(x, y))) {
                return x;
            }
        }
    }
    return -1;
}

TEST(Preview, PanelBecomesTheHostsChildAtItsOriginWithItsClientSize) {
    Preview p;
    ASSERT_NE(p.panel, 0u) << "the panel never came into the host";
    const auto place = placement(p.server.display(), p.panel);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->x, 0);
    EXPECT_EQ(place->y, 0);
    EXPECT_EQ(place->width, 152);
    EXPECT_EQ(place->height, 112);
    EXPECT_TRUE(place->viewable);
    // The form itself stays hidden.
    const Window form = xh::find_window(p.server.display(), kCaption);
    ASSERT_NE(form, 0u);
    EXPECT_FALSE(xh::geometry(p.server.display(), form).mapped);
    EXPECT_TRUE(p.program->running());
}

// Black, the white title lines and version, the red line, each at its stored place.
TEST(Preview, ShowsTheTextsAtTheirPlacesOnBlack) {
    Preview p;
    ASSERT_NE(p.panel, 0u);
    Display* dpy = p.server.display();
    xh::Shot shot;
    const bool drawn = xh::wait_until(
        [&] {
            shot = host_shot(dpy, 152, 112);
            return leftmost(shot, 88, 112, is_red) >= 0 && leftmost(shot, 64, 80, is_white) >= 0;
        },
        xh::kEventually);
    if (!drawn) {
        // Kept in the working folder (the build tree under ctest): the temporary one goes.
        xh::save_png(shot, "preview.png");
    }
    ASSERT_TRUE(drawn) << "the texts never showed (as seen: preview.png)";

    // Element 0 "Orvanta" at (32, 0) and element 1 at (32, 16), 14.25 pt: the first line's
    // letters begin above row 16, the second's below row 20.
    const int title0 = leftmost(shot, 0, 16, is_white);
    const int title1 = leftmost(shot, 21, 40, is_white);
    EXPECT_GE(title0, 32);
    EXPECT_LE(title0, 36);
    EXPECT_GE(title1, 32);
    EXPECT_LE(title1, 36);
    // "Ekran Koruyucu" at (32, 48) and "( Ver.1.0.0.3 )" at (40, 64), 9.75 pt.
    const int words = leftmost(shot, 50, 63, is_white);
    const int version = leftmost(shot, 66, 79, is_white);
    EXPECT_GE(words, 32);
    EXPECT_LE(words, 35);
    EXPECT_GE(version, 40);
    EXPECT_LE(version, 43);
    // The red line at (16, 88), bold.
    const int red = leftmost(shot, 88, 112, is_red);
    EXPECT_GE(red, 16);
    EXPECT_LE(red, 20);

    // Nothing else: black left of the texts, right of the longest one, and no red above row 88
    // or white below it.
    for (int y = 0; y < 112; ++y) {
        for (int x = 0; x < 152; ++x) {
            const std::uint32_t px = shot.at(x, y);
            const bool left_margin = x < (y < 88 ? 32 : 16);
            if (left_margin || x >= 135) {
                ASSERT_TRUE(is_black(px)) << x << "," << y << " " << std::hex << px;
            }
            if (y < 88) {
                ASSERT_FALSE(is_red(px)) << x << "," << y;
            } else {
                ASSERT_FALSE(is_white(px)) << x << "," << y;
            }
        }
    }
}

TEST(Preview, HostResizedLaterLeavesThePanelAtItsFirstSize) {
    Preview p;
    ASSERT_NE(p.panel, 0u);
    Display* dpy = p.server.display();
    XResizeWindow(dpy, p.host, 300, 200);
    XSync(dpy, False);
    ASSERT_TRUE(xh::wait_until(
        [&] {
            const auto h = placement(dpy, p.host);
            return h && h->width == 300 && h->height == 200;
        },
        xh::kEventually));
    // Let a watchdog tick pass after the change: the program is still there and the panel too.
    const auto resized = xh::Clock::now();
    xh::wait_until([&] { return xh::Clock::now() - resized > 500ms || !p.program->running(); }, 2s);
    EXPECT_TRUE(p.program->running());
    const auto place = placement(dpy, p.panel);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->width, 152);
    EXPECT_EQ(place->height, 112);
}

TEST(Preview, HostDestroyedEndsTheProgramWithinOneTick) {
    Preview p;
    ASSERT_NE(p.panel, 0u);
    Display* dpy = p.server.display();
    ASSERT_TRUE(p.program->running());
    XDestroyWindow(dpy, p.host);
    XSync(dpy, False);
    const auto gone = xh::Clock::now();
    const std::optional<int> status = p.program->wait_exit(xh::kEventually);
    const auto took = std::chrono::duration_cast<Ms>(xh::Clock::now() - gone);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 0);
    EXPECT_LE(took, kWithinATickOnABusyMachine) << took.count() << " ms";
}

// A close request to the panel: it goes home into the hidden form at once, survives there, and
// the next tick ends the program.
TEST(Preview, CloseRequestSendsThePanelHomeAndTheNextTickEnds) {
    Preview p;
    ASSERT_NE(p.panel, 0u);
    Display* dpy = p.server.display();
    const Window form = xh::find_window(dpy, kCaption);
    ASSERT_NE(form, 0u);
    // The panel's moves and its end reach this connection as events, in the order they
    // happened, however late a busy machine lets the test read them.
    XSelectInput(dpy, p.panel, StructureNotifyMask);
    XSync(dpy, False);
    ASSERT_TRUE(p.program->running());

    xh::send_close_request(dpy, p.panel);
    const auto sent = xh::Clock::now();
    std::vector<XEvent> events;
    xh::wait_until(
        [&] {
            XEvent e;
            while (XCheckWindowEvent(dpy, p.panel, StructureNotifyMask, &e)) {
                if (e.type == ReparentNotify || e.type == DestroyNotify) {
                    events.push_back(e);
                }
            }
            return !events.empty() && events.back().type == DestroyNotify;
        },
        xh::kEventually);
    // Home into the form first; destroyed only with the form, when the program ends.
    ASSERT_EQ(events.size(), 2u) << "the panel was not sent home, or not only once";
    EXPECT_EQ(events[0].type, ReparentNotify);
    EXPECT_EQ(events[0].xreparent.parent, form);
    EXPECT_EQ(events[1].type, DestroyNotify);
    EXPECT_TRUE(xh::children(dpy, p.host).empty());

    const std::optional<int> status = p.program->wait_exit(xh::kEventually);
    const auto took = std::chrono::duration_cast<Ms>(xh::Clock::now() - sent);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 0);
    EXPECT_LE(took, kWithinATickOnABusyMachine) << took.count() << " ms";
    EXPECT_TRUE(placement(dpy, p.host).has_value()) << "the host window went too";
}

struct NoHostCase {
    std::vector<std::string> args;
};
void PrintTo(const NoHostCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.args);
}

class PreviewWithoutHost : public ::testing::TestWithParam<NoHostCase> {};

// No number, or one naming no window: the first watchdog tick after the load ends the program,
// nothing shown, status 0.
TEST_P(PreviewWithoutHost, EndsAfterAboutOneTickHavingShownNothing) {
    xh::Xvfb server;
    TempDir dir;
    const Observation o = observe(server, GetParam().args, dir);
    ASSERT_TRUE(o.status.has_value()) << "still running";
    EXPECT_EQ(*o.status, 0);
    EXPECT_TRUE(o.caption_window) << "the preview form was never loaded";
    EXPECT_FALSE(o.caption_window_viewable);
    EXPECT_TRUE(o.shown.empty()) << o.shown.front();
    EXPECT_GE(o.elapsed, 400ms);
    // The form's window is made as it loads, and the watchdog counts from the load.
    EXPECT_LE(o.elapsed - o.caption_window_at, kWithinATickOnABusyMachine)
        << o.elapsed.count() << " ms after the start, the window seen after "
        << o.caption_window_at.count() << " ms";
}

INSTANTIATE_TEST_SUITE_P(Table, PreviewWithoutHost,
                         ::testing::Values(NoHostCase{{"/p"}}, NoHostCase{{"/P"}},
                                           NoHostCase{{"/p:655"}}, NoHostCase{{"/p", "655"}},
                                           NoHostCase{{"/p", "-5"}}));

struct DpiCase {
    int dpi;
    double width;  // the panel's exact size in pixels for a 152 x 112 host
    double height;
};
void PrintTo(const DpiCase& c, std::ostream* os) {
    *os << c.dpi << " dpi";
}

class PreviewAtDpi : public ::testing::TestWithParam<DpiCase> {};

// The panel measures client size x whole twips per pixel, in twips, which the screen turns back
// with its exact twips per pixel: the same size where that is whole, a little less where not.
TEST_P(PreviewAtDpi, PanelSizeFollowsTheWholeTwipsPerPixel) {
    const DpiCase& c = GetParam();
    xh::XvfbOptions options;
    options.dpi = c.dpi;
    Preview p(options);
    ASSERT_NE(p.panel, 0u);
    const auto place = placement(p.server.display(), p.panel);
    ASSERT_TRUE(place.has_value());
    // Whole pixels: less than one pixel from the exact size.
    EXPECT_LT(std::abs(place->width - c.width), 1.0) << c.dpi << " dpi: " << place->width;
    EXPECT_LT(std::abs(place->height - c.height), 1.0) << c.dpi << " dpi: " << place->height;
}

// 100 dpi: 14.4 twips per pixel, kept as 14: 152 x 14 / 14.4 = 147.8, 112 x 14 / 14.4 = 108.9.
INSTANTIATE_TEST_SUITE_P(Table, PreviewAtDpi,
                         ::testing::Values(DpiCase{96, 152, 112}, DpiCase{120, 152, 112},
                                           DpiCase{144, 152, 112},
                                           DpiCase{100, 152 * 14 / 14.4, 112 * 14 / 14.4}));

}  // namespace
