// The system functions on windows of another client: finding, inspecting, re-parenting, and the
// active-window and focus rules, with and without a window manager.
#include <signal.h>

#include <memory>
#include <optional>

#include "tests/platform/platform_test.h"

#include <X11/Xlib.h>

namespace {

using platform_test::serve_until;
using platform_test::server;
using namespace std::chrono_literals;

// The helper program: TITLE WIDTH HEIGHT MAPPED TAKE_FOCUS.
std::unique_ptr<xh::Process> foreign(const std::string& title, int width, int height, bool mapped,
                                     bool take_focus) {
    // Starts the foreign_window helper on the test server; the arguments are passed in the order
    // its main reads them, with MAPPED and TAKE_FOCUS as "1" or "0".
    return std::make_unique<xh::Process>(
        server(), std::vector<std::string>{FOREIGN_WINDOW, title, std::to_string(width),
                                           std::to_string(height), mapped ? "1" : "0",
                                           take_focus ? "1" : "0"});
}

Window wait_window(const std::string& title) {
    return xh::wait_for_window(server().display(), title, xh::kEventually);
}

// The window manager has framed w and finished taking it on: WM_STATE is set last.
bool managed(Display* dpy, Window w) {
    // Both conditions are needed: a reparented window without WM_STATE is still being taken on.
    // XInternAtom is passed False, so the atom is created if no client has made it yet.
    return xh::parent(dpy, w) != DefaultRootWindow(dpy) &&
           xh::has_property(dpy, w, XInternAtom(dpy, "WM_STATE", False));
}

// The form's own Move is given in twips, hence the multiplication by TwipsPerPixelX; at 15 twips
// per pixel, 300 px becomes 4500. The box's Move uses the form's Pixels scale mode, so it lands at
// 5,6 with a size of 50 x 40 pixels.
struct HostForm : tk::Form {
    tk::PictureBox box{*this};
    explicit HostForm(const std::string& title) {
        caption = title;
        set_scale_mode(tk::ScaleMode::Pixels);
        const float tpp = tk::Screen::TwipsPerPixelX();
        Move(300 * tpp, 200 * tpp, 240 * tpp, 180 * tpp);
        box.Move(5, 6, 50, 40);
    }
    // This unloads only while the form is still loaded, so a test that unloads it itself, or stops
    // at a failed assertion, ends the same way.
    ~HostForm() override {
        if (loaded()) {
            tk::Unload(*this);
        }
    }
};

// The helper never maps this window, so the lookup must reach unmapped windows. With no class
// given, only the exact whole title matches; a prefix, a longer title and the empty title all give
// 0.
TEST(FindWindow, FindsAHiddenWindowOfAnotherProcessByItsWholeTitleOnly) {
    server();
    auto helper = foreign("Foreign Hidden Window", 120, 80, false, false);
    const Window w = wait_window("Foreign Hidden Window");
    ASSERT_NE(0u, w);
    EXPECT_EQ(w, FindWindowA(nullptr, "Foreign Hidden Window"));
    EXPECT_EQ(0u, FindWindowA(nullptr, "Foreign Hidden"));
    EXPECT_EQ(0u, FindWindowA(nullptr, "Foreign Hidden Window 2"));
    EXPECT_EQ(0u, FindWindowA(nullptr, ""));
}

TEST(FindWindow, FindsAClientInsideTheWindowManagersFrame) {
    server();
    xh::WindowManager wm(server());
    auto helper = foreign("Foreign Framed Window", 120, 80, true, false);
    Display* dpy = server().display();
    const Window w = wait_window("Foreign Framed Window");
    // The test waits until the frame is complete, so the client sits under the frame rather than
    // the root when FindWindowA looks for it.
    ASSERT_TRUE(xh::wait_until([&] { return managed(dpy, w); }, xh::kEventually));
    EXPECT_EQ(w, FindWindowA(nullptr, "Foreign Framed Window"));
}

// Another client's top-level window with a child window inside it; only the child bears the
// title looked for.
class ForeignChild : public ::testing::TestWithParam<bool> {};

// The parameter chooses whether a window manager runs. Both windows are mapped and synced before
// the lookup: the top-level window is found by its title, while its child is not, even though it
// is mapped and titled.
TEST_P(ForeignChild, AChildWindowOfAnotherClientIsNeverFound) {
    server();
    std::optional<xh::WindowManager> wm;
    if (GetParam()) {
        wm.emplace(server());
    }
    Display* dpy = server().display();
    const Window top = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 20, 20, 200, 150, 0, 0, 0);
    XStoreName(dpy, top, "Foreign Parent Window");
    const Window child = XCreateSimpleWindow(dpy, top, 10, 10, 80, 60, 0, 0, 0xFFFFFF);
    XStoreName(dpy, child, "Foreign Child Window");
    XMapWindow(dpy, child);
    XMapWindow(dpy, top);
    XSync(dpy, False);
    if (GetParam()) {
        ASSERT_TRUE(xh::wait_until([&] { return managed(dpy, top); }, xh::kEventually))
            << "the window manager did not take the window on";
    }
    EXPECT_EQ(top, FindWindowA(nullptr, "Foreign Parent Window"));
    EXPECT_EQ(0u, FindWindowA(nullptr, "Foreign Child Window"));
    // Destroying the top-level window also destroys its child; the sync makes that reach the
    // server before the next test uses it.
    XDestroyWindow(dpy, top);
    XSync(dpy, False);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, ForeignChild, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Openbox") : std::string("None");
                         });

// SIGUSR1 makes the helper destroy its window while the process lives on. The client rect of a
// live 130 x 90 window is 0,0,130,90; once the window is gone, GetClientRect fails and leaves the
// caller's rect as it was, SetParent returns 0, and IsWindow(0) is false.
TEST(IsWindow, IsZeroRightAfterTheOtherProcessDestroysItsWindow) {
    server();
    auto helper = foreign("Foreign Doomed Window", 130, 90, true, false);
    Display* dpy = server().display();
    const Window w = wait_window("Foreign Doomed Window");
    EXPECT_TRUE(IsWindow(w));
    RECT rect;
    ASSERT_TRUE(GetClientRect(w, &rect));
    EXPECT_EQ(0, rect.left);
    EXPECT_EQ(0, rect.top);
    EXPECT_EQ(130, rect.right);
    EXPECT_EQ(90, rect.bottom);

    kill(helper->pid(), SIGUSR1);
    // This polls the server directly, without serving the toolkit's loop, so IsWindow is checked
    // as soon as the window has gone.
    ASSERT_TRUE(xh::wait_until([&] { return xh::find_window(dpy, "Foreign Doomed Window") == 0; },
                               xh::kEventually));
    EXPECT_FALSE(IsWindow(w));
    RECT untouched{1, 2, 3, 4};
    EXPECT_FALSE(GetClientRect(w, &untouched));
    EXPECT_EQ(1, untouched.left);
    EXPECT_EQ(4, untouched.bottom);
    EXPECT_EQ(0u, SetParent(w, 0));
    EXPECT_FALSE(IsWindow(0));
}

TEST(SetParent, MovesOurChildIntoAnotherProcessWindowAndBack) {
    server();
    auto helper = foreign("Foreign Host Window", 300, 200, true, false);
    Display* dpy = server().display();
    const Window host = wait_window("Foreign Host Window");
    HostForm form("Platform Embedded Form");
    tk::Load(form);  // loaded, never shown
    const HWND box = form.box.hWnd();

    RECT rect;
    ASSERT_TRUE(GetClientRect(host, &rect));
    EXPECT_EQ(300, rect.right);
    EXPECT_EQ(200, rect.bottom);

    // SetParent returns the previous parent, the form, and the server then shows the box under the
    // host.
    EXPECT_EQ(form.hWnd(), SetParent(box, host));
    EXPECT_EQ(host, xh::parent(dpy, box));
    form.box.Move(0, 0, 300, 200);
    xh::Geometry inside;
    // The move and the map reach the server through the loop, so the test serves it until the box
    // is viewable at 300 wide. Equal x and y to the host then place the box at the host's origin.
    ASSERT_TRUE(serve_until([&] {
        inside = xh::geometry(dpy, box);
        return inside.viewable && inside.width == 300;
    }));
    const xh::Geometry outside = xh::geometry(dpy, host);
    EXPECT_EQ(outside.x, inside.x);
    EXPECT_EQ(outside.y, inside.y);
    EXPECT_EQ(300, inside.width);
    EXPECT_EQ(200, inside.height);

    // Reparenting to 0 returns the host and puts the box under the root window.
    EXPECT_EQ(host, SetParent(box, 0));
    EXPECT_EQ(DefaultRootWindow(dpy), xh::parent(dpy, box));
}

TEST(SetParent, OurChildGoesWithAForeignParentThatDies) {
    server();
    auto helper = foreign("Foreign Dying Host", 200, 100, true, false);
    Display* dpy = server().display();
    const Window host = wait_window("Foreign Dying Host");
    HostForm form("Platform Orphan Form");
    tk::Load(form);
    const HWND box = form.box.hWnd();
    ASSERT_EQ(form.hWnd(), SetParent(box, host));
    kill(helper->pid(), SIGUSR1);
    // The host dies while our box is inside it and X destroys the box with it. The toolkit must
    // notice this, clear the box's hWnd to 0, and still unload the form and remove its window.
    ASSERT_TRUE(serve_until([&] { return !IsWindow(host); }));
    // An error from the server is a failure to the caller, never the end of the program.
    EXPECT_EQ(0u, SetParent(form.hWnd(), host));
    // The toolkit learns of it from the server and forgets the window; unloading still works.
    ASSERT_TRUE(serve_until([&] { return form.box.hWnd() == 0; }));
    tk::Unload(form);
    EXPECT_FALSE(form.loaded());
    tk::sync();
    EXPECT_EQ(0u, xh::find_window(dpy, "Platform Orphan Form"));
}

class ActiveWindow : public testing::TestWithParam<bool> {};

// With or without a window manager, GetActiveWindow gives the top-level form while its box has the
// focus. It gives 0 once the helper, started with TAKE_FOCUS, takes the focus when its window is
// mapped.
TEST_P(ActiveWindow, IsOursAfterActivationAndZeroWhenAnotherClientTakesTheFocus) {
    server();
    std::optional<xh::WindowManager> wm;
    if (GetParam()) {
        wm.emplace(server());
    }
    Display* dpy = server().display();
    HostForm form(GetParam() ? "Platform Active Form WM" : "Platform Active Form");
    form.Show();
    form.box.SetFocus();  // before the map: applied once the window is mapped
    ASSERT_TRUE(serve_until([&] { return xh::input_focus(dpy) == form.box.hWnd(); }));
    EXPECT_EQ(form.hWnd(), GetActiveWindow());

    auto helper = foreign("Foreign Focus Taker", 100, 100, true, true);
    const Window other = wait_window("Foreign Focus Taker");
    ASSERT_TRUE(serve_until([&] { return xh::input_focus(dpy) == other; }));
    EXPECT_EQ(0u, GetActiveWindow());

    // A program in the background does not take the focus back.
    form.box.SetFocus();
    // Serving the loop for 0.1 s and syncing lets any focus request from SetFocus reach the server
    // before the focus is checked.
    tk::pump(0.1);
    tk::sync();
    EXPECT_EQ(other, xh::input_focus(dpy));
    EXPECT_EQ(0u, GetActiveWindow());
}

INSTANTIATE_TEST_SUITE_P(WindowManager, ActiveWindow, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Openbox") : std::string("None");
                         });

}  // namespace
