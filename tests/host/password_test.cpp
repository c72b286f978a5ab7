// "/A <window>": the password change handed to the password provider, typed as a person would.
#include "tests/host/host_test.h"

#include <X11/Xatom.h>
#include <signal.h>
#include <sodium.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/faults/faults.h"
#include "tests/harness/fifo.h"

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

// Stores the hash of password at path, as a change would.
bool store_hash_of(const std::string& path, const std::string& password) {
    char hash[crypto_pwhash_STRBYTES];
    if (sodium_init() < 0 || crypto_pwhash_str(hash, password.data(), password.size(),
                                               crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                               crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return false;
    }
    std::ofstream(path) << hash << "\n";
    return true;
}

// The temporaries of writes beside the password file.
std::vector<std::string> temporaries_in(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().filename().string().starts_with(".password-")) {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

// The process a window says it belongs to (_NET_WM_PID), 0 when it says none.
pid_t pid_of(Display* dpy, Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 1) {
        pid = static_cast<pid_t>(*reinterpret_cast<long*>(data));
    }
    if (data != nullptr) {
        XFree(data);
    }
    return pid;
}

// The dialog of the copy with that process id: two copies' dialogs have the same title.
Window dialog_of(Display* dpy, pid_t pid) {
    XSync(dpy, False);
    for (Window w : xh::top_level_windows(dpy)) {
        if (xh::window_title(dpy, w) == kDialogTitle && pid_of(dpy, w) == pid) {
            return w;
        }
    }
    return 0;
}

// The built program's command line with these arguments.
std::vector<std::string> with_binary(std::vector<std::string> args) {
    args.insert(args.begin(), ORVANTA_BINARY);
    return args;
}

// A copy started with args, its dialog found and holding the keyboard focus.
struct Change {
    Change(const xh::Xvfb& server, std::vector<std::string> args,
           std::map<std::string, std::string> env)
        : dpy(server.display()), program(server, with_binary(std::move(args)), std::move(env)) {
        xh::wait_until(
            [&] {
                dialog = dialog_of(dpy, program.pid());
                return dialog != 0;
            },
            xh::kEventually);
        if (dialog != 0) {
            xh::wait_until([&] { return xh::input_focus(dpy) == dialog; }, xh::kEventually);
        }
    }
    // Started with "/a <owner>" and env.
    Change(const xh::Xvfb& server, Window owner, std::map<std::string, std::string> env)
        : Change(server, {"/a", std::to_string(static_cast<long>(owner))}, std::move(env)) {}
    // Started with "/a <owner>".
    Change(const xh::Xvfb& server, const TempDir& dir, Window owner)
        : Change(server, owner, private_env(dir)) {}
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
    // The keyboard back to this dialog, as a click on it with a window manager gives it.
    bool take_focus() {
        XSetInputFocus(dpy, dialog, RevertToParent, CurrentTime);
        return xh::wait_until([&] { return xh::input_focus(dpy) == dialog; }, xh::kEventually);
    }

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

// The red message the dialog shows after OK: how much ink it takes and on how many pixel rows,
// once two looks a moment apart agree.
struct Message {
    long ink = 0;
    int rows = 0;
    bool operator==(const Message&) const = default;
};

void PrintTo(const Message& m, std::ostream* os) {
    *os << m.ink << " red pixels on " << m.rows << " rows";
}

Message message_in(Display* dpy, Window dialog) {
    const xh::Shot shot = xh::screenshot(dpy, dialog);
    Message m;
    for (int y = 0; y < shot.height; ++y) {
        bool row = false;
        for (int x = 0; x < shot.width; ++x) {
            const std::uint32_t p = shot.at(x, y);
            if (xh::red(p) > 150 && xh::green(p) < 80 && xh::blue(p) < 80) {
                ++m.ink;
                row = true;
            }
        }
        m.rows += row ? 1 : 0;
    }
    return m;
}

// What stands at path: a file's bytes, else what kind of thing it is (never read: a FIFO would
// wait for a writer).
std::string what_is_at(const std::string& path) {
    const std::filesystem::file_status status = std::filesystem::symlink_status(path);
    if (std::filesystem::is_regular_file(status)) {
        return read_all(path);
    }
    return "not a file, of kind " + std::to_string(static_cast<int>(status.type()));
}

// A change typed into a copy whose password file is file: the message it answers with. The
// dialog is then cancelled and the file must be as it was.
Message answer_to(const xh::Xvfb& server, const TempDir& dir, const std::string& file,
                  const std::vector<std::string>& fields) {
    auto env = private_env(dir);
    env["ORVANTA_PASSWORD_FILE"] = file;
    const std::string before = what_is_at(file);
    Change change(server, {"/A"}, env);
    EXPECT_NE(change.dialog, 0u) << "no password dialog";
    if (change.dialog == 0 || xh::input_focus(change.dpy) != change.dialog) {
        return {};
    }
    change.fill(fields);
    Message seen;
    const bool said = xh::wait_until(
        [&] {
            const Message first = message_in(change.dpy, change.dialog);
            if (first.ink == 0) {
                return false;
            }
            std::this_thread::sleep_for(100ms);
            seen = message_in(change.dpy, change.dialog);
            return seen == first;
        },
        xh::kEventually);
    EXPECT_TRUE(said) << "no message after OK";
    xh::key_tap(change.dpy, "Escape");
    const std::optional<int> status = change.end();
    EXPECT_TRUE(status.has_value());
    EXPECT_EQ(status.value_or(-1), 0);
    EXPECT_EQ(what_is_at(file), before) << "the change was not refused";
    return seen;
}

// A password file that holds no hash gets a message of its own, which names the file, and the
// change is refused; before, it said "Eski parola yanlış." however often the user tried.
TEST(PasswordChange, AFileThatHoldsNoHashIsSaidAndNamedAndChangesNothing) {
    xh::Xvfb server;
    TempDir dir;
    const std::vector<std::string> typed = {"herhangi", "yeni-parola", "yeni-parola"};

    ASSERT_GE(sodium_init(), 0);
    char hash[crypto_pwhash_STRBYTES];
    const std::string right = "dogru-parola";
    ASSERT_EQ(
        crypto_pwhash_str(hash, right.data(), right.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE),
        0);
    std::ofstream(dir.file("valid")) << hash << "\n";
    const Message wrong = answer_to(server, dir, dir.file("valid"), typed);

    const std::string junk("\x8f\x13\xa7rastgele\x01\xfe baytlar", 21);
    std::ofstream(dir.file("password"), std::ios::binary) << junk;
    const Message damaged = answer_to(server, dir, dir.file("password"), typed);

    const std::string longer = dir.file("cok-daha-uzun-bir-klasor-adi-olan-bir-yer");
    std::filesystem::create_directory(longer);
    std::ofstream(longer + "/password", std::ios::binary) << junk;
    const Message damaged_longer_name = answer_to(server, dir, longer + "/password", typed);

    std::filesystem::create_directory(dir.file("a-folder"));
    const Message folder = answer_to(server, dir, dir.file("a-folder"), typed);

    EXPECT_GT(wrong.ink, 0);
    EXPECT_NE(damaged, wrong) << "the wrong-password message for a file that holds no hash";
    EXPECT_NE(folder, wrong) << "the wrong-password message for a folder";
    // The file's name is in the message: a longer name takes more ink.
    EXPECT_GT(damaged_longer_name.ink, damaged.ink);
    EXPECT_GT(folder.ink, 0);
}

// A FIFO at the password path is no password: it is named like a damaged file, the change is
// refused and the FIFO stays, whether OK comes with empty fields or with a new password typed
// twice. Nothing waits on it.
TEST(PasswordChange, AFifoAtThePasswordPathIsNamedAndLeftAlone) {
    xh::Xvfb server;
    TempDir dir;
    const std::string file = dir.file("password");
    std::ofstream(file, std::ios::binary) << "bozuk";
    const Message damaged = answer_to(server, dir, file, {"herhangi", "yeni", "yeni"});
    ASSERT_GT(damaged.ink, 0);
    std::filesystem::remove(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);

    for (const std::vector<std::string>& typed :
         {std::vector<std::string>{"", ""},
          std::vector<std::string>{"yeni-parola", "yeni-parola"}}) {
        EXPECT_EQ(answer_to(server, dir, file, typed), damaged) << typed.back();
        EXPECT_TRUE(std::filesystem::is_fifo(file)) << typed.back();
    }
}

// A write cut short leaves a temporary beside the password file; the next change removes it once
// it is a minute old.
TEST(PasswordChange, ASuccessfulChangeRemovesATemporaryLeftByAnEarlierOne) {
    Owner o;
    const std::string stale = o.dir.file(".password-Ab12Cd");
    std::ofstream(stale) << "$argon2id$v=19$m=65536,t=2,p=1$yarim";
    std::filesystem::last_write_time(
        stale, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2));
    std::ofstream(o.dir.file("notes.txt")) << "mine";
    Change change(o.server, o.dir, o.window);
    ASSERT_NE(change.dialog, 0u);
    change.fill({"Gizli-Parola7", "Gizli-Parola7"});
    const std::optional<int> status = change.end();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(stored_hash_of(o.file, "Gizli-Parola7"));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_EQ(read_all(o.dir.file("notes.txt")), "mine");
}

// A close signal while a confirmed change is being written (a disk slow at logout): the change is
// written to the end, rename and all, and the program then ends as the signal asked.
TEST(PasswordChange, AConfirmedChangeIsWrittenToTheEndBeforeACloseSignalEndsIt) {
    Owner o;
    // The 2 s deadline after the signal falls inside the first of the write's slow syncs.
    const auto env =
        faults::preloaded(private_env(o.dir), {{"ORVANTA_FAULT_FSYNC_DELAY_MS", "5000"}});
    Change change(o.server, o.window, env);
    ASSERT_NE(change.dialog, 0u);
    change.fill({"Gizli-Parola7", "Gizli-Parola7"});
    // The hash is made and being written once its temporary stands beside the file.
    ASSERT_TRUE(xh::wait_until([&] { return !temporaries_in(o.dir).empty(); }, xh::kEventually));
    ASSERT_EQ(::kill(change.program.pid(), SIGTERM), 0);
    const std::optional<int> status = change.end();
    ASSERT_TRUE(status.has_value()) << "still running long after the signal";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(stored_hash_of(o.file, "Gizli-Parola7")) << "the change was cut off";
    EXPECT_EQ(temporaries_in(o.dir), std::vector<std::string>{});
}

// An NFS home without its lock daemon: the write cannot lock its temporary, and the password is
// stored all the same.
TEST(PasswordChange, AFileSystemWithoutLocksTakesThePassword) {
    Owner o;
    const auto env = faults::preloaded(private_env(o.dir),
                                       {{"ORVANTA_FAULT_FLOCK_ERRNO", std::to_string(ENOLCK)}});
    Change change(o.server, o.window, env);
    ASSERT_NE(change.dialog, 0u);
    change.fill({"Gizli-Parola7", "Gizli-Parola7"});
    const std::optional<int> status = change.end();
    ASSERT_TRUE(status.has_value()) << "the dialog stayed: the change was refused";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(stored_hash_of(o.file, "Gizli-Parola7"));
    EXPECT_EQ(temporaries_in(o.dir), std::vector<std::string>{});
}

// A writer waiting at a FIFO at the password path stays waiting: the program finds out what
// stands there before it opens anything, and opens only a regular file.
TEST(PasswordChange, AWriterWaitingAtAFifoThereIsNotLetThrough) {
    xh::Xvfb server;
    TempDir dir;
    const std::string file = dir.file("password");
    std::ofstream(file, std::ios::binary) << "bozuk";
    const Message damaged = answer_to(server, dir, file, {"yeni-parola", "yeni-parola"});
    ASSERT_GT(damaged.ink, 0);
    std::filesystem::remove(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    xh::WaitingWriter writer(file);
    ASSERT_TRUE(xh::wait_until([&] { return writer.waiting(); }, xh::kEventually));

    EXPECT_EQ(answer_to(server, dir, file, {"yeni-parola", "yeni-parola"}), damaged);
    EXPECT_TRUE(std::filesystem::is_fifo(file));
    EXPECT_TRUE(writer.waiting()) << "the writer was let through";
}

// How many masked fields a dialog shows: the white boxes down a line through the middle of the
// fields, which end at the right margin, above the buttons.
int fields_in(Display* dpy, Window dialog) {
    constexpr int kMargin = 14, kFieldWidth = 220, kButtonHeight = 28;
    const xh::Shot shot = xh::screenshot(dpy, dialog);
    const int x = shot.width - kMargin - kFieldWidth / 2;
    if (x < 0) {
        return 0;
    }
    int fields = 0;
    int run = 0;
    for (int y = 0; y < shot.height - kMargin - kButtonHeight; ++y) {
        run = shot.at(x, y) == 0xFFFFFF ? run + 1 : 0;
        fields += run == 8 ? 1 : 0;
    }
    return fields;
}

// Once the dialog is drawn (it may hold the focus a moment before), it shows that many fields.
bool shows_fields(const Change& change, int count) {
    return xh::wait_until([&] { return fields_in(change.dpy, change.dialog) == count; },
                          xh::kEventually);
}

// Two dialogs open at once, the first opened with no password set: a password the second sets
// meanwhile is asked for before the first replaces it.
TEST(PasswordChange, APasswordSetByAnotherDialogMeanwhileIsAskedForFirst) {
    Owner o;
    Change first(o.server, o.dir, o.window);
    ASSERT_NE(first.dialog, 0u);
    ASSERT_TRUE(shows_fields(first, 2));
    {
        Change second(o.server, o.dir, o.window);
        ASSERT_NE(second.dialog, 0u);
        ASSERT_NE(second.dialog, first.dialog);
        second.fill({"ikinci-parola", "ikinci-parola"});
        ASSERT_EQ(second.end(), std::optional<int>(0));
    }
    ASSERT_TRUE(stored_hash_of(o.file, "ikinci-parola"));

    ASSERT_TRUE(first.take_focus());
    first.fill({"birinci-parola", "birinci-parola"});
    EXPECT_TRUE(xh::wait_until(
        [&] { return !first.program.running() || fields_in(first.dpy, first.dialog) == 3; },
        xh::kEventually));
    ASSERT_TRUE(first.program.running()) << "the password was replaced without being asked for";
    EXPECT_EQ(fields_in(first.dpy, first.dialog), 3);
    EXPECT_TRUE(stored_hash_of(o.file, "ikinci-parola"));

    // The old password's field comes first and holds the focus; the new ones are kept.
    xh::type_text(first.dpy, "ikinci-parola");
    xh::key_tap(first.dpy, "Return");
    EXPECT_EQ(first.end(), std::optional<int>(0));
    EXPECT_TRUE(stored_hash_of(o.file, "birinci-parola"));
}

// The first dialog opened with a password set: once the second has removed it, the old password
// is no longer asked for.
TEST(PasswordChange, APasswordRemovedByAnotherDialogMeanwhileIsNoLongerChecked) {
    Owner o;
    ASSERT_TRUE(store_hash_of(o.file, "eski-parola"));
    Change first(o.server, o.dir, o.window);
    ASSERT_NE(first.dialog, 0u);
    ASSERT_TRUE(shows_fields(first, 3));
    {
        // The old password and two empty new ones: no password.
        Change second(o.server, o.dir, o.window);
        ASSERT_NE(second.dialog, 0u);
        second.fill({"eski-parola", "", ""});
        ASSERT_EQ(second.end(), std::optional<int>(0));
    }
    ASSERT_FALSE(std::filesystem::exists(o.file));

    ASSERT_TRUE(first.take_focus());
    first.fill({"herhangi", "birinci-parola", "birinci-parola"});
    EXPECT_EQ(first.end(), std::optional<int>(0)) << "the change was refused";
    EXPECT_TRUE(stored_hash_of(o.file, "birinci-parola"));
}

}  // namespace
