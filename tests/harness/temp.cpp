#include "tests/harness/temp.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace xh {
namespace {

namespace fs = std::filesystem;

// Folders to remove when the program ends, with the process that made them: the program's own
// folder, and those made outside it. Never destroyed, so that they outlive every static object.
struct AtExit {
    pid_t maker = 0;
    std::vector<std::string> folders;
};
AtExit& at_exit() {
    static AtExit* const list = new AtExit;
    return *list;
}

void remove_at_exit() {
    AtExit& list = at_exit();
    if (getpid() != list.maker) {
        return;  // a forked child that exits: the folders are its parent's
    }
    for (const std::string& folder : list.folders) {
        if (!remove_tree(folder)) {
            std::fprintf(stderr, "xh: could not remove %s\n", folder.c_str());
        }
    }
}

void remove_at_exit_too(const std::string& folder) {
    AtExit& list = at_exit();
    if (list.maker == 0) {
        list.maker = getpid();
        std::atexit(remove_at_exit);
    }
    list.folders.push_back(folder);
}

std::string fresh_folder(const std::string& base, const std::string& prefix, mode_t mode) {
    std::string pattern = base + "/" + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder " + pattern + ": " + std::strerror(errno));
    }
    ::chmod(pattern.c_str(), mode);
    return pattern;
}

// Whether every user can pass through path and each folder above it.
bool searchable_by_everyone(const std::string& path) {
    std::error_code err;
    fs::path at = fs::canonical(path, err);
    if (err) {
        return false;
    }
    for (;; at = at.parent_path()) {
        struct stat st {};
        if (::stat(at.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) {
            return false;
        }
        if (at == at.root_path()) {
            return true;
        }
    }
}

// Gives the owner every right on the folders under path (where the test made one read-only);
// another user's folder only root may change, and root needs no change.
void open_up(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return;
    }
    if (st.st_uid == ::geteuid()) {
        ::chmod(path.c_str(), st.st_mode | S_IRWXU);
    }
    std::error_code err;
    for (const fs::directory_entry& entry : fs::directory_iterator(path, err)) {
        open_up(entry.path());
    }
}

}  // namespace

bool remove_tree(const std::string& path) {
    if (path.empty()) {
        return true;
    }
    std::error_code err;
    fs::remove_all(path, err);
    if (err) {
        open_up(path);
        err.clear();
        fs::remove_all(path, err);
    }
    return !err;
}

TempDir::TempDir(const std::string& prefix, Reach reach) : maker_(getpid()) {
    const std::string base = fs::temp_directory_path().string();
    if (reach == Reach::Owner) {
        path_ = fresh_folder(base, prefix, 0700);
    } else if (searchable_by_everyone(base)) {
        path_ = fresh_folder(base, prefix, 0755);
    } else {
        // A private $TMPDIR keeps other users out: the one place every user can reach.
        path_ = fresh_folder("/tmp", prefix, 0755);
        remove_at_exit_too(path_);
    }
}

TempDir::~TempDir() {
    if (getpid() != maker_) {
        return;
    }
    if (!remove_tree(path_)) {
        if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr) {
            ADD_FAILURE() << "could not remove " << path_;
        } else {
            std::fprintf(stderr, "xh: could not remove %s\n", path_.c_str());
        }
    }
    AtExit& list = at_exit();
    list.folders.erase(std::remove(list.folders.begin(), list.folders.end(), path_),
                       list.folders.end());
}

bool make_program_folder() {
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string base = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    std::string folder;
    try {
        // Named after the program, so that one that was killed tells whose folder is left.
        // Searchable by others, so that a folder of Reach::Everyone can stand in it.
        folder = fresh_folder(base, program_invocation_short_name, 0711);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, e.what());
        return false;
    }
    remove_at_exit_too(folder);
    ::setenv("TMPDIR", folder.c_str(), 1);
    return true;
}

}  // namespace xh
