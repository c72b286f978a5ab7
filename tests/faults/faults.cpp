// A library put in front of a program with LD_PRELOAD, to make the system calls a test names
// fail or crawl the way a busy or unusual machine makes them:
//   ORVANTA_FAULT_FSYNC_DELAY_MS=n   fsync and fdatasync take n ms longer (a disk busy at logout)
//   ORVANTA_FAULT_FLOCK_ERRNO=n      flock fails with errno n (a file system without locks)
//   ORVANTA_FAULT_READ_NAME=name     reads of a regular file of that name, once
//   ORVANTA_FAULT_READ_AFTER=n       n bytes of it have been read, fail with
//   ORVANTA_FAULT_READ_ERRNO=n       errno n, or end early when n is 0
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

template <class Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// A number from the environment; fallback when the variable is not set.
long knob(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : fallback;
}

void crawl() {
    const long ms = knob("ORVANTA_FAULT_FSYNC_DELAY_MS", 0);
    timespec wait{ms / 1000, ms % 1000 * 1'000'000};
    while (ms > 0 && ::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// Whether fd is a regular file whose name is the one the faults are for.
bool faulted_file(int fd, struct stat& st) {
    const char* name = std::getenv("ORVANTA_FAULT_READ_NAME");
    if (name == nullptr || *name == '\0' || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0) {
        return false;
    }
    path[n] = '\0';
    const char* base = std::strrchr(path, '/');
    return std::strcmp(base != nullptr ? base + 1 : path, name) == 0;
}

// Bytes of the faulted file handed out so far; a new file of the name starts again.
struct {
    dev_t dev = 0;
    ino_t ino = 0;
    long long delivered = 0;
} reading;

}  // namespace

extern "C" {

int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    crawl();
    return real(fd);
}

int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    crawl();
    return real(fd);
}

int flock(int fd, int operation) {
    static const auto real = next<int (*)(int, int)>("flock");
    if (const long err = knob("ORVANTA_FAULT_FLOCK_ERRNO", 0); err != 0) {
        errno = static_cast<int>(err);
        return -1;
    }
    return real(fd, operation);
}

ssize_t read(int fd, void* buffer, size_t size) {
    static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    struct stat st {};
    if (!faulted_file(fd, st)) {
        return real(fd, buffer, size);
    }
    if (st.st_dev != reading.dev || st.st_ino != reading.ino) {
        reading = {st.st_dev, st.st_ino, 0};
    }
    const long long left = knob("ORVANTA_FAULT_READ_AFTER", 0) - reading.delivered;
    if (left <= 0) {
        const long err = knob("ORVANTA_FAULT_READ_ERRNO", 0);
        if (err == 0) {
            return 0;
        }
        errno = static_cast<int>(err);
        return -1;
    }
    const ssize_t n = real(fd, buffer, size < static_cast<size_t>(left) ? size : left);
    if (n > 0) {
        reading.delivered += n;
    }
    return n;
}

}  // extern "C"
