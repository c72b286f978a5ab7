// Files and folders. Each call returns its failure; the caller decides whether it matters.
#pragma once

#include <cstddef>
#include <string>
#include <system_error>

namespace tk::files {

// The private per-user folder that stands in for drive C: ($XDG_RUNTIME_DIR, else
// $XDG_CACHE_HOME, else ~/.cache), without a trailing slash.
std::string private_root();

std::error_code Kill(const std::string& path);   // delete a file (a link is removed, not followed)
std::error_code RmDir(const std::string& path);  // remove an empty folder
std::error_code MkDir(const std::string& path);  // make a folder, mode 0700
std::error_code FileCopy(const std::string& source, const std::string& target);

// A file read in sequence from its first byte.
class BinaryReader {
public:
    BinaryReader() = default;
    BinaryReader(const BinaryReader&) = delete;
    BinaryReader& operator=(const BinaryReader&) = delete;
    ~BinaryReader() { close(); }

    std::error_code open(const std::string& path);
    // Reads up to size bytes; returns how many arrived (fewer at the end of the file).
    std::size_t read(void* buffer, std::size_t size);
    void close();
    bool is_open() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace tk::files
