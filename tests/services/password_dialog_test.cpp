// The password provider's dialogs in-process under a private Xvfb. The call under test runs on
// this thread; a second thread plays the person at the keyboard through the harness's own
// connection with XTest.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

#include "platform/password_dialog.h"
#include "platform/password_store.h"
#include "platform/toolkit.h"
#include "platform/win32.h"
// Xlib last: its None would break the toolkit's names.
#include <X11/keysym.h>

#include "tests/harness/xharness.h"
#include "tests/services/support.h"

namespace {

using namespace std::chrono_literals;
using services_test::TempDir;

constexpr const char* kTitle = "Orvanta Ekran Koruyucusu - Parola";

// State shared by every test: a temporary folder, the password file inside it, and one private X
// server. The order matters: XInitThreads comes before any other Xlib call, and the environment
// variable points the store at this file before the toolkit starts.
struct Session {
    TempDir dir;
    std::string file = dir / "password";
    std::unique_ptr<xh::Xvfb> server;
    Session() {
        XInitThreads();  // two threads, each with its own connection
        server = std::make_unique<xh::Xvfb>();
        ::setenv("ORVANTA_PASSWORD_FILE", file.c_str(), 1);
        server->export_display();
        // The toolkit opens its own connection to the same server by name. The harness thread's
        // connection stays separate, so both threads can talk to the server at once.
        tk::init(server->name().c_str());
    }
};

// A function-local static: the server is started on first use and then kept for every test in the
// process.
Session& session() {
    static Session s;
    return s;
}

// Takes one screenshot of the window and returns true at the first pixel that is strongly red: the
// red channel above 150 with green and blue both below 80, so 200,30,30 counts and 200,100,30 does
// not.
bool shows_red_text(Display* dpy, Window w) {
    const xh::Shot shot = xh::screenshot(dpy, w);
    for (std::uint32_t p : shot.pixels) {
        if (xh::red(p) > 150 && xh::green(p) < 80 && xh::blue(p) < 80) {
            return true;
        }
    }
    return false;
}

// Runs call here while the person waits for the dialog to hold the focus and then acts.
struct Outcome {
    // Stays -1 if call never returns a value.
    long result = -1;
    // Stays 0 when no window titled kTitle appeared before the wait ran out.
    Window dialog = 0;
    bool gone_after = false;
};
// The watcher thread polls for the dialog until it is found, the call has returned, or
// wait_for_dialog expires. It runs person only once the dialog holds the input focus, so no
// keystroke goes elsewhere. The call itself blocks this thread until the dialog closes.
Outcome answered(const std::function<long()>& call,
                 const std::function<void(Display*, Window)>& person,
                 std::chrono::milliseconds wait_for_dialog = xh::kEventually) {
    Display* dpy = session().server->display();
    std::atomic<bool> returned{false};
    Outcome out;
    std::thread thread([&] {
        xh::wait_until(
            [&] {
                out.dialog = xh::find_window(dpy, kTitle);
                // The returned flag ends the watch early when the call finishes without ever
                // showing a dialog.
                return out.dialog != 0 || returned.load();
            },
            wait_for_dialog);
        if (out.dialog != 0 &&
            xh::wait_until([&] { return xh::input_focus(dpy) == out.dialog; }, xh::kEventually)) {
            person(dpy, out.dialog);
        }
    });
    out.result = call();
    returned = true;
    // Joined before out is read, because the thread writes out.dialog.
    thread.join();
    // Lets the toolkit's last requests reach the server before the window search below.
    tk::sync();
    out.gone_after = xh::find_window(dpy, kTitle) == 0;
    return out;
}

void enter(Display* dpy, const std::string& text) {
    xh::type_text(dpy, text);
    xh::key_tap(dpy, "Return");
}

long verify() {
    // 0 means the dialog is given no owner window.
    return VerifyScreenSavePwd(0);
}

long change() {
    return static_cast<long>(PwdChangePasswordA("SCRSAVE", 0, 0, 0));
}

class PasswordDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        session();
        // Every test starts with no password, because storing an empty password removes the file.
        ASSERT_FALSE(tk::password::set_password(session().file, ""));
    }
    const std::string& file() { return session().file; }
};

TEST_F(PasswordDialog, NoPasswordMeansYesWithoutADialog) {
    const Outcome o = answered(
        verify, [](Display* dpy, Window) { xh::key_tap(dpy, "Escape"); }, 1s);
    EXPECT_EQ(o.result, TRUE);
    EXPECT_EQ(o.dialog, 0u);
}

TEST_F(PasswordDialog, AWrongPasswordIsSaidAndMayBeTriedAgain) {
    ASSERT_FALSE(tk::password::set_password(file(), "dogru"));
    bool said = false;
    const Outcome o = answered(verify, [&](Display* dpy, Window w) {
        // Before any attempt, nothing red is shown.
        EXPECT_FALSE(shows_red_text(dpy, w));
        enter(dpy, "yanlis");
        // The dialog stays open after a wrong password, so the second entry goes into the same
        // window.
        said = xh::wait_until([&] { return shows_red_text(dpy, w); }, xh::kEventually);
        enter(dpy, "dogru");
    });
    EXPECT_NE(o.dialog, 0u);
    EXPECT_TRUE(said) << "no message for the wrong password";
    EXPECT_EQ(o.result, TRUE);
    EXPECT_TRUE(o.gone_after);
}

TEST_F(PasswordDialog, WaysToCancel) {
    ASSERT_FALSE(tk::password::set_password(file(), "dogru"));
    const std::function<void(Display*, Window)> ways[] = {
        [](Display* dpy, Window) {
            xh::type_text(dpy, "dogru");
            xh::key_tap(dpy, "Escape");
        },
        [](Display* dpy, Window w) {
            // The window manager's close request.
            xh::type_text(dpy, "dogru");
            xh::send_close_request(dpy, w);
        },
        [](Display* dpy, Window w) {
            // A click on "İptal", the right-hand button at the bottom right.
            const xh::Geometry g = xh::geometry(dpy, w);
            xh::type_text(dpy, "dogru");
            // Aims 58 px left of the right edge and 28 px above the bottom edge. With the window
            // at 100,100 and a size of 400 by 200, that is the point 442,272.
            xh::pointer_move(dpy, g.x + g.width - 14 - 44, g.y + g.height - 14 - 14);
            xh::button_click(dpy, 1);
        },
    };
    // The correct password is typed before each cancel, so a FALSE result shows that cancelling
    // wins over the typed text.
    for (std::size_t i = 0; i < std::size(ways); ++i) {
        const Outcome o = answered(verify, ways[i]);
        EXPECT_NE(o.dialog, 0u) << "way " << i;
        EXPECT_EQ(o.result, FALSE) << "way " << i;
        EXPECT_TRUE(o.gone_after) << "way " << i;
    }
}

TEST_F(PasswordDialog, OwnedByTheGivenWindowWhileItExists) {
    Display* dpy = session().server->display();
    const Window owner = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 50, 50, 0, 0, 0);
    const Window gone = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 50, 50, 0, 0, 0);
    // The destroyed window's id is passed later as an owner that no longer exists. XSync makes the
    // destruction complete before the dialog is opened.
    XDestroyWindow(dpy, gone);
    XSync(dpy, False);
    ASSERT_FALSE(tk::password::set_password(file(), "dogru"));
    for (const Window given : {owner, gone}) {
        Window transient_for = 0;
        bool has_hint = false;
        const Outcome o = answered([&] { return static_cast<long>(VerifyScreenSavePwd(given)); },
                                   [&](Display* d, Window w) {
                                       // The hint is read while the dialog is still shown, before
                                       // the Enter closes it.
                                       has_hint = XGetTransientForHint(d, w, &transient_for) != 0;
                                       enter(d, "dogru");
                                   });
        EXPECT_EQ(o.result, TRUE);
        if (given == owner) {
            EXPECT_TRUE(has_hint);
            EXPECT_EQ(transient_for, owner);
        } else {
            EXPECT_FALSE(has_hint) << "owned by a window that is gone";
        }
    }
    XDestroyWindow(dpy, owner);
    XSync(dpy, False);
}

TEST_F(PasswordDialog, ChangeRefusesTwoDifferentNewPasswordsAndKeepsTheDialog) {
    bool said = false;
    const Outcome o = answered(change, [&](Display* dpy, Window w) {
        // With no password stored, the change dialog's first field is the new password.
        xh::type_text(dpy, "birinci");
        xh::key_tap(dpy, "Tab");
        // Tab moves to the confirm field, and Enter submits two values that differ.
        enter(dpy, "ikinci");
        said = xh::wait_until([&] { return shows_red_text(dpy, w); }, xh::kEventually);
        // Both new fields were emptied and the first holds the focus again.
        xh::type_text(dpy, "ucuncu");
        xh::key_tap(dpy, "Tab");
        enter(dpy, "ucuncu");
    });
    EXPECT_TRUE(said);
    EXPECT_EQ(o.result, TRUE);
    EXPECT_TRUE(tk::password::check_password(file(), "ucuncu"));
}

TEST_F(PasswordDialog, ChangeWithAWrongOldPasswordChangesNothing) {
    ASSERT_FALSE(tk::password::set_password(file(), "eski"));
    const std::string before = services_test::read_file(file());
    bool said = false;
    const Outcome o = answered(change, [&](Display* dpy, Window w) {
        // With a password stored, the fields are the old password, the new one and the
        // confirmation, in that order.
        xh::type_text(dpy, "yanlis");
        xh::key_tap(dpy, "Tab");
        xh::type_text(dpy, "yeni");
        xh::key_tap(dpy, "Tab");
        enter(dpy, "yeni");
        said = xh::wait_until([&] { return shows_red_text(dpy, w); }, xh::kEventually);
        // Escape after the refusal should give FALSE and leave the file's bytes as they were.
        xh::key_tap(dpy, "Escape");
    });
    EXPECT_TRUE(said);
    EXPECT_EQ(o.result, FALSE);
    EXPECT_EQ(services_test::read_file(file()), before);
}

TEST_F(PasswordDialog, AnEmptyNewPasswordRemovesTheOldOne) {
    ASSERT_FALSE(tk::password::set_password(file(), "eski"));
    // The old password is entered and both new fields are left empty.
    const Outcome o = answered(change, [](Display* dpy, Window) { enter(dpy, "eski"); });
    EXPECT_EQ(o.result, TRUE);
    EXPECT_FALSE(tk::password::has_password(file()));
}

TEST_F(PasswordDialog, OnlyTheScreenSaverProviderIsKnown) {
    const Outcome o =
        answered([] { return static_cast<long>(PwdChangePasswordA("OTHER", 0, 0, 0)); },
                 [](Display* dpy, Window) { xh::key_tap(dpy, "Escape"); }, 1s);
    EXPECT_EQ(o.result, FALSE);
    EXPECT_EQ(o.dialog, 0u);
}

TEST(PasswordKeys, KeySymbolsTypeUtf8) {
    struct Case {
        KeySym keysym;
        const char* text;
    };
    // Latin-1 and other named keysyms, and Unicode keysyms of the form 0x1000000 plus a code
    // point, map to their UTF-8 text. Function and modifier keys, the control character U+0007 and
    // the surrogate U+D800 give empty text.
    const Case cases[] = {
        {XK_a, "a"},         {XK_Z, "Z"},          {XK_7, "7"},          {XK_space, " "},
        {XK_ccedilla, "ç"},  {XK_Odiaeresis, "Ö"}, {XK_udiaeresis, "ü"}, {XK_scedilla, "ş"},
        {XK_Scedilla, "Ş"},  {XK_gbreve, "ğ"},     {XK_Gbreve, "Ğ"},     {XK_idotless, "ı"},
        {XK_Iabovedot, "İ"}, {XK_EuroSign, "€"},   {0x1000416, "Ж"},     {0x101F600, "😀"},
        {XK_Return, ""},     {XK_Shift_L, ""},     {XK_F1, ""},          {XK_BackSpace, ""},
        {0x1000007, ""},     {0x100D800, ""},
    };
    for (const Case& c : cases) {
        // Failures print the keysym in hex.
        EXPECT_EQ(tk::password::keysym_text(c.keysym), c.text) << std::hex << c.keysym;
    }
}

}  // namespace
