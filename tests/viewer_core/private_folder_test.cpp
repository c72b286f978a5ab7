// The built viewer with the texture step's folder in places a hostile or unlucky user leaves it:
// it still shows the panorama, touches nothing outside its own folder and leaves nothing behind,
// also when a signal ends it during the start-up.
#include "tests/harness/xharness.h"  // first: it brings GoogleTest in before Xlib
#include "tests/services/support.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

using services_test::entries;
using services_test::give_away;
using services_test::kOtherUser;
using services_test::read_file;
using services_test::write_file;

// The title the viewer window must appear under in every layout.
constexpr const char* kCaption = "Orvanta Ekran Koruyucusu";

// Reachable for a program run as another user, whatever $TMPDIR the tests were given.
struct TempDir : xh::TempDir {
    // Every case builds its folders in here, so a viewer run through setpriv as kOtherUser can
    // still walk to them.
    TempDir() : xh::TempDir("folders", Reach::Everyone) {}
};

// Made 0700 and then set by chmod, because mkdir's mode passes through the umask while chmod sets
// exact bits such as 01777; chmod comes before lchown, and any failure, an existing path included,
// throws.
void folder(const std::string& path, mode_t mode, uid_t owner = ::geteuid()) {
    if (::mkdir(path.c_str(), 0700) != 0 || ::chmod(path.c_str(), mode) != 0 ||
        ::lchown(path.c_str(), owner, owner) != 0) {
        throw std::runtime_error("cannot make " + path);
    }
}

// Uses lstat, not stat: a link counts even when it is dangling, so a quorvid link left pointing at
// nothing still fails the gone check.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A folder and what it holds, two levels down, without following links: kinds, owners, modes,
// sizes and change times. Anything written, made or deleted there shows.
std::string snapshot(const std::string& path, int depth = 2) {
    // Each line holds mode, owner, size and change time to the nanosecond; a missing path gives
    // its own line, so a deletion shows too.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return "missing\n";
    }
    std::string out = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " +
                      std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                      std::to_string(st.st_mtim.tv_nsec) + "\n";
    // Depth 2 lists the folder, its entries and their entries' lines; e.g. for shared that is
    // shared, quorvid and quorvid's two files, but nothing below them.
    if (!S_ISDIR(st.st_mode) || depth == 0) {
        return out;
    }
    std::vector<std::string> names;
    if (DIR* d = ::opendir(path.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(d);
    }
    // Sorted so that readdir order cannot make two equal folders compare unequal.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        out += name + ": " + snapshot(path + "/" + name, depth - 1);
    }
    return out;
}

// How the folders were left for the viewer, and where it may leave nothing behind.
struct Layout {
    // Set for the viewer; start_viewer unsets any of XDG_RUNTIME_DIR, XDG_CACHE_HOME and TMPDIR
    // not named here.
    std::map<std::string, std::string> env{};
    std::vector<std::string> untouched{};   // folders nothing may change
    std::vector<std::string> left_empty{};  // folders that must hold nothing afterwards
    std::vector<std::string> gone{};        // names that must not exist afterwards
    bool as_other_user = false;
};

struct FolderCase {
    const char* name;
    std::function<Layout(const TempDir&)> make;
    bool needs_root;  // giving a folder away, or running the viewer as another user
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

const FolderCase kCases[] = {
    {"LinkNamedQuorvid",
     [](const TempDir& d) {
         folder(d / "run", 0700);
         folder(d / "elsewhere", 0700);
         write_file(d / "elsewhere/zembrola.com", "canary");
         ::symlink("../elsewhere", (d / "run/quorvid").c_str());
         return Layout{.env = {{"XDG_RUNTIME_DIR", d / "run"}, {"XDG_CACHE_HOME", d / "cache"}},
                       .untouched = {d / "elsewhere"},
                       .gone = {d / "run/quorvid"}};
     },
     false},
    {"PlainFileNamedQuorvid",
     [](const TempDir& d) {
         folder(d / "run", 0700);
         // A plain file takes the name quorvid; run must stay as it was, file included, and the
         // cache folder must end empty.
         write_file(d / "run/quorvid", "not a folder");
         return Layout{.env = {{"XDG_RUNTIME_DIR", d / "run"}, {"XDG_CACHE_HOME", d / "cache"}},
                       .untouched = {d / "run"},
                       .left_empty = {d / "cache"}};
     },
     false},
    {"SharedRootWithAnotherUsersOpenQuorvid",
     [](const TempDir& d) {
         // A sticky world-writable runtime root where another user already owns an open quorvid
         // holding a FIFO under the viewer's file name and a picture of theirs; opening a FIFO for
         // writing blocks until a reader comes, and nothing under shared may change.
         folder(d / "shared", 01777);
         folder(d / "shared/quorvid", 0777, kOtherUser);
         ::mkfifo((d / "shared/quorvid/zembrola.com").c_str(), 0666);
         write_file(d / "shared/quorvid/theirs.bmp", "their picture");
         give_away(d / "shared/quorvid/zembrola.com");
         give_away(d / "shared/quorvid/theirs.bmp");
         return Layout{.env = {{"XDG_RUNTIME_DIR", d / "shared"}, {"XDG_CACHE_HOME", d / "cache"}},
                       .untouched = {d / "shared"},
                       .left_empty = {d / "cache"}};
     },
     true},
    {"RootOfAnotherUser",
     [](const TempDir& d) {
         // The runtime folder is private but belongs to kOtherUser; the cache folder must take the
         // step and end empty.
         folder(d / "run", 0700, kOtherUser);
         return Layout{.env = {{"XDG_RUNTIME_DIR", d / "run"}, {"XDG_CACHE_HOME", d / "cache"}},
                       .untouched = {d / "run"},
                       .left_empty = {d / "cache"}};
     },
     true},
    {"NoRootToTrustAtAll",
     [](const TempDir& d) {
         // Neither XDG folder can be trusted, one being shared and one another user's, so only the
         // sticky TMPDIR is left, and it must end empty.
         folder(d / "shared", 01777);
         folder(d / "theirs", 0700, kOtherUser);
         folder(d / "tmp", 01777);
         return Layout{.env = {{"XDG_RUNTIME_DIR", d / "shared"},
                               {"XDG_CACHE_HOME", d / "theirs"},
                               {"TMPDIR", d / "tmp"}},
                       .untouched = {d / "shared", d / "theirs"},
                       .left_empty = {d / "tmp"}};
     },
     true},
    {"RootTheUserCannotWrite",
     [](const TempDir& d) {
         // The viewer runs as the owner of run, but run is 0500, so it cannot write there, and the
         // cache folder must end empty.
         folder(d / "run", 0500, kOtherUser);
         folder(d / "cache", 0700, kOtherUser);
         return Layout{.env = {{"XDG_RUNTIME_DIR", d / "run"}, {"XDG_CACHE_HOME", d / "cache"}},
                       .untouched = {d / "run"},
                       .left_empty = {d / "cache"},
                       .as_other_user = true};
     },
     true},
    {"HomeTheUserCannotWriteAndNoXdgFolders",
     [](const TempDir& d) {
         // Only HOME and TMPDIR are set; home belongs to the root user running the tests and is
         // 0755, so the viewer, running as kOtherUser, cannot write in it.
         folder(d / "home", 0755);
         folder(d / "tmp", 01777);
         return Layout{.env = {{"HOME", d / "home"}, {"TMPDIR", d / "tmp"}},
                       .untouched = {d / "home"},
                       .left_empty = {d / "tmp"},
                       .as_other_user = true};
     },
     true},
};

bool found_in_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    // Falls back to /usr/bin:/bin when PATH is unset; e.g. that value checks /usr/bin/setpriv,
    // then /bin/setpriv, after which start passes the end and the loop stops.
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) {
            end = dirs.size();
        }
        if (::access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// The viewer started as a person starts it, here or as another user; XDG folders not named by
// the layout are taken away.
std::unique_ptr<xh::Process> start_viewer(const xh::Xvfb& server, const Layout& layout) {
    std::vector<std::string> argv{ORVANTA_BINARY, "/S"};
    if (layout.as_other_user) {
        const std::string id = std::to_string(kOtherUser);
        // setpriv sets the real and effective user and group ids to kOtherUser and drops
        // supplementary groups; -- ends its options, so the viewer's own arguments pass through.
        argv.insert(argv.begin(),
                    {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"});
    }
    std::vector<std::string> unset;
    // Unset explicitly so the test runner's own values cannot point the viewer at a folder the
    // layout does not watch.
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "TMPDIR"}) {
        if (!layout.env.contains(name)) {
            unset.emplace_back(name);
        }
    }
    std::map<std::string, std::string> env = layout.env;
    // emplace keeps a value the layout already set; disabling Mesa's shader cache keeps the GL
    // driver from writing into the cache or home folders the checks watch.
    env.emplace("MESA_SHADER_CACHE_DISABLE", "true");
    return std::make_unique<xh::Process>(server, argv, env, unset);
}

class TextureFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(TextureFolder, ThePanoramaIsShownAndNothingOutsideItsFolderIsTouched) {
    const FolderCase& c = GetParam();
    // Checked before make runs, since giving a folder to kOtherUser throws without root.
    if (c.needs_root && ::geteuid() != 0) {
        GTEST_SKIP() << "needs root: another user must own a folder or run the viewer";
    }
    TempDir dir;
    const Layout layout = c.make(dir);
    if (layout.as_other_user && !found_in_path("setpriv")) {
        GTEST_SKIP() << "setpriv (util-linux) is needed to run the viewer as another user";
    }
    // Taken before the server and viewer start, in the order of untouched, so index i after the
    // run matches.
    std::vector<std::string> before;
    for (const std::string& path : layout.untouched) {
        before.push_back(snapshot(path));
    }
    const std::string canary = read_file(dir / "elsewhere/zembrola.com");

    xh::Xvfb server;
    Display* dpy = server.display();
    const auto program = start_viewer(server, layout);
    const Window w = xh::wait_for_window(dpy, kCaption, xh::kEventually);
    ASSERT_NE(w, 0u) << "the viewer window did not appear";
    EXPECT_TRUE(xh::wait_until(
        [&] { return xh::geometry(dpy, w).viewable && xh::panorama_shown(dpy); }, xh::kEventually))
        << "no panorama on the screen";
    // The texture exists: the step is over and its folder cleared.
    for (const std::string& path : layout.left_empty) {
        EXPECT_EQ(entries(path), std::vector<std::string>{}) << path;
    }

    // Checked before the signal, so a viewer that already ended is reported as such rather than as
    // a failed kill.
    ASSERT_TRUE(program->running()) << "the viewer ended by itself";
    ASSERT_EQ(::kill(program->pid(), SIGTERM), 0);
    const auto status = program->wait_exit(xh::kEventually);
    ASSERT_TRUE(status.has_value()) << "still running after SIGTERM";
    // SIGTERM must take the viewer's ordinary end, with exit status 0.
    EXPECT_EQ(*status, 0);

    for (std::size_t i = 0; i < layout.untouched.size(); ++i) {
        EXPECT_EQ(snapshot(layout.untouched[i]), before[i]) << layout.untouched[i];
    }
    EXPECT_EQ(read_file(dir / "elsewhere/zembrola.com"), canary);
    for (const std::string& path : layout.gone) {
        EXPECT_FALSE(exists(path)) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TextureFolder, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SignalCase {
    const char* name;
    int signal;
    bool fresh_folder;  // no root to trust: the folder made for this run must go too
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class InterruptedStart : public ::testing::TestWithParam<SignalCase> {};

// The signal comes while the temporary file exists: the step finishes, then the viewer ends on
// its own end path, having left no file and no folder.
TEST_P(InterruptedStart, LeavesNoTemporaryFileOrFolder) {
    const SignalCase& c = GetParam();
    TempDir dir;
    Layout layout;
    std::string file;
    // For a fresh folder, both XDG variables name the shared sticky folder and TMPDIR a private
    // tmp, where the viewer makes a folder under a name the test does not know; otherwise the
    // file's path under run is fixed.
    if (c.fresh_folder) {
        folder(dir / "shared", 01777);
        folder(dir / "tmp", 0700);
        layout.env = {{"XDG_RUNTIME_DIR", dir / "shared"},
                      {"XDG_CACHE_HOME", dir / "shared"},
                      {"TMPDIR", dir / "tmp"}};
    } else {
        folder(dir / "run", 0700);
        layout.env = {{"XDG_RUNTIME_DIR", dir / "run"}};
        file = dir / "run/quorvid/zembrola.com";
    }
    xh::Xvfb server;
    const auto program = start_viewer(server, layout);
    // In the fresh case, each entry of tmp is tried for a quorvid/zembrola.com beneath it.
    const auto file_there = [&] {
        if (!c.fresh_folder) {
            return exists(file);
        }
        for (const std::string& made : entries(dir / "tmp")) {
            if (exists(dir / "tmp/" + made + "/quorvid/zembrola.com")) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(
        xh::wait_until([&] { return file_there() || !program->running(); }, xh::kEventually));
    ASSERT_TRUE(program->running()) << "the viewer ended before the temporary file was seen";
    // Sent as soon as the file is seen, while the texture step is still under way.
    ASSERT_EQ(::kill(program->pid(), c.signal), 0);
    const auto status = program->wait_exit(xh::kEventually);
    ASSERT_TRUE(status.has_value()) << "still running after the signal";
    EXPECT_EQ(*status, 0) << "not ended by its own end path";
    // In the fresh case, the folder the viewer made in tmp must be gone, and shared must hold
    // nothing; otherwise run must be empty, quorvid included.
    if (c.fresh_folder) {
        EXPECT_EQ(entries(dir / "tmp"), std::vector<std::string>{});
        EXPECT_EQ(entries(dir / "shared"), std::vector<std::string>{});
    } else {
        EXPECT_EQ(entries(dir / "run"), std::vector<std::string>{});
    }
}

// Three signals with a fixed runtime folder, and SIGINT once more where the viewer must make and
// remove its own folder.
INSTANTIATE_TEST_SUITE_P(Signals, InterruptedStart,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT, false},
                                           SignalCase{"Terminate", SIGTERM, false},
                                           SignalCase{"HangUp", SIGHUP, false},
                                           SignalCase{"InterruptInAFreshFolder", SIGINT, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
