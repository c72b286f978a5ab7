// verify_password in-process under a private Xvfb; a second thread answers the dialog through
// the harness's own connection with XTest, as a person at the keyboard would.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

#include "host/EkranKoruYordam.h"
#include "platform/toolkit.h"
#include "platform/win32.h"
// Xlib last: its None and Picture macros would break the toolkit's names.
#include "tests/host/host_test.h"

namespace {

using namespace host_test;

constexpr const char* kDialogTitle = "Orvanta Ekran Koruyucusu - Parola";

struct Session {
    xh::Xvfb server;
    TempDir dir;
    Session() {
        setenv("ORVANTA_PASSWORD_FILE", dir.file("password").c_str(), 1);
        server.export_display();
        tk::init(server.name().c_str());
    }
};

Session& session() {
    static Session s;
    return s;
}

// Runs call on this thread while another thread waits for the dialog, waits for it to hold the
// focus and then runs answer. Gives call's result and whether a dialog was seen.
struct Answered {
    BOOL result;
    bool dialog_seen;
};
Answered with_answer(const std::function<BOOL()>& call, const std::function<void(Display*)>& answer,
                     Ms dialog_timeout = xh::kEventually) {
    Display* dpy = session().server.display();
    std::atomic<bool> done{false};
    std::atomic<bool> seen{false};
    std::thread person([&] {
        Window dialog = 0;
        xh::wait_until(
            [&] {
                dialog = xh::find_window(dpy, kDialogTitle);
                return dialog != 0 || done.load();
            },
            dialog_timeout);
        if (dialog == 0) {
            return;
        }
        seen = true;
        xh::wait_until([&] { return xh::input_focus(dpy) == dialog; }, xh::kEventually);
        answer(dpy);
    });
    const BOOL result = call();
    done = true;
    person.join();
    return {result, seen.load()};
}

void type_and_enter(Display* dpy, const std::string& text) {
    xh::type_text(dpy, text);
    xh::key_tap(dpy, "Return");
}

// In one test so the order holds: no password yet, then one set through the provider.
TEST(VerifyPassword, AsksOnlyWhenAPasswordIsSetAndTellsRightFromWrong) {
    session();

    // No password set: true at once, no dialog.
    const Answered none = with_answer([] { return EkranKoruYordam::verify_password() ? 1 : 0; },
                                      [](Display* dpy) { xh::key_tap(dpy, "Escape"); }, 1s);
    EXPECT_EQ(none.result, 1);
    EXPECT_FALSE(none.dialog_seen);

    const Answered set = with_answer([] { return PwdChangePasswordA("SCRSAVE", 0, 0, 0) ? 1 : 0; },
                                     [](Display* dpy) {
                                         xh::type_text(dpy, "dogru-parola");
                                         xh::key_tap(dpy, "Tab");
                                         type_and_enter(dpy, "dogru-parola");
                                     });
    ASSERT_TRUE(set.dialog_seen);
    ASSERT_EQ(set.result, 1) << "the password was not set";

    const Answered right = with_answer([] { return EkranKoruYordam::verify_password() ? 1 : 0; },
                                       [](Display* dpy) { type_and_enter(dpy, "dogru-parola"); });
    EXPECT_TRUE(right.dialog_seen);
    EXPECT_EQ(right.result, 1);

    // A wrong one is refused: the dialog stays until the user gives up.
    const Answered wrong = with_answer([] { return EkranKoruYordam::verify_password() ? 1 : 0; },
                                       [](Display* dpy) {
                                           type_and_enter(dpy, "yanlis-parola");
                                           xh::key_tap(dpy, "Escape");
                                       });
    EXPECT_TRUE(wrong.dialog_seen);
    EXPECT_EQ(wrong.result, 0);
}

}  // namespace
