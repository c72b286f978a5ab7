// Files and folders. Each call returns its failure; the caller decides whether it matters.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <system_error>

namespace tk::files {

std::error_code Kill(const std::string& path);   // delete a file (a link is removed, not followed)
std::error_code RmDir(const std::string& path);  // remove an empty folder
std::error_code MkDir(const std::string& path);  // make a folder, mode 0700
std::error_code FileCopy(const std::string& source, const std::string& target);

// The private per-user folder that stands in for drive C:, held open for as long as this lives.
// The first of $XDG_RUNTIME_DIR, then $XDG_CACHE_HOME (else ~/.cache) that is a folder of the
// user's, writable by the user and by nobody else, and that holds nothing under `working_folder`
// that the steps cannot use (a file, a folder of someone else's); missing folders of a candidate
// are made owner-only. When none is, a fresh folder made for this run only, in $TMPDIR (else, or
// when that cannot be used, /tmp), removed again when this goes.
//
// Names inside are relative ("quorvid/zembrola.com"): each step starts at the held folder, walks
// only through folders of the user's that nobody else can write to, and follows no link.
class PrivateFolder {
  public:
    explicit PrivateFolder(const std::string& working_folder);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& path() const { return path_; }  // empty when there is none at all
    bool made_for_this_run() const { return made_; }

    std::error_code Kill(const std::string& name) const;   // a link is removed, not followed
    std::error_code RmDir(const std::string& name) const;  // an empty folder, or a link there
    std::error_code MkDir(const std::string& name) const;  // mode 0700
    // Makes a new file, never one that is there, mode 0600, and lets write fill it. A file that
    // write or close fails on is removed again.
    std::error_code create(const std::string& name,
                           const std::function<std::error_code(int fd)>& write) const;
    // A regular file of the user's, opened for reading without ever waiting; fd is the caller's.
    std::error_code open_to_read(const std::string& name, int& fd) const;

  private:
    bool tracked() const;  // the one whose files the deadline would remove

    int fd_ = -1;
    std::string path_;
    bool made_ = false;
};

// Removes what the newest PrivateFolder made and has not removed yet (the file last created, the
// folder last made, the folder made for this run) through its held folder, following no link.
// Async-signal-safe: for a program that must end while its main thread is held elsewhere.
void remove_private_files_now() noexcept;

// A file read in sequence from its first byte.
class BinaryReader {
  public:
    BinaryReader() = default;
    BinaryReader(const BinaryReader&) = delete;
    BinaryReader& operator=(const BinaryReader&) = delete;
    ~BinaryReader() { close(); }

    std::error_code open(const std::string& path);
    std::error_code open(const PrivateFolder& folder, const std::string& name);
    // Reads up to size bytes; returns how many arrived (fewer at the end of the file, or when a
    // read fails: then nothing more arrives until the next open).
    std::size_t read(void* buffer, std::size_t size);
    void close();
    bool is_open() const { return fd_ >= 0; }
    // Why a read since the last open failed, kept past close; none when the file only ended.
    std::error_code error() const { return error_; }

  private:
    int fd_ = -1;
    std::error_code error_;
};

}  // namespace tk::files
