// "/A <window>": the password change handed to the password provider, typed as a person would.
#include "tests/host/host_test.h"

#include <sodium.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace host_test;

constexpr const char* kDialogTitle = "Orvanta Ekran Koruyucusu - Parola";

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The stored text is a libsodium password hash of exactly this password.
bool stored_hash_of(const std::string& path, const std::string& password) {
    if (sodium_init() < 0) {
        return false;
    }
    std::string hash = read_all(path);
    while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\0')) {
        hash.pop_back();
    }
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// A copy started with "/a <owner>", its dialog found and holding the keyboard focus.
struct Change {
    Change(const xh::Xvfb& server, const TempDir& dir, Window owner)
        : dpy(server.display()),
          program(server, {ORVANTA_BINARY, "/a", std::to_string(static_cast<long>(owner))},
                  private_env(dir)) {
        dialog = xh::wait_for_window(dpy, kDialogTitle, xh::kEventually);
        if (dialog != 0) {
            xh::wait_until([&] { return xh::input_focus(dpy) == dialog; }, xh::kEventually);
        }
    }
    // Types each text into its field, Tab between them, then Enter.
    void fill(const std::vector<std::string>& texts) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i > 0) {
                xh::key_tap(dpy, "Tab");
            }
            xh::type_text(dpy, texts[i]);
        }
        xh::key_tap(dpy, "Return");
    }
    std::optional<int> end() { return program.wait_exit(xh::kEventually); }

    Display* dpy;
    xh::Process program;
    Window dialog = 0;
};

struct Owner {
    xh::Xvfb server;
    TempDir dir;
    Window window = make_window(server.display(), 10, 10, 300, 200);
    std::string file = dir.file("password");
};

TEST(PasswordChange, NewPasswordTypedTwiceIsStoredOnlyAsAHash) {
    Owner o;
    Change change(o.server, o.dir, o.window);
    ASSERT_NE(change.dialog, 0u) << "no password dialog";
    ASSERT_EQ(xh::input_focus(change.dpy), change.dialog);
    Window owner = 0;
    ASSERT_NE(XGetTransientForHint(change.dpy, change.dialog, &owner), 0);
    EXPECT_EQ(owner, o.window) << "the dialog is not owned by the window the switch named";

    change.fill({"Gizli-Parola7", "Gizli-Parola7"});
    const std::optional<int> status = change.end();
    ASSERT_TRUE(status.has_value()) << "the program did not end after the change";
    EXPECT_EQ(*status, 0);

    struct stat st {};
    ASSERT_EQ(stat(o.file.c_str(), &st), 0) << "nothing stored";
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string stored = read_all(o.file);
    EXPECT_EQ(stored.find("Gizli-Parola7"), std::string::npos) << "the password is in the clear";
    EXPECT_TRUE(stored_hash_of(o.file, "Gizli-Parola7"));
    EXPECT_FALSE(stored_hash_of(o.file, "Gizli-Parola8"));
}

TEST(PasswordChange, TwoDifferentNewPasswordsStoreNothing) {
    Owner o;
    Change change(o.server, o.dir, o.window);
    ASSERT_NE(change.dialog, 0u);
    change.fill({"birinci", "ikinci"});
    xh::key_tap(change.dpy, "Escape");
    const std::optional<int> status = change.end();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_FALSE(std::filesystem::exists(o.file));
}

// Once a password is set, a change asks for it; a wrong one is refused and the dialog stays, so
// the right one can follow.
TEST(PasswordChange, SecondChangeAsksForTheOldOneAndRefusesAWrongOne) {
    Owner o;
    {
        Change first(o.server, o.dir, o.window);
        ASSERT_NE(first.dialog, 0u);
        first.fill({"eski-parola", "eski-parola"});
        ASSERT_TRUE(first.end().has_value());
    }
    ASSERT_TRUE(stored_hash_of(o.file, "eski-parola"));
    const std::string before = read_all(o.file);

    {
        // Wrong old password, then Esc: nothing changes.
        Change second(o.server, o.dir, o.window);
        ASSERT_NE(second.dialog, 0u);
        second.fill({"yanlis", "yeni-parola", "yeni-parola"});
        xh::key_tap(second.dpy, "Escape");
        const std::optional<int> status = second.end();
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(read_all(o.file), before);
    }
    {
        // Wrong old password: the dialog stays with the focus back on the old field; the right
        // one then goes through.
        Change third(o.server, o.dir, o.window);
        ASSERT_NE(third.dialog, 0u);
        third.fill({"yanlis", "yeni-parola", "yeni-parola"});
        xh::type_text(third.dpy, "eski-parola");
        xh::key_tap(third.dpy, "Return");
        const std::optional<int> status = third.end();
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 0);
        EXPECT_TRUE(stored_hash_of(o.file, "yeni-parola"));
        EXPECT_FALSE(stored_hash_of(o.file, "eski-parola"));
    }
}

TEST(PasswordChange, CancelChangesNothing) {
    Owner o;
    Change change(o.server, o.dir, o.window);
    ASSERT_NE(change.dialog, 0u);
    xh::type_text(change.dpy, "vazgec");
    xh::key_tap(change.dpy, "Tab");
    xh::type_text(change.dpy, "vazgec");
    xh::key_tap(change.dpy, "Escape");
    const std::optional<int> status = change.end();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_FALSE(std::filesystem::exists(o.file));
}

// Without a number the provider still runs, with no owner window.
TEST(PasswordChange, WithoutAHandleTheDialogHasNoOwner) {
    xh::Xvfb server;
    TempDir dir;
    xh::Process program(server, {ORVANTA_BINARY, "/A"}, private_env(dir));
    Display* dpy = server.display();
    const Window dialog = xh::wait_for_window(dpy, kDialogTitle, xh::kEventually);
    ASSERT_NE(dialog, 0u);
    Window owner = 0;
    EXPECT_EQ(XGetTransientForHint(dpy, dialog, &owner), 0);
    ASSERT_TRUE(xh::wait_until([&] { return xh::input_focus(dpy) == dialog; }, xh::kEventually));
    xh::key_tap(dpy, "Escape");
    const std::optional<int> status = program.wait_exit(xh::kEventually);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("password")));
}

}  // namespace
