#include "platform/password_store.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/user_dirs.h"

namespace tk::password {
namespace {

// A failed call's errno; a short write that set none still counts as a failure.
std::error_code last_error() {
    return {errno != 0 ? errno : EIO, std::generic_category()};
}

bool sodium_ready() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    return ready;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The password file opened for reading; -1 with what that means when it cannot be. A FIFO or a
// device reads as empty, which would pass for "no password" and let a change replace it; only a
// regular file can hold the hash. Its kind is looked at before the open: opening a FIFO lets a
// writer waiting at it through, a device's open acts, and a terminal may become ours.
int open_hash_file(const std::string& path, Stored& outcome) {
    outcome = Stored::unreadable;
    // Another copy may rename a new hash in between the look and the open: look again then.
    for (int attempt = 0; attempt < 10; ++attempt) {
        struct stat looked {};
        if (::stat(path.c_str(), &looked) != 0) {
            outcome = errno == ENOENT ? Stored::none : Stored::unreadable;
            return -1;
        }
        if (!S_ISREG(looked.st_mode)) {
            return -1;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            outcome = errno == ENOENT ? Stored::none : Stored::unreadable;
            return -1;
        }
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == looked.st_dev &&
            st.st_ino == looked.st_ino) {
            return fd;
        }
        ::close(fd);
        if (!S_ISREG(st.st_mode)) {
            return -1;  // something else put there since the look is not read
        }
    }
    return -1;
}

// The stored hash string, without its line end.
Stored read_hash(const std::string& path, char (&hash)[crypto_pwhash_STRBYTES]) {
    std::memset(hash, 0, sizeof hash);
    Stored outcome = Stored::unreadable;
    const int fd = open_hash_file(path, outcome);
    if (fd < 0) {
        return outcome;
    }
    std::size_t size = 0;
    bool failed = false;
    for (;;) {
        const ssize_t n = ::read(fd, hash + size, sizeof hash - size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            failed = true;
        }
        if (n <= 0) {
            break;
        }
        size += static_cast<std::size_t>(n);
        if (size == sizeof hash) {  // no hash is this long: leave room for the zero
            failed = true;
            break;
        }
    }
    ::close(fd);
    while (size > 0 && (hash[size - 1] == '\n' || hash[size - 1] == '\r')) {
        hash[--size] = '\0';
    }
    if (failed || std::memchr(hash, '\0', size) != nullptr) {
        return Stored::unreadable;
    }
    if (size == 0) {
        return Stored::none;
    }
    // -1: not a hash string of the password hashing this library knows.
    if (!sodium_ready() ||
        crypto_pwhash_str_needs_rehash(hash, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                       crypto_pwhash_MEMLIMIT_INTERACTIVE) == -1) {
        return Stored::unreadable;
    }
    return Stored::hash;
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::error_code sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return last_error();
    }
    const int rc = ::fsync(fd);
    const std::error_code err = rc == 0 ? std::error_code{} : last_error();
    ::close(fd);
    return err;
}

constexpr char kTemporaryPrefix[] = ".password-";

// A name mkostemp gives our temporaries: the prefix and six letters or digits.
bool temporary_name(std::string_view name) {
    const std::string_view prefix = kTemporaryPrefix;
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// A file system without locks (an NFS home without its lock daemon says ENOLCK, others
// EOPNOTSUPP or EINVAL) gets the password unlocked, as before the lock came: the cleaner there
// can lock no temporary, so it takes none from under a write.
bool lock(int fd) {
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 || errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL;
}

// A temporary this old has no write under way: a write keeps its temporary only while it writes
// and syncs the hash.
constexpr time_t kStaleSeconds = 60;

bool older_than_a_minute(const struct stat& st) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return st.st_mtim.tv_sec < now.tv_sec - kStaleSeconds;
}

// Removes the temporary called name when it is a leftover of a write that was cut short (the
// program killed between making it and renaming it). Another copy's write still under way keeps
// its temporary: it holds the lock from making it until after the rename, and between making it
// and locking it the file is only a moment old. The name is looked at again once the lock is
// held, as it may by then name another copy's new file. Links, folders, FIFOs, devices and files
// of other users are left alone, and only a regular file is opened at all.
void remove_if_stale(int folder, const char* name) {
    struct stat looked {};
    if (::fstatat(folder, name, &looked, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(looked.st_mode) ||
        looked.st_uid != ::geteuid()) {
        return;
    }
    const int fd =
        ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_dev == looked.st_dev &&
        held.st_ino == looked.st_ino && held.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino && older_than_a_minute(held)) {
        ::unlinkat(folder, name, 0);
    }
    ::close(fd);
}

void remove_stale_temporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (temporary_name(entry->d_name)) {
            remove_if_stale(::dirfd(dir), entry->d_name);
        }
    }
    ::closedir(dir);
}

// Write the new file beside the old one, then rename it over: a crash leaves the old password
// or the new one, never half a file.
std::error_code replace_file(const std::string& path, const char* text, std::size_t size) {
    const std::string folder = folder_of(path);
    if (!user_dirs::make_private_dirs(folder)) {
        return last_error();
    }
    std::string temp = folder + "/" + kTemporaryPrefix + "XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return last_error();
    }
    // Held until after the rename, so another copy cleaning up never takes the file from under it.
    std::error_code err;
    if (!lock(fd) || ::fchmod(fd, 0600) != 0 || !write_all(fd, text, size) || ::fsync(fd) != 0 ||
        ::rename(temp.c_str(), path.c_str()) != 0) {
        err = last_error();
        ::unlink(temp.c_str());
    }
    // The hash was synced before the rename: a failed close then loses nothing.
    ::close(fd);
    if (err) {
        return err;
    }
    remove_stale_temporaries(folder);
    return sync_folder(folder);
}

}  // namespace

std::string password_file() {
    if (const char* path = std::getenv("ORVANTA_PASSWORD_FILE"); path != nullptr && *path != '\0') {
        return path;
    }
    const std::string config = user_dirs::xdg_dir("XDG_CONFIG_HOME", ".config");
    return config.empty() ? std::string{} : config + "/orvanta/password";
}

Stored stored(const std::string& path) {
    char hash[crypto_pwhash_STRBYTES];
    return read_hash(path, hash);
}

bool has_password(const std::string& path) {
    return stored(path) != Stored::none;
}

bool check_password(const std::string& path, std::string_view password) {
    char hash[crypto_pwhash_STRBYTES];
    if (!sodium_ready() || read_hash(path, hash) != Stored::hash) {
        return false;
    }
    return crypto_pwhash_str_verify(hash, password.data(), password.size()) == 0;
}

std::error_code set_password(const std::string& path, std::string_view password) {
    if (path.empty()) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    if (password.empty()) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            return last_error();
        }
        return {};
    }
    if (!sodium_ready()) {
        return std::make_error_code(std::errc::operation_not_supported);
    }
    char hash[crypto_pwhash_STRBYTES + 1];
    if (crypto_pwhash_str(hash, password.data(), password.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return std::make_error_code(std::errc::not_enough_memory);
    }
    std::size_t size = std::strlen(hash);
    hash[size++] = '\n';
    return replace_file(path, hash, size);
}

bool Secret::append(std::string_view utf8) {
    if (utf8.size() > kCapacity - size_) {
        return false;
    }
    std::memcpy(bytes_.data() + size_, utf8.data(), utf8.size());
    size_ += utf8.size();
    return true;
}

void Secret::pop_character() {
    // Continuation bytes of UTF-8 are 10xxxxxx.
    while (size_ > 0 && (static_cast<unsigned char>(bytes_[size_ - 1]) & 0xC0) == 0x80) {
        bytes_[--size_] = '\0';
    }
    if (size_ > 0) {
        bytes_[--size_] = '\0';
    }
}

void Secret::clear() {
    sodium_memzero(bytes_.data(), bytes_.size());
    size_ = 0;
}

std::size_t Secret::characters() const {
    std::size_t count = 0;
    for (std::size_t i = 0; i < size_; ++i) {
        count += (static_cast<unsigned char>(bytes_[i]) & 0xC0) != 0x80;
    }
    return count;
}

bool Secret::same_as(const Secret& other) const {
    return size_ == other.size_ && sodium_memcmp(bytes_.data(), other.bytes_.data(), size_) == 0;
}

}  // namespace tk::password
