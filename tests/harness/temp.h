// Files and folders of the tests. Each test program keeps them in a folder of its own in $TMPDIR,
// made by the harness's main before any test runs and exported as $TMPDIR, so that what the
// program, its death tests and the programs it starts put there goes too when it ends (it returns
// from main or calls exit). Children end with _exit and leave their share to it.
#pragma once

#include <sys/types.h>

#include <string>

namespace xh {

// A fresh folder in $TMPDIR, removed with everything in it when this object goes, or at the
// latest when the test program ends. Only the process that made it removes it: a forked child
// that exits leaves it to its parent.
class TempDir {
  public:
    enum class Reach {
        Owner,     // mode 0700
        Everyone,  // mode 0755 and searchable from / down, for a program run as another user
    };
    explicit TempDir(const std::string& prefix = "orvanta", Reach reach = Reach::Owner);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
    pid_t maker_;
};

// Removes path and everything under it without following links, opening up folders of its owner
// that a test made read-only; false when something stayed.
bool remove_tree(const std::string& path);

// Makes this test program's folder and exports it as $TMPDIR; false, with a line on stderr,
// when none can be made. Called once, by main.
bool make_program_folder();

}  // namespace xh
