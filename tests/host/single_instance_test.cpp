// A second copy started with "/S" while a first copy has any of its windows loaded shows nothing
// and ends with status 0.
#include "tests/host/host_test.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace host_test;

// Counts the top-level windows bearing the caption, shown or hidden.
int caption_windows(Display* dpy) {
    // The title must equal the caption exactly, and hidden windows count too, so a hidden preview
    // form is included in the total.
    int n = 0;
    for (Window w : xh::top_level_windows(dpy)) {
        n += xh::window_title(dpy, w) == kCaption ? 1 : 0;
    }
    return n;
}

void expect_second_saver_ends_silently(const xh::Xvfb& server, const TempDir& dir) {
    Display* dpy = server.display();
    // The first copy must already own exactly one caption window; the count after the second run
    // must still be one, so the second copy left no window behind, not even a hidden one.
    ASSERT_EQ(caption_windows(dpy), 1);
    const Observation o = observe(server, {"/S"}, dir, xh::kEventually);
    ASSERT_TRUE(o.status.has_value()) << "the second copy is still running";
    EXPECT_EQ(*o.status, 0);
    // The streamed message is only built when the check fails, so front() is read only when the
    // list is not empty.
    EXPECT_TRUE(o.shown.empty()) << "the second copy showed " << o.shown.front();
    EXPECT_EQ(caption_windows(dpy), 1);
}

TEST(SingleInstance, SettingsWindowOfAFirstCopyKeepsTheViewerClosed) {
    xh::Xvfb server;
    TempDir dir;
    xh::Process first(server, {ORVANTA_BINARY, "/C"}, private_env(dir));
    const Window w = xh::wait_for_window(server.display(), kCaption, xh::kEventually);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(xh::wait_until([&] { return xh::geometry(server.display(), w).viewable; },
                               xh::kEventually));
    expect_second_saver_ends_silently(server, dir);
    EXPECT_TRUE(first.running());
}

TEST(SingleInstance, HiddenPreviewFormOfAFirstCopyKeepsTheViewerClosed) {
    xh::Xvfb server;
    TempDir dir;
    Display* dpy = server.display();
    // The host window's id is passed to "/p" in decimal, as std::to_string gives it.
    const Window host = make_window(dpy, 100, 100, 152, 112);
    xh::Process first(server, {ORVANTA_BINARY, "/p", std::to_string(host)}, private_env(dir));
    // One child in the host shows that the first copy has loaded its preview panel.
    ASSERT_TRUE(
        xh::wait_until([&] { return xh::children(dpy, host).size() == 1; }, xh::kEventually))
        << "the panel never came into the host";
    const Window form = xh::find_window(dpy, kCaption);
    ASSERT_NE(form, 0u);
    // The form exists but is unmapped; it still counts towards the single caption window.
    EXPECT_FALSE(xh::geometry(dpy, form).mapped) << "the preview form is shown";
    expect_second_saver_ends_silently(server, dir);
    EXPECT_TRUE(first.running());
}

TEST(SingleInstance, ViewerOfAFirstCopyKeepsASecondViewerClosed) {
    xh::Xvfb server;
    TempDir dir;
    xh::Process first(server, {ORVANTA_BINARY, "/S"}, private_env(dir));
    const Window w = xh::wait_for_window(server.display(), kCaption, xh::kEventually);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(xh::wait_until([&] { return xh::geometry(server.display(), w).viewable; },
                               xh::kEventually));
    expect_second_saver_ends_silently(server, dir);
    EXPECT_TRUE(first.running());
}

// Another program's window holds a child window that bears the caption. A child window is no
// top-level window, so "/S" shows the viewer, with or without a window manager.
class ForeignChildWithTheCaption : public ::testing::TestWithParam<bool> {};

TEST_P(ForeignChildWithTheCaption, DoesNotKeepTheViewerClosed) {
    xh::Xvfb server;
    std::optional<xh::WindowManager> wm;
    // The true case runs with a window manager, which reparents top-level windows into frames.
    if (GetParam()) {
        wm.emplace(server);
    }
    TempDir dir;
    Display* dpy = server.display();
    const Window other = make_window(dpy, 40, 40, 300, 200);
    XStoreName(dpy, other, "Another Program");
    const Window child = XCreateSimpleWindow(dpy, other, 10, 10, 120, 60, 0, 0, 0xFFFFFF);
    XStoreName(dpy, child, kCaption);
    XMapWindow(dpy, child);
    // XSync makes sure the named and mapped child exists on the server before the program starts
    // looking for caption windows.
    XSync(dpy, False);

    xh::Process program(server, {ORVANTA_BINARY, "/S"}, private_env(dir));
    bool shown = false;
    xh::wait_until(
        [&] {
            for (Window w : xh::top_level_windows(dpy)) {
                // The foreign child is skipped, so only a caption window other than it counts as
                // the viewer.
                if (w != child && xh::window_title(dpy, w) == kCaption &&
                    xh::geometry(dpy, w).viewable) {
                    shown = true;
                }
            }
            // Ending the wait when the program exits means a copy that ends silently fails at once
            // instead of after the full timeout.
            return shown || !program.running();
        },
        xh::kEventually);
    EXPECT_TRUE(shown) << "the viewer did not show";
    // A still-running program shows that the viewer stayed up rather than closing right after it
    // appeared.
    EXPECT_TRUE(program.running());
}

INSTANTIATE_TEST_SUITE_P(WindowManager, ForeignChildWithTheCaption, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Openbox") : std::string("None");
                         });

}  // namespace
