#include "tests/harness/xharness.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/password_store.h"
#include "tests/faults/faults.h"
#include "tests/harness/fifo.h"
#include "tests/services/support.h"

namespace {

namespace pw = tk::password;
using services_test::EnvGuard;
using services_test::read_file;
using services_test::TempDir;
using services_test::write_file;

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

mode_t mode_of(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(PasswordStore, NothingSetAtFirst) {
    TempDir dir;
    const std::string file = dir / "orvanta/password";
    EXPECT_FALSE(pw::has_password(file));
    EXPECT_FALSE(pw::check_password(file, ""));
    EXPECT_FALSE(pw::check_password(file, "anything"));
}

TEST(PasswordStore, ChecksOnlyTheRightPasswordAndKeepsNoTraceOfIt) {
    TempDir dir;
    const std::string folder = dir / "config/orvanta";
    const std::string file = folder + "/password";
    const std::string secret = "gizli Şifre 42";
    ASSERT_FALSE(pw::set_password(file, secret));
    EXPECT_TRUE(pw::has_password(file));
    EXPECT_TRUE(pw::check_password(file, secret));
    for (const char* wrong : {"", "gizli Şifre 4", "gizli Şifre 421", "GIZLI ŞIFRE 42", "x"}) {
        EXPECT_FALSE(pw::check_password(file, wrong)) << wrong;
    }
    const std::string stored = read_file(file);
    EXPECT_EQ(stored.find(secret), std::string::npos);
    EXPECT_EQ(stored.find("gizli"), std::string::npos);
    EXPECT_EQ(stored.rfind("$argon2", 0), 0u) << "a libsodium password hash string";
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(dir / "config"), 0700u);
}

TEST(PasswordStore, ReplacingIsAtomicAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string file = dir / "password";
    write_file(dir / "other", "unrelated");
    ASSERT_FALSE(pw::set_password(file, "first"));
    const std::string first_hash = read_file(file);
    ASSERT_FALSE(pw::set_password(file, "second"));
    EXPECT_NE(read_file(file), first_hash);
    EXPECT_FALSE(pw::check_password(file, "first"));
    EXPECT_TRUE(pw::check_password(file, "second"));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"other", "password"}));
    EXPECT_EQ(mode_of(file), 0600u);
}

TEST(PasswordStore, TheSamePasswordHashesDifferentlyEachTime) {
    TempDir dir;
    ASSERT_FALSE(pw::set_password(dir / "a", "same"));
    ASSERT_FALSE(pw::set_password(dir / "b", "same"));
    EXPECT_NE(read_file(dir / "a"), read_file(dir / "b"));  // salted
}

TEST(PasswordStore, AnEmptyPasswordMeansNone) {
    TempDir dir;
    const std::string file = dir / "password";
    EXPECT_FALSE(pw::set_password(file, ""));  // nothing to remove: fine
    ASSERT_FALSE(pw::set_password(file, "x"));
    ASSERT_FALSE(pw::set_password(file, ""));
    EXPECT_FALSE(pw::has_password(file));
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(PasswordStore, ALinkAtThePathIsReplacedNotWrittenThrough) {
    TempDir dir;
    write_file(dir / "victim", "keep me");
    ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "password").c_str()), 0);
    ASSERT_FALSE(pw::set_password(dir / "password", "pw"));
    EXPECT_EQ(read_file(dir / "victim"), "keep me");
    EXPECT_TRUE(pw::check_password(dir / "password", "pw"));
}

TEST(PasswordStore, ADamagedOrUnreadableStoreLetsNothingThrough) {
    TempDir dir;
    const std::string file = dir / "password";
    for (const std::string& junk :
         {std::string("not a hash\n"), std::string(500, 'a'), std::string("$argon2id$\0x", 12)}) {
        write_file(file, junk);
        EXPECT_TRUE(pw::has_password(file));
        EXPECT_FALSE(pw::check_password(file, ""));
        EXPECT_FALSE(pw::check_password(file, "not a hash"));
    }
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
    EXPECT_TRUE(pw::has_password(dir / "folder"));
    EXPECT_FALSE(pw::check_password(dir / "folder", ""));
}

TEST(PasswordStore, TellsAHashFromWhatCannotBeReadAsOne) {
    TempDir dir;
    const std::string file = dir / "password";
    ASSERT_FALSE(pw::set_password(file, "gizli"));
    const std::string hash = read_file(file);
    using pw::Stored;
    const struct {
        const char* what;
        std::string bytes;
        Stored want;
    } cases[] = {
        {"empty", "", Stored::none},
        {"a hash", hash, Stored::hash},
        {"a hash without its line end", hash.substr(0, hash.size() - 1), Stored::hash},
        {"random bytes", std::string("\x8f\x13\xa7rastgele\x01\xfe", 13), Stored::unreadable},
        {"text", "not a hash\n", Stored::unreadable},
        {"a hash cut short", hash.substr(0, 30), Stored::unreadable},
        {"another hashing's string", "$2y$10$abcdefghijklmnopqrstuuN0hVm6tHLb7KcXq3uJmQy0x4r5FzXUe",
         Stored::unreadable},
        {"too long for a hash", std::string(500, 'a'), Stored::unreadable},
        {"a zero byte inside", std::string("$argon2id$\0x", 12), Stored::unreadable},
    };
    for (const auto& c : cases) {
        write_file(file, c.bytes);
        EXPECT_EQ(pw::stored(file), c.want) << c.what;
    }
    EXPECT_EQ(pw::stored(dir / "missing"), Stored::none);
    // Not a file that can hold a hash: said so at once, never waited on.
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
    EXPECT_EQ(pw::stored(dir / "folder"), Stored::unreadable);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(pw::stored(dir / "fifo"), Stored::unreadable) << "a FIFO";
    EXPECT_TRUE(pw::has_password(dir / "fifo"));
    EXPECT_EQ(pw::stored("/dev/null"), Stored::unreadable) << "a device";
    ASSERT_EQ(::symlink((dir / "fifo").c_str(), (dir / "link").c_str()), 0);
    EXPECT_EQ(pw::stored(dir / "link"), Stored::unreadable) << "a link to a FIFO";
}

// Sets a file's (or a link's own) times that far in the past.
bool age(const std::string& path, std::chrono::seconds by) {
    timespec then{};
    ::clock_gettime(CLOCK_REALTIME, &then);
    then.tv_sec -= static_cast<time_t>(by.count());
    const timespec times[2] = {then, then};
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

constexpr std::chrono::seconds kTwoMinutes{120};

ino_t inode_of(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Another copy at work beside the test (tests/services/password_helper.cpp), in a process of its
// own; its output goes to a folder of its own, apart from the one the test looks at.
class Helper {
  public:
    explicit Helper(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env = {}) {
        std::vector<std::string> argv{PASSWORD_HELPER};
        argv.insert(argv.end(), args.begin(), args.end());
        const int fd = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        process_.emplace(argv, env, std::vector<std::string>{}, fd);
        ::close(fd);
    }
    // Once it is in place: holding its lock, watching its file, or about to write.
    bool ready() {
        return xh::wait_until([&] { return read_file(output_).starts_with("ready\n"); },
                              xh::kEventually);
    }
    std::optional<int> end(std::chrono::milliseconds within = xh::kEventually) {
        return process_->wait_exit(within);
    }
    std::string output() const { return read_file(output_); }

  private:
    TempDir scratch_;
    std::string output_ = scratch_ / "output";
    std::optional<xh::Process> process_;
};

// A write cut short leaves its temporary file; a later write that succeeds removes it once it is
// a minute old, and only what is plainly such a leftover of the user's that no write holds.
TEST(PasswordStore, ASuccessfulWriteRemovesTemporariesLeftByEarlierOnes) {
    TempDir dir;
    const std::string file = dir / "password";
    write_file(dir / ".password-Ab12Cd", "$argon2id$ half a has");
    write_file(dir / ".password-zz9ZZ9", "");
    write_file(dir / ".password-longer1", "not one of ours: the name is longer");
    write_file(dir / ".password-in-use", "x");
    write_file(dir / "canary", "keep me");
    ASSERT_EQ(::symlink((dir / "canary").c_str(), (dir / ".password-Link00").c_str()), 0);
    ASSERT_EQ(::mkdir((dir / ".password-Dir000").c_str(), 0700), 0);
    write_file(dir / ".password-Busy00", "being written");
    std::vector<std::string> kept = {".password-Busy00", ".password-Dir000",  ".password-Link00",
                                     ".password-in-use", ".password-longer1", "canary",
                                     "password"};
    if (::geteuid() == 0) {
        write_file(dir / ".password-Other1", "another user's");
        ASSERT_TRUE(services_test::give_away(dir / ".password-Other1"));
        kept.push_back(".password-Other1");
    } else {
        std::cout << "[  SKIPPED ] another user's temporary: giving a file away needs root\n";
    }
    for (const std::string& name : names_in(dir.path())) {
        ASSERT_TRUE(age(dir / name, kTwoMinutes)) << name;
    }
    // Another copy's write under way: it holds a lock on its temporary.
    Helper writer({"hold", dir / ".password-Busy00"});
    ASSERT_TRUE(writer.ready()) << writer.output();
    // A write that has just made its temporary and not yet locked it.
    write_file(dir / ".password-Fresh0", "");
    kept.push_back(".password-Fresh0");
    std::sort(kept.begin(), kept.end());

    ASSERT_FALSE(pw::set_password(file, "yeni"));
    EXPECT_TRUE(pw::check_password(file, "yeni"));
    EXPECT_EQ(names_in(dir.path()), kept);
    EXPECT_EQ(read_file(dir / "canary"), "keep me");
}

// A name that comes to stand for another file while the cleaner looks at it (another copy removed
// the stale temporary and the next write's new one got the same name) keeps that new file.
TEST(PasswordStore, ATemporaryNameTakenByAnotherFileMeanwhileIsKept) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "stopping the cleaner at its open needs fanotify, which needs root";
    }
    TempDir dir;
    const std::string name = dir / ".password-Swap00";
    const std::string newer = dir / "newer";
    write_file(name, "left by a write cut short");
    ASSERT_TRUE(age(name, kTwoMinutes));
    write_file(newer, "");
    const ino_t newer_inode = inode_of(newer);
    Helper other({"swap-on-open", name, newer});
    ASSERT_TRUE(other.ready()) << other.output();

    ASSERT_FALSE(pw::set_password(dir / "password", "yeni"));
    ASSERT_EQ(other.end(), std::optional<int>(0)) << other.output();
    EXPECT_EQ(inode_of(name), newer_inode) << "the other write's new temporary was removed";
    EXPECT_TRUE(pw::check_password(dir / "password", "yeni"));
}

// Two copies changing the password at the same time: every change succeeds, the file ends as the
// hash of one of the two passwords, and no temporary is left.
TEST(PasswordStore, TwoCopiesChangingThePasswordAtOnceBothSucceed) {
    TempDir dir;
    const std::string file = dir / "password";
    constexpr const char* kChanges = "25";
    Helper first({"write", file, "birinci", kChanges});
    Helper second({"write", file, "ikinci", kChanges});
    ASSERT_TRUE(first.ready());
    ASSERT_TRUE(second.ready());
    // Each change is a slow hash on purpose: fifty of them take seconds here, minutes on a loaded
    // machine.
    constexpr std::chrono::minutes kAllChanges{5};
    EXPECT_EQ(first.end(kAllChanges), std::optional<int>(0)) << first.output();
    EXPECT_EQ(second.end(kAllChanges), std::optional<int>(0)) << second.output();
    EXPECT_TRUE(pw::check_password(file, "birinci") || pw::check_password(file, "ikinci"));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"password"});
}

// What flock() says when the write locks its temporary. A file system without locks (an NFS home
// without its lock daemon, or one that has none) takes the password unlocked; there the cleaner
// can lock no leftover, so it removes none. Any other failure fails the write.
struct LockCase {
    const char* name;
    int error;
    bool stored;
};

void PrintTo(const LockCase& c, std::ostream* os) {
    *os << c.name;
}

class PasswordStoreLock : public ::testing::TestWithParam<LockCase> {};

TEST_P(PasswordStoreLock, OnlyAFileSystemWithoutLocksTakesThePasswordUnlocked) {
    const LockCase& c = GetParam();
    TempDir dir;
    const std::string file = dir / "password";
    write_file(dir / ".password-Ab12Cd", "$argon2id$ half a has");
    ASSERT_TRUE(age(dir / ".password-Ab12Cd", kTwoMinutes));
    Helper writer({"write", file, "yeni", "1"},
                  faults::preloaded({}, {{"ORVANTA_FAULT_FLOCK_ERRNO", std::to_string(c.error)}}));
    ASSERT_TRUE(writer.ready()) << writer.output();
    const std::optional<int> status = writer.end();
    if (c.stored) {
        EXPECT_EQ(status, std::optional<int>(0)) << writer.output();
        EXPECT_TRUE(pw::check_password(file, "yeni"));
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{".password-Ab12Cd", "password"}));
    } else {
        EXPECT_EQ(status, std::optional<int>(1)) << writer.output();
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{".password-Ab12Cd"});
    }
}

const LockCase kLockCases[] = {
    {"NoLockDaemon", ENOLCK, true},
    {"NotSupported", EOPNOTSUPP, true},
    {"NotForThisFile", EINVAL, true},
    {"OutOfMemory", ENOMEM, false},
};

INSTANTIATE_TEST_SUITE_P(Table, PasswordStoreLock, ::testing::ValuesIn(kLockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A FIFO at the password path, or a link to one, is found out before anything opens it: a writer
// waiting at it stays waiting.
TEST(PasswordStore, AFifoThereIsNeverOpened) {
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(fifo.c_str(), (dir / "link").c_str()), 0);
    xh::WaitingWriter writer(fifo);
    ASSERT_TRUE(xh::wait_until([&] { return writer.waiting(); }, xh::kEventually));
    for (const std::string& path : {fifo, dir / "link"}) {
        EXPECT_EQ(pw::stored(path), pw::Stored::unreadable) << path;
        EXPECT_TRUE(pw::has_password(path)) << path;
        EXPECT_FALSE(pw::check_password(path, "")) << path;
        EXPECT_TRUE(writer.waiting()) << "let through by a look at " << path;
    }
}

// Nor does the cleaner open a FIFO that has a temporary's name.
TEST(PasswordStore, TheCleanerNeverOpensAFifo) {
    TempDir dir;
    const std::string fifo = dir / ".password-Fifo00";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(age(fifo, kTwoMinutes));
    xh::WaitingWriter writer(fifo);
    ASSERT_TRUE(xh::wait_until([&] { return writer.waiting(); }, xh::kEventually));
    ASSERT_FALSE(pw::set_password(dir / "password", "yeni"));
    EXPECT_TRUE(pw::check_password(dir / "password", "yeni"));
    EXPECT_TRUE(writer.waiting()) << "the writer was let through";
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{".password-Fifo00", "password"}));
}

// Another copy renaming a new hash in while this one reads: a file replaced between the look at
// its kind and the open is looked at again, never taken for a damaged one.
TEST(PasswordStore, AFileReplacedWhileItIsReadIsStillAHash) {
    TempDir dir;
    const std::string path = dir / "password";
    ASSERT_FALSE(tk::password::set_password(path, "bir"));
    const std::string hash = read_file(path);
    std::atomic<bool> done{false};
    std::thread other([&] {
        for (int i = 0; !done.load(); ++i) {
            const std::string temp = dir / ("new-" + std::to_string(i % 2));
            write_file(temp, hash);
            ::rename(temp.c_str(), path.c_str());
        }
    });
    int unreadable = 0;
    for (int i = 0; i < 20000; ++i) {
        unreadable += tk::password::stored(path) == tk::password::Stored::unreadable;
    }
    done.store(true);
    other.join();
    EXPECT_EQ(unreadable, 0);
}

TEST(PasswordStore, FailuresAreReported) {
    TempDir dir;
    write_file(dir / "file", "x");
    EXPECT_TRUE(pw::set_password(dir / "file/password", "pw"));
    EXPECT_TRUE(pw::set_password("", "pw"));
}

TEST(PasswordStore, FileLocationFollowsTheSettings) {
    EnvGuard env;
    env.set("ORVANTA_PASSWORD_FILE", "/somewhere/pw");
    EXPECT_EQ(pw::password_file(), "/somewhere/pw");
    env.set("ORVANTA_PASSWORD_FILE", "");
    env.set("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(pw::password_file(), "/cfg/orvanta/password");
    env.set("XDG_CONFIG_HOME", nullptr);
    env.set("HOME", "/home/u");
    EXPECT_EQ(pw::password_file(), "/home/u/.config/orvanta/password");
}

TEST(Secret, HoldsUtf8AndRemovesWholeCharacters) {
    pw::Secret s;
    EXPECT_TRUE(s.empty());
    ASSERT_TRUE(s.append("a"));
    ASSERT_TRUE(s.append("ş"));
    ASSERT_TRUE(s.append("€"));
    EXPECT_EQ(s.view(), "aş€");
    EXPECT_EQ(s.characters(), 3u);
    s.pop_character();
    EXPECT_EQ(s.view(), "aş");
    s.pop_character();
    EXPECT_EQ(s.view(), "a");
    s.pop_character();
    s.pop_character();
    EXPECT_TRUE(s.empty());
}

TEST(Secret, StopsAtItsCapacityAndCompares) {
    pw::Secret a, b;
    for (std::size_t i = 0; i < pw::Secret::kCapacity; ++i) {
        ASSERT_TRUE(a.append("x"));
    }
    EXPECT_FALSE(a.append("x"));
    EXPECT_EQ(a.view().size(), pw::Secret::kCapacity);
    EXPECT_FALSE(a.same_as(b));
    a.clear();
    EXPECT_TRUE(a.same_as(b));
    ASSERT_TRUE(a.append("ab"));
    ASSERT_TRUE(b.append("ac"));
    EXPECT_FALSE(a.same_as(b));
    b.pop_character();
    ASSERT_TRUE(b.append("b"));
    EXPECT_TRUE(a.same_as(b));
}

}  // namespace
