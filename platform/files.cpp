// Files and folders on POSIX calls; every failure comes back as an error code.
#include "platform/files.h"

#include "platform/user_dirs.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tk::files {
namespace {

std::error_code last_error() {
    return {errno, std::generic_category()};
}

std::error_code status(int rc) {
    return rc == 0 ? std::error_code{} : last_error();
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

}  // namespace

std::string private_root() {
    std::string root = user_dirs::absolute_env("XDG_RUNTIME_DIR");
    if (root.empty()) {
        root = user_dirs::xdg_dir("XDG_CACHE_HOME", ".cache");
    }
    user_dirs::make_private_dirs(root);  // already there in the usual case
    return root;
}

std::error_code Kill(const std::string& path) {
    return status(::unlink(path.c_str()));
}

std::error_code RmDir(const std::string& path) {
    return status(::rmdir(path.c_str()));
}

std::error_code MkDir(const std::string& path) {
    return status(::mkdir(path.c_str(), 0700));
}

std::error_code FileCopy(const std::string& source, const std::string& target) {
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat from {};
    if (in.get() < 0 || ::fstat(in.get(), &from) != 0) {
        return last_error();
    }
    if (!S_ISREG(from.st_mode)) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    // Not truncated at open: copying a file onto itself must not empty it first.
    Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, from.st_mode & 0777));
    struct stat to {};
    if (out.get() < 0 || ::fstat(out.get(), &to) != 0) {
        return last_error();
    }
    if (to.st_dev == from.st_dev && to.st_ino == from.st_ino) {
        return {};
    }
    if (::ftruncate(out.get(), 0) != 0) {
        return last_error();
    }
    std::vector<char> buffer(std::size_t{1} << 16);
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return last_error();
        }
        if (n == 0) {
            break;
        }
        if (!write_all(out.get(), buffer.data(), static_cast<std::size_t>(n))) {
            return last_error();
        }
    }
    return status(::close(out.release()));
}

std::error_code BinaryReader::open(const std::string& path) {
    close();
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd_ < 0 ? last_error() : std::error_code{};
}

std::size_t BinaryReader::read(void* buffer, std::size_t size) {
    if (fd_ < 0) {
        return 0;
    }
    auto* at = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd_, at + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void BinaryReader::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace tk::files
