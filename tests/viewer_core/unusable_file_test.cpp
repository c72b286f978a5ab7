// The built viewer where its temporary picture file cannot be used: something of the user's in
// its place, a file size or descriptor limit, a full file system, a $TMPDIR it cannot use, a
// read-back that stops early. The panorama is shown all the same, one line says which step
// failed, and nothing is left behind.
#include "tests/viewer_core/viewer_run.h"

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/faults/faults.h"

namespace {

using services_test::entries;
using services_test::TempDir;
using services_test::write_file;
using viewer_run::panorama_on_screen;
using viewer_run::ViewerRun;

// The runs that fall back to /tmp run as a user of this test process's own (no two processes
// running at once share a pid), so that what one leaves there is told apart from what other runs,
// of this suite or of another one beside it, make and remove there meanwhile.
uid_t fallback_user() {
    return 100000 + static_cast<uid_t>(::getpid());
}

// Folders made for a run in /tmp by that user.
std::set<std::string> fallback_folders(uid_t user) {
    std::set<std::string> found;
    for (const std::string& name : entries("/tmp")) {
        struct stat st {};
        if (name.starts_with("orvanta-") && ::lstat(("/tmp/" + name).c_str(), &st) == 0 &&
            st.st_uid == user) {
            found.insert(name);
        }
    }
    return found;
}

void folder(const std::string& path, mode_t mode) {
    ::mkdir(path.c_str(), 0700);
    ::chmod(path.c_str(), mode);
}

// A small file system of its own; unmounted when this goes.
class SmallFileSystem {
  public:
    explicit SmallFileSystem(const std::string& path) : path_(path) {
        folder(path, 0700);
        mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=2m,mode=0700") == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) {
            ::umount2(path_.c_str(), MNT_DETACH);
        }
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return mounted_; }

  private:
    std::string path_;
    bool mounted_ = false;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct Layout {
    std::map<std::string, std::string> env;
    std::string script;       // run by sh with the viewer as $0; empty: the viewer itself
    const char* failed_step;  // what the line names; nullptr: the file works, no line
    std::map<std::string, std::vector<std::string>> left;  // folders and what they hold after
    uid_t fallback_user = 0;  // runs as this user, falling back to /tmp
    // UndefinedBehaviorSanitizer tests memory through a pipe of its own, which a descriptor limit
    // refuses: it then takes good objects for bad ones.
    bool needs_free_descriptors = false;
    std::shared_ptr<SmallFileSystem> file_system = nullptr;
};

struct FileCase {
    const char* name;
    std::function<Layout(const TempDir&)> make;
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kDirect;

Layout fallback_user_with_tmpdir(const TempDir& d, const std::string& tmpdir) {
    // A home the user cannot write in and no XDG folders: only a fresh folder remains.
    folder(d / "home", 0755);
    return Layout{.env = {{"HOME", d / "home"}, {"TMPDIR", tmpdir}},
                  .script = kDirect,
                  .failed_step = nullptr,
                  .left = {{d / "home", {}}},
                  .fallback_user = fallback_user()};
}

const FileCase kCases[] = {
    {"AFolderOfTheUsersInTheFilesPlace",
     [](const TempDir& d) {
         folder(d / "run", 0700);
         std::filesystem::create_directories(d / "run/quorvid/zembrola.com");
         write_file(d / "run/quorvid/zembrola.com/mine.txt", "mine");
         return Layout{.env = {{"XDG_RUNTIME_DIR", d / "run"}},
                       .script = kDirect,
                       .failed_step = "saving",
                       .left = {{d / "run/quorvid", {"zembrola.com"}},
                                {d / "run/quorvid/zembrola.com", {"mine.txt"}}}};
     }},
    {"AFileSizeLimit",
     [](const TempDir& d) {
         folder(d / "run", 0700);
         return Layout{.env = {{"XDG_RUNTIME_DIR", d / "run"}},
                       .script = "ulimit -f 1000; exec \"$0\" /S",
                       .failed_step = "saving",
                       .left = {{d / "run", {}}}};
     }},
    {"ADescriptorLimit",
     [](const TempDir& d) {
         folder(d / "run", 0700);
         return Layout{.env = {{"XDG_RUNTIME_DIR", d / "run"}},
                       .script = "ulimit -n 8; exec \"$0\" /S",
                       .failed_step = "",
                       .left = {{d / "run", {}}},
                       .needs_free_descriptors = true};
     }},
    {"AFullFileSystem",
     [](const TempDir& d) {
         auto small = std::make_shared<SmallFileSystem>(d / "small");
         return Layout{.env = {{"XDG_RUNTIME_DIR", d / "small"}},
                       .script = kDirect,
                       .failed_step = "saving",
                       .left = {{d / "small", {}}},
                       .file_system = small};
     }},
    {"TmpdirMissing", [](const TempDir& d) { return fallback_user_with_tmpdir(d, d / "nowhere"); }},
    {"TmpdirOfAnotherUser",
     [](const TempDir& d) {
         folder(d / "theirs", 0700);
         Layout s = fallback_user_with_tmpdir(d, d / "theirs");
         s.left[d / "theirs"] = {};
         return s;
     }},
    {"TmpdirAPlainFile",
     [](const TempDir& d) {
         write_file(d / "plain", "not a folder");
         return fallback_user_with_tmpdir(d, d / "plain");
     }},
};

class UnusableFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(UnusableFile, ThePanoramaIsShownAndNothingIsLeftBehind) {
    const TempDir dir("orvanta", TempDir::Reach::Everyone);  // for the runs as another user
    ASSERT_FALSE(dir.path().empty());
    const Layout setup = GetParam().make(dir);
    if (setup.file_system && !setup.file_system->mounted()) {
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root and a mount namespace that "
                        "allows it)";
    }
    if (setup.needs_free_descriptors && kSanitized) {
        GTEST_SKIP() << "the sanitizers' own checks need descriptors that this limit takes";
    }
    std::vector<std::string> argv{ORVANTA_BINARY, "/S"};
    if (!setup.script.empty()) {
        argv = {"/bin/sh", "-c", setup.script, ORVANTA_BINARY};
    }
    const std::set<std::string> fallback_before = fallback_folders(setup.fallback_user);
    if (setup.fallback_user != 0) {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root: the viewer runs as another user";
        }
        const std::string id = std::to_string(setup.fallback_user);
        argv.insert(argv.begin(),
                    {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"});
    }

    xh::Xvfb server;
    Display* dpy = server.display();
    ViewerRun viewer(server, dir / "output", argv, setup.env);
    ASSERT_TRUE(panorama_on_screen(dpy)) << viewer.output();
    ASSERT_TRUE(viewer.process().running()) << viewer.output();
    ASSERT_EQ(::kill(viewer.process().pid(), SIGTERM), 0);
    const std::optional<int> status = viewer.process().wait_exit(xh::kEventually);
    ASSERT_TRUE(status.has_value()) << "still running after SIGTERM";
    EXPECT_EQ(*status, 0);

    const std::string output = viewer.output();
    const std::string line = "the panorama did not pass through its file (";
    if (setup.failed_step == nullptr) {
        EXPECT_EQ(output.find(line), std::string::npos) << output;
    } else {
        const std::size_t at = output.find(line);
        ASSERT_NE(at, std::string::npos) << output;
        EXPECT_EQ(output.find(line, at + 1), std::string::npos) << "more than one line: " << output;
        EXPECT_EQ(
            output.compare(at + line.size(), std::strlen(setup.failed_step), setup.failed_step), 0)
            << output;
        EXPECT_NE(output.find("it is made from the decoded picture"), std::string::npos) << output;
    }
    for (const auto& [path, held] : setup.left) {
        EXPECT_EQ(entries(path), held) << path;
    }
    if (setup.fallback_user != 0) {
        EXPECT_EQ(fallback_folders(setup.fallback_user), fallback_before)
            << "a folder made for the run is left in /tmp";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusableFile, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The share of the screen's pixels, on a grid, that are black or nearly so, the middle strip of
// the banner left out. The panorama has hardly any; a texture that holds only its bottom rows
// leaves the rest of the sphere black.
double dark_share(const xh::Shot& shot) {
    int dark = 0;
    int all = 0;
    for (int y = 0; y < shot.height; y += 8) {
        if (std::abs(y - shot.height / 2) < 60) {
            continue;
        }
        for (int x = 0; x < shot.width; x += 8) {
            const std::uint32_t p = shot.at(x, y);
            dark += std::max({xh::red(p), xh::green(p), xh::blue(p)}) < 24 ? 1 : 0;
            ++all;
        }
    }
    return all > 0 ? static_cast<double>(dark) / all : 1.0;
}

// The panorama file (2048 x 2048 pixels of three bytes after 54 header bytes) cut after its
// first megabyte.
constexpr long long kReadAfter = 1 << 20;
constexpr long long kFileBytes = 54 + 2048LL * 2048 * 3;

struct CutCase {
    const char* name;
    int read_errno;     // 0: the file ends there
    std::string cause;  // what the line gives after the path
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

const CutCase kCuts[] = {
    {"AReadThatFails", EIO, std::strerror(EIO)},
    {"AFileThatEndsEarly", 0,
     "the file ended after " + std::to_string(kReadAfter) + " of " + std::to_string(kFileBytes) +
         " bytes"},
};

class ReadBackCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(ReadBackCut, ThePanoramaIsShownWholeAndOneLineNamesTheRead) {
    const CutCase& cut = GetParam();
    const TempDir dir("orvanta");
    ASSERT_FALSE(dir.path().empty());
    folder(dir / "run", 0700);
    const auto env =
        faults::preloaded({{"XDG_RUNTIME_DIR", dir / "run"}},
                          {{"ORVANTA_FAULT_READ_NAME", "zembrola.com"},
                           {"ORVANTA_FAULT_READ_AFTER", std::to_string(kReadAfter)},
                           {"ORVANTA_FAULT_READ_ERRNO", std::to_string(cut.read_errno)}});

    xh::Xvfb server;
    Display* dpy = server.display();
    ViewerRun viewer(server, dir / "output", {ORVANTA_BINARY, "/S"}, env);
    const ::testing::AssertionResult shown = panorama_on_screen(dpy);
    const double dark = dark_share(xh::screenshot(dpy));
    EXPECT_LT(dark, 0.2) << dark * 100 << " % of the screen is black";
    ASSERT_TRUE(shown) << viewer.output();
    ASSERT_EQ(::kill(viewer.process().pid(), SIGTERM), 0);
    const std::optional<int> status = viewer.process().wait_exit(xh::kEventually);
    ASSERT_TRUE(status.has_value()) << "still running after SIGTERM";
    EXPECT_EQ(*status, 0);

    const std::string output = viewer.output();
    std::vector<std::string> lines;
    for (std::size_t at = output.find("orvanta: "); at != std::string::npos;
         at = output.find("orvanta: ", at + 1)) {
        lines.push_back(output.substr(at, output.find('\n', at) - at));
    }
    ASSERT_EQ(lines.size(), 1u) << output;
    EXPECT_EQ(lines[0], "orvanta: the panorama did not pass through its file (reading " +
                            dir / "run/quorvid/zembrola.com: " + cut.cause +
                            "); it is made from the decoded picture");
    EXPECT_EQ(entries(dir / "run"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadBackCut, ::testing::ValuesIn(kCuts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
