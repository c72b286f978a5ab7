/*
 * Tests tk::files inside a TempDir, with the environment set through EnvGuard. PrivateFolder's
 * choice among XDG_RUNTIME_DIR, XDG_CACHE_HOME, HOME and TMPDIR is checked, along with its refusal
 * to go through links or through folders the user does not own alone, and the deadline removal of
 * only what this run made. The free functions Kill, MkDir, RmDir and FileCopy and BinaryReader are
 * tested too. Each PrivateFolder is built only after the variables are set, since path() is
 * checked right after. The calls return std::error_code, so EXPECT_FALSE on a result asserts
 * success and EXPECT_TRUE asserts a failure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "tests/services/support.h"

namespace {

using services_test::EnvGuard;
using services_test::give_away;
using services_test::read_file;
using services_test::TempDir;
using services_test::write_file;
namespace files = tk::files;

// Gives the type bits plus all permission bits (setuid, setgid and sticky too) of the entry
// itself, not of a link's target, so a result compares directly with S_IFDIR | 0700; a failed
// lstat gives 0, which matches no real entry.
mode_t mode_of(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & (S_IFMT | 07777) : 0;
}

// Also true for a dangling link, since lstat does not follow it.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Names, kinds, owners, modes, sizes and times of a folder's entries: any change shows.
std::string listing(const std::string& folder) {
    std::vector<std::string> lines;
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) {
        // A plain file or a missing path gives this fixed text, so a before and after listing of a
        // root that is no folder still compare equal.
        return "not a folder";
    }
    // Each entry is looked at relative to the open folder without following links, so a planted
    // link is listed as itself; the nanosecond mtime shows even a rewrite with the same bytes.
    while (const dirent* e = ::readdir(d)) {
        struct stat st {};
        const std::string name = e->d_name;
        if (name != "." && name != ".." &&
            ::fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            lines.push_back(name + " " + std::to_string(st.st_mode) + " " +
                            std::to_string(st.st_uid) + " " + std::to_string(st.st_size) + " " +
                            std::to_string(st.st_mtim.tv_sec) + "." +
                            std::to_string(st.st_mtim.tv_nsec));
        }
    }
    ::closedir(d);
    // readdir gives no set order, so lines are sorted to let two listings of an unchanged folder
    // compare equal.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& line : lines) {
        out += line + "\n";
    }
    return out;
}

// For each case the three variables are set, the chosen root is checked, its mode is checked, and
// the root is removed again. Empty and relative runtime values fall through to the cache value, a
// trailing slash is dropped from path(), null for both gives HOME/.cache, and missing folders on
// the way are made.
TEST(PrivateFolder, PrefersRuntimeThenCacheThenHomeAndMakesItOwnerOnly) {
    TempDir dir;
    struct Case {
        const char* runtime;
        const char* cache;
        std::string want;
    };
    const std::string run = dir / "run", cache = dir / "cache", cache_slash = cache + "/";
    const std::string deep = dir / "a/b/cache";
    const Case cases[] = {
        {run.c_str(), cache.c_str(), run},      {"", cache.c_str(), cache},
        {"relative/run", cache.c_str(), cache},  // relative values are ignored
        {nullptr, cache_slash.c_str(), cache},  {nullptr, nullptr, dir / "home/.cache"},
        {nullptr, deep.c_str(), deep},  // missing parents are made too
    };
    // HOME must exist for the HOME/.cache case; the other roots are left for PrivateFolder to
    // make.
    ASSERT_EQ(::mkdir((dir / "home").c_str(), 0700), 0);
    for (const auto& c : cases) {
        EnvGuard env;
        env.set("XDG_RUNTIME_DIR", c.runtime);
        env.set("XDG_CACHE_HOME", c.cache);
        env.set("HOME", (dir / "home").c_str());
        {
            const files::PrivateFolder folder("quorvid");
            EXPECT_EQ(folder.path(), c.want);
            // None of these roots is a folder made just for this run; that case is tested in
            // LastAFreshFolderThatGoesWithIt.
            EXPECT_FALSE(folder.made_for_this_run());
        }
        // Checked after the object is gone: a chosen root stays, owner-only, when the
        // PrivateFolder is destroyed.
        EXPECT_EQ(mode_of(c.want), S_IFDIR | 0700u) << c.want;
        ::rmdir(c.want.c_str());
    }
}

// A root the steps cannot trust is passed over for the next one, and left as it was.
struct UntrustedRootCase {
    const char* name;
    // Spoils the fresh 0700 run folder: the root itself, or the quorvid entry inside it.
    std::function<void(const std::string& root)> make;
    bool needs_root;  // giving a folder away
};

// Lets gtest show a failing parameter by its case name rather than by the bytes of the struct.
void PrintTo(const UntrustedRootCase& c, std::ostream* os) {
    *os << c.name;
}

// The first four cases spoil the root itself. The last four leave the root sound but put something
// other than an owner-only folder of the user at quorvid, and that too must make the steps pass
// the root over.
const UntrustedRootCase kUntrustedRoots[] = {
    {"SharedStickyFolder", [](const std::string& r) { ::chmod(r.c_str(), 01777); }, false},
    {"WritableByItsGroup", [](const std::string& r) { ::chmod(r.c_str(), 0770); }, false},
    {"AnotherUsersFolder", [](const std::string& r) { give_away(r); }, true},
    {"PlainFile",
     [](const std::string& r) {
         ::rmdir(r.c_str());
         // The run folder is replaced by a plain file of the same name, so the root is no folder
         // at all.
         write_file(r, "x");
     },
     false},
    {"PlainFileNamedQuorvid", [](const std::string& r) { write_file(r + "/quorvid", "x"); }, false},
    {"FifoNamedQuorvid", [](const std::string& r) { ::mkfifo((r + "/quorvid").c_str(), 0600); },
     false},
    {"QuorvidWritableByOthers",
     [](const std::string& r) {
         ::mkdir((r + "/quorvid").c_str(), 0777);
         ::chmod((r + "/quorvid").c_str(), 0777);
     },
     false},
    {"QuorvidOfAnotherUser",
     [](const std::string& r) {
         ::mkdir((r + "/quorvid").c_str(), 0700);
         // Only root can change an owner, hence needs_root for this case.
         give_away(r + "/quorvid");
     },
     true},
};

class UntrustedRoot : public ::testing::TestWithParam<UntrustedRootCase> {};

TEST_P(UntrustedRoot, IsPassedOverAndLeftAsItWas) {
    const UntrustedRootCase& c = GetParam();
    if (c.needs_root && ::geteuid() != 0) {
        GTEST_SKIP() << "giving a folder away needs root";
    }
    TempDir dir;
    const std::string run = dir / "run", cache = dir / "cache";
    ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
    // The listing is taken after the damage and before PrivateFolder starts, so anything the steps
    // change while trying this root shows at the end.
    c.make(run);
    const std::string before = listing(run);
    EnvGuard env;
    env.set("XDG_RUNTIME_DIR", run.c_str());
    env.set("XDG_CACHE_HOME", cache.c_str());
    {
        const files::PrivateFolder folder("quorvid");
        // cache was not made beforehand; its being chosen shows that run was passed over.
        EXPECT_EQ(folder.path(), cache);
        // MkDir succeeds in the cache root, giving the quorvid folder checked at the end.
        EXPECT_FALSE(folder.MkDir("quorvid"));
    }
    EXPECT_EQ(listing(run), before);
    // The quorvid folder made in a chosen root outlives the object.
    EXPECT_TRUE(exists(cache + "/quorvid"));
}

// The lambda turns each case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(PrivateFolder, UntrustedRoot, ::testing::ValuesIn(kUntrustedRoots),
                         [](const auto& info) { return std::string(info.param.name); });

// With no root it can trust, a folder of its own for this one only, gone again afterwards.
TEST(PrivateFolder, LastAFreshFolderThatGoesWithIt) {
    TempDir dir;
    // Both roots are sticky and writable by all (01777), the state SharedStickyFolder shows is
    // refused. TMPDIR is in the same state, yet the fresh folder is made inside it.
    const std::string shared = dir / "shared", temp = dir / "tmp";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::mkdir(temp.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(temp.c_str(), 01777), 0);
    EnvGuard env;
    env.set("XDG_RUNTIME_DIR", shared.c_str());
    env.set("XDG_CACHE_HOME", shared.c_str());
    env.set("TMPDIR", temp.c_str());
    std::string made;
    {
        const files::PrivateFolder folder("quorvid");
        made = folder.path();
        EXPECT_TRUE(folder.made_for_this_run());
        // rfind at position 0 is a prefix check: the fresh folder lies under TMPDIR.
        EXPECT_EQ(made.rfind(temp + "/", 0), 0u) << made;
        EXPECT_EQ(mode_of(made), S_IFDIR | 0700u);
        // The folder is left empty again before the object goes, so its removal at destruction is
        // not hindered by contents.
        EXPECT_FALSE(folder.MkDir("quorvid"));
        EXPECT_FALSE(folder.RmDir("quorvid"));
    }
    // The fresh folder goes with the object.
    EXPECT_FALSE(exists(made));
    // An empty listing means the refused shared root got nothing.
    EXPECT_EQ(listing(shared), "");
}

// What a close signal's deadline removes (remove_private_files_now) is what this run made and has
// not removed yet; a name another copy holds by then is that copy's.
struct DeadlineCase {
    const char* name;
    // The steps of this run and of another copy, in the folder's root, before the deadline.
    std::function<void(const files::PrivateFolder&, const std::string& root)> steps;
    std::string left;  // "quorvid" and its file as listing() shows them, in short
};

// Lets gtest show a failing parameter by its case name.
void PrintTo(const DeadlineCase& c, std::ostream* os) {
    *os << c.name;
}

// Writes bytes to quorvid's file through PrivateFolder::create. The callback gets the open
// descriptor and turns a short write into errno's code, so save fails on a short write as well as
// wherever create fails.
std::error_code save(const files::PrivateFolder& folder, const std::string& bytes) {
    return folder.create("quorvid/zembrola.com", [&](int fd) {
        return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())
                   ? std::error_code{}
                   : std::error_code(errno, std::generic_category());
    });
}

const DeadlineCase kDeadlineCases[] = {
    {"WhatThisRunMadeGoes",
     [](const files::PrivateFolder& f, const std::string&) {
         // This run makes both the folder and the file, so the deadline removes both and "nothing"
         // is left.
         EXPECT_FALSE(f.MkDir("quorvid"));
         EXPECT_FALSE(save(f, "ours"));
     },
     "nothing"},
    {"AnotherCopysFileWhereOursWouldGo",
     [](const files::PrivateFolder& f, const std::string& root) {
         // Another copy's folder and file come first, so MkDir and create both fail and this run
         // holds neither; the file keeps "theirs".
         ASSERT_EQ(::mkdir((root + "/quorvid").c_str(), 0700), 0);
         write_file(root + "/quorvid/zembrola.com", "theirs");
         EXPECT_TRUE(f.MkDir("quorvid"));
         EXPECT_TRUE(save(f, "ours"));
     },
     "theirs"},
    {"AnotherCopysFileMadeAfterOursWasRemoved",
     [](const files::PrivateFolder& f, const std::string& root) {
         EXPECT_FALSE(f.MkDir("quorvid"));
         EXPECT_FALSE(save(f, "ours"));
         // Kill succeeds, so this run gives up the name. The file written right after belongs to
         // another copy and must survive the deadline, though the folder is this run's.
         EXPECT_FALSE(f.Kill("quorvid/zembrola.com"));
         write_file(root + "/quorvid/zembrola.com", "theirs");
     },
     "theirs"},
};

class DeadlineRemoval : public ::testing::TestWithParam<DeadlineCase> {};

TEST_P(DeadlineRemoval, TakesOnlyWhatThisRunMadeAndStillHas) {
    TempDir dir;
    const std::string run = dir / "run";
    ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
    EnvGuard env;
    env.set("XDG_RUNTIME_DIR", run.c_str());
    const files::PrivateFolder folder("quorvid");
    ASSERT_EQ(folder.path(), run);
    GetParam().steps(folder, run);
    // Runs while folder is still alive, so only the deadline removal can have taken anything.
    files::remove_private_files_now();
    const std::string file = run + "/quorvid/zembrola.com";
    // The outcome is reduced to one word: the file's bytes, "an empty folder", or "nothing".
    EXPECT_EQ(exists(file)               ? read_file(file)
              : exists(run + "/quorvid") ? "an empty folder"
                                         : "nothing",
              GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(PrivateFolder, DeadlineRemoval, ::testing::ValuesIn(kDeadlineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrivateFolder, StepsFollowNoLink) {
    TempDir dir;
    const std::string run = dir / "run", elsewhere = dir / "elsewhere";
    ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    write_file(elsewhere + "/zembrola.com", "canary");
    // quorvid is a link to a folder outside the root holding a canary; every step below must act
    // on the link, never through it.
    ASSERT_EQ(::symlink(elsewhere.c_str(), (run + "/quorvid").c_str()), 0);
    EnvGuard env;
    env.set("XDG_RUNTIME_DIR", run.c_str());
    const files::PrivateFolder folder("quorvid");
    ASSERT_EQ(folder.path(), run);
    const auto write_x = [](int fd) {
        return ::write(fd, "x", 1) == 1 ? std::error_code{}
                                        : std::make_error_code(std::errc::io_error);
    };

    // Kill, create and open_to_read through the link all fail, and fd stays -1, so no descriptor
    // is handed out.
    EXPECT_TRUE(folder.Kill("quorvid/zembrola.com"));
    EXPECT_TRUE(folder.create("quorvid/zembrola.com", write_x));
    int fd = -1;
    EXPECT_TRUE(folder.open_to_read("quorvid/zembrola.com", fd));
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(read_file(elsewhere + "/zembrola.com"), "canary");

    // The link goes as a link; then the folder is made anew, owner-only.
    EXPECT_FALSE(folder.RmDir("quorvid"));
    // exists uses lstat, so this shows that the link itself is gone.
    EXPECT_FALSE(exists(run + "/quorvid"));
    EXPECT_EQ(read_file(elsewhere + "/zembrola.com"), "canary");
    ASSERT_FALSE(folder.MkDir("quorvid"));
    EXPECT_EQ(mode_of(run + "/quorvid"), S_IFDIR | 0700u);

    // The file is only ever made anew, never through a link left at its name.
    ASSERT_EQ(::symlink((elsewhere + "/planted").c_str(), (run + "/quorvid/zembrola.com").c_str()),
              0);
    // create only makes a file anew. A link planted at the name gives file_exists, and the link's
    // target is never made.
    EXPECT_EQ(folder.create("quorvid/zembrola.com", write_x), std::errc::file_exists);
    EXPECT_FALSE(exists(elsewhere + "/planted"));
    // Kill removes the planted link itself, freeing the name.
    EXPECT_FALSE(folder.Kill("quorvid/zembrola.com"));
    ASSERT_FALSE(folder.create("quorvid/zembrola.com", write_x));
    // A file made by create is a regular file, owner read and write only.
    EXPECT_EQ(mode_of(run + "/quorvid/zembrola.com"), S_IFREG | 0600u);
    // A second create on this run's own file also gives file_exists, so create never overwrites.
    EXPECT_EQ(folder.create("quorvid/zembrola.com", write_x), std::errc::file_exists);
    // A name that climbs out with .. is refused as invalid_argument, and the canary is still
    // intact.
    EXPECT_EQ(folder.Kill("../elsewhere/zembrola.com"), std::errc::invalid_argument);
    EXPECT_EQ(read_file(elsewhere + "/zembrola.com"), "canary");
}

// What is read back is a regular file of the user's; nothing put there can make the open wait.
TEST(PrivateFolder, ReadsBackOnlyARegularFileOfTheUsers) {
    TempDir dir;
    const std::string run = dir / "run";
    ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((run + "/quorvid").c_str(), 0700), 0);
    write_file(dir / "theirs", "their picture");
    EnvGuard env;
    env.set("XDG_RUNTIME_DIR", run.c_str());
    const files::PrivateFolder folder("quorvid");
    ASSERT_EQ(folder.path(), run);
    // name is relative to the root for PrivateFolder calls; at is the full path for direct system
    // calls.
    const std::string name = "quorvid/zembrola.com", at = run + "/" + name;

    struct Case {
        const char* what;
        // Puts something other than a regular file of the user's at the name; it returns whether
        // the setup worked.
        std::function<bool()> plant;
        bool needs_root;
    };
    const Case cases[] = {
        {"a FIFO", [&] { return ::mkfifo(at.c_str(), 0600) == 0; }, false},
        {"a link to a picture",
         [&] { return ::symlink((dir / "theirs").c_str(), at.c_str()) == 0; }, false},
        {"a folder", [&] { return ::mkdir(at.c_str(), 0700) == 0; }, false},
        {"another user's file",
         [&] {
             write_file(at, "their picture");
             return give_away(at);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && ::geteuid() != 0) {
            // GTEST_SKIP would end the whole test, including the cases after this one and the
            // read-back at the end, so the skip is only printed.
            std::cout << "[  SKIPPED ] " << c.what << ": giving a file away needs root\n";
            continue;
        }
        ASSERT_TRUE(c.plant());
        files::BinaryReader reader;
        // open gives an error and the reader stays closed. For the FIFO, open must fail at once
        // rather than wait for a writer, as a plain blocking open would.
        EXPECT_TRUE(reader.open(folder, name));
        EXPECT_FALSE(reader.is_open());
        ::unlink(at.c_str());
        ::rmdir(at.c_str());
    }
    // A regular file of the user's does read back: 4 bytes into an 8-byte buffer.
    write_file(at, "0123");
    files::BinaryReader reader;
    ASSERT_FALSE(reader.open(folder, name));
    char buf[8] = {};
    EXPECT_EQ(reader.read(buf, sizeof buf), 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
}

// The folders on the way must be the user's own too, also when they change after the choice.
TEST(PrivateFolder, WalksOnlyThroughFoldersOfTheUsers) {
    TempDir dir;
    const std::string run = dir / "run", quorvid = run + "/quorvid";
    ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
    EnvGuard env;
    env.set("XDG_RUNTIME_DIR", run.c_str());
    const files::PrivateFolder folder("quorvid");
    ASSERT_EQ(folder.path(), run);
    ASSERT_FALSE(folder.MkDir("quorvid"));
    write_file(quorvid + "/zembrola.com", "x");
    // The file was written while quorvid was 0700. Making the folder writable by all afterwards
    // must stop Kill from walking through it, and the file stays.
    ASSERT_EQ(::chmod(quorvid.c_str(), 0777), 0);
    EXPECT_EQ(folder.Kill("quorvid/zembrola.com"), std::errc::operation_not_permitted);
    EXPECT_TRUE(exists(quorvid + "/zembrola.com"));
    // Only root can give the folder away. 0700 is restored first, so ownership alone is why Kill
    // is refused.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(quorvid.c_str(), 0700), 0);
        ASSERT_TRUE(give_away(quorvid));
        EXPECT_EQ(folder.Kill("quorvid/zembrola.com"), std::errc::operation_not_permitted);
        EXPECT_TRUE(exists(quorvid + "/zembrola.com"));
    }
}

TEST(Files, KillRemovesALinkButNotItsTarget) {
    TempDir dir;
    write_file(dir / "target", "data");
    ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
    // Kill removes the link; the target keeps its bytes.
    EXPECT_FALSE(files::Kill(dir / "link"));
    EXPECT_FALSE(exists(dir / "link"));
    EXPECT_EQ(read_file(dir / "target"), "data");
    // Once the link is gone, a second Kill reports no_such_file_or_directory.
    EXPECT_EQ(files::Kill(dir / "link"), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(files::Kill(dir / "target"));
    EXPECT_FALSE(exists(dir / "target"));
}

TEST(Files, FoldersAreMadeOwnerOnlyAndRemovedOnlyWhenEmpty) {
    TempDir dir;
    const std::string folder = dir / "quorvid";
    // MkDir makes an owner-only folder; a second MkDir on the same name gives file_exists.
    EXPECT_FALSE(files::MkDir(folder));
    EXPECT_EQ(mode_of(folder), S_IFDIR | 0700u);
    EXPECT_EQ(files::MkDir(folder), std::errc::file_exists);
    write_file(folder + "/other", "x");
    // RmDir refuses a folder that is not empty and removes nothing inside it.
    EXPECT_TRUE(files::RmDir(folder));
    EXPECT_TRUE(exists(folder + "/other"));
    ASSERT_FALSE(files::Kill(folder + "/other"));
    // Once empty, the folder is removed, and a further RmDir reports it missing.
    EXPECT_FALSE(files::RmDir(folder));
    EXPECT_FALSE(exists(folder));
    EXPECT_EQ(files::RmDir(folder), std::errc::no_such_file_or_directory);
}

TEST(Files, FileCopyReplacesTheTarget) {
    TempDir dir;
    // Each byte is i*31 mod 251, so a dropped, repeated or reordered block shows.
    std::string big(300000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i * 31 % 251);
    }
    write_file(dir / "view.exe", big);
    ::chmod((dir / "view.exe").c_str(), 0755);
    // The old target is longer than the source, so a copy that does not cut the target to length
    // would leave a tail behind.
    write_file(dir / "view.scr", std::string(500000, 'o'));
    EXPECT_FALSE(files::FileCopy(dir / "view.exe", dir / "view.scr"));
    EXPECT_EQ(read_file(dir / "view.scr"), big);
    // A target that did not exist is made, and it keeps the owner-execute bit of the 0755 source.
    EXPECT_FALSE(files::FileCopy(dir / "view.exe", dir / "fresh.scr"));
    EXPECT_EQ(read_file(dir / "fresh.scr"), big);
    EXPECT_EQ(mode_of(dir / "fresh.scr") & 0100, 0100u);  // still a program
}

TEST(Files, FileCopyFailsOnAMissingSourceAndLeavesTheTargetAlone) {
    TempDir dir;
    write_file(dir / "view.scr", "old");
    // A missing source gives an error, and the existing target keeps its old bytes.
    EXPECT_EQ(files::FileCopy(dir / "missing.exe", dir / "view.scr"),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(read_file(dir / "view.scr"), "old");
    EXPECT_FALSE(exists(dir / "new.scr"));
    // With a missing source, no empty target is made either.
    EXPECT_TRUE(files::FileCopy(dir / "missing.exe", dir / "new.scr"));
    EXPECT_FALSE(exists(dir / "new.scr"));
    write_file(dir / "a", "abc");
    // Missing folders on the way to the target are not made, so the copy fails.
    EXPECT_TRUE(files::FileCopy(dir / "a", dir / "no/such/folder/b"));
}

TEST(Files, FileCopyOntoItselfKeepsTheBytes) {
    TempDir dir;
    write_file(dir / "a", "abc");
    ASSERT_EQ(::symlink((dir / "a").c_str(), (dir / "alias").c_str()), 0);
    // alias is a link to a, so this copies a file onto itself. The result is left unchecked;
    // either outcome passes as long as a keeps its bytes.
    files::FileCopy(dir / "a", dir / "alias");
    EXPECT_EQ(read_file(dir / "a"), "abc");
}

TEST(Files, BinaryReaderReadsInSequenceAndShortAtTheEnd) {
    TempDir dir;
    write_file(dir / "f", "0123456789");
    files::BinaryReader reader;
    // A new reader is closed.
    EXPECT_FALSE(reader.is_open());
    ASSERT_FALSE(reader.open(dir / "f"));
    EXPECT_TRUE(reader.is_open());
    char buf[8] = {};
    // Each read goes on where the last one stopped.
    EXPECT_EQ(reader.read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(reader.read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "4567");
    // Near the end, a read gives only the 2 bytes left; after that it gives 0.
    EXPECT_EQ(reader.read(buf, 8), 2u);
    EXPECT_EQ(std::string(buf, 2), "89");
    EXPECT_EQ(reader.read(buf, 8), 0u);
    reader.close();
    EXPECT_FALSE(reader.is_open());
    // Reading a closed reader gives 0.
    EXPECT_EQ(reader.read(buf, 8), 0u);
    // A failed open reports why and leaves the reader closed.
    EXPECT_EQ(reader.open(dir / "missing"), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(reader.is_open());
}

// A read that fails (of a folder: it opens for reading, but reading it is refused) is told apart
// from the end of a file, and the reason stays after close, until the next open.
TEST(Files, BinaryReaderKeepsWhyAReadFailed) {
    TempDir dir;
    write_file(dir / "f", "01");
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0700), 0);
    files::BinaryReader reader;
    char buf[8] = {};
    ASSERT_FALSE(reader.open(dir / "f"));
    // Two bytes and then 0, with no error set: the end of the file.
    EXPECT_EQ(reader.read(buf, sizeof buf), 2u);
    EXPECT_EQ(reader.read(buf, sizeof buf), 0u);
    EXPECT_FALSE(reader.error()) << "the end of a file is no failure";

    ASSERT_FALSE(reader.open(dir / "sub"));
    EXPECT_EQ(reader.read(buf, sizeof buf), 0u);
    // The same 0 from read, but now error() tells the failure apart from the end of a file.
    EXPECT_EQ(reader.error(), std::errc::is_a_directory);
    reader.close();
    // The reason is still there after close.
    EXPECT_EQ(reader.error(), std::errc::is_a_directory);

    ASSERT_FALSE(reader.open(dir / "f"));
    // The next open clears the reason.
    EXPECT_FALSE(reader.error());
    EXPECT_EQ(reader.read(buf, sizeof buf), 2u);
}

}  // namespace
