// Files and folders on POSIX calls; every failure comes back as an error code.
#include "platform/files.h"

#include "platform/close_signal.h"
#include "platform/user_dirs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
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
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_;
};

// Nobody but the user can change what is inside.
bool users_own(const struct stat& st) {
    return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A folder the steps can work in: the user's own, and the user may make and remove things there.
bool usable_folder(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && users_own(st) &&
           ::faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

// What the root holds under the working folder's name: nothing, a link (which the steps remove
// as a link) or a folder the steps can use. Anything else is left alone, and so is the root.
bool fits_working_folder(int root, const std::string& working_folder) {
    struct stat st {};
    if (::fstatat(root, working_folder.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT;
    }
    if (S_ISLNK(st.st_mode)) {
        return true;
    }
    const Fd folder(
        ::openat(root, working_folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return folder.get() >= 0 && usable_folder(folder.get());
}

int open_root(const std::string& path, const std::string& working_folder) {
    // Missing folders are made owner-only; one that is there is only looked at.
    if (path.empty() || !user_dirs::make_private_dirs(path)) {
        return -1;
    }
    Fd root(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0 || !usable_folder(root.get()) ||
        !fits_working_folder(root.get(), working_folder)) {
        return -1;
    }
    return root.release();
}

bool plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Where a relative name lives: the folder that holds its last part, reached from the root
// through folders of the user's own without following a link.
struct Place {
    Fd held;          // a folder opened on the way, when there was one
    int folder = -1;  // the root or held
    std::string leaf;
};

std::error_code find_place(int root, const std::string& name, Place& place) {
    if (root < 0) {
        return std::make_error_code(std::errc::no_such_file_or_directory);
    }
    place.folder = root;
    std::size_t start = 0;
    for (std::size_t slash = name.find('/'); slash != std::string::npos;
         start = slash + 1, slash = name.find('/', start)) {
        const std::string part = name.substr(start, slash - start);
        if (!plain_name(part)) {
            return std::make_error_code(std::errc::invalid_argument);
        }
        Fd next(
            ::openat(place.folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (next.get() < 0 || ::fstat(next.get(), &st) != 0) {
            return last_error();
        }
        if (!users_own(st)) {
            return std::make_error_code(std::errc::operation_not_permitted);
        }
        place.held.reset(next.release());
        place.folder = place.held.get();
    }
    place.leaf = name.substr(start);
    if (!plain_name(place.leaf)) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    return {};
}

// A folder made for this run only, in temp; -1 when none can be made there or used.
int open_fresh_folder(const std::string& temp, std::string& path) {
    std::string pattern = temp + "/orvanta-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        return -1;
    }
    Fd fresh(::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fresh.get() < 0 || !usable_folder(fresh.get())) {
        ::rmdir(pattern.c_str());
        return -1;
    }
    path = pattern;
    return fresh.release();
}

// What the newest PrivateFolder has made, for remove_private_files_now(): fixed storage that a
// signal handler may read. A name is kept once its create succeeded and dropped once it is
// removed, both under a close_signal::Hold: the deadline never reads a name half written, nor
// removes what another copy made under the same name. The handler runs on the main thread (the
// other threads, Mesa's, block every signal), so a Hold there always comes first. Names too long
// for the storage are not kept; the ordinary steps remove them.
struct Made {
    std::atomic<const PrivateFolder*> owner{nullptr};
    std::atomic<int> root{-1};
    char file[256] = {};
    char folder[256] = {};
    char fresh[PATH_MAX] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);
Made made_now;

template <std::size_t N>
void keep_name(char (&slot)[N], const std::string& name) {
    slot[0] = '\0';
    if (name.size() < N) {
        std::memcpy(slot, name.c_str(), name.size() + 1);
    }
}

// Forgets a name that was just removed, when it is the one kept.
void drop_name(char (&slot)[256], const std::string& name) {
    if (name == slot) {
        slot[0] = '\0';
    }
}

// unlinkat of a relative name, through folders of the user's only and following no link; only
// calls that a signal handler may make.
void remove_now(int root, const char* name, int flags) {
    if (name[0] == '\0') {
        return;
    }
    int folder = root;
    const char* leaf = name;
    for (const char* slash = std::strchr(leaf, '/'); slash != nullptr;
         leaf = slash + 1, slash = std::strchr(leaf, '/')) {
        char part[256];
        const auto length = static_cast<std::size_t>(slash - leaf);
        int next = -1;
        if (length > 0 && length < sizeof part) {
            std::memcpy(part, leaf, length);
            part[length] = '\0';
            next = ::openat(folder, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (folder != root) {
            ::close(folder);
        }
        struct stat st {};
        if (next < 0 || ::fstat(next, &st) != 0 || !users_own(st)) {
            if (next >= 0) {
                ::close(next);
            }
            return;
        }
        folder = next;
    }
    ::unlinkat(folder, leaf, flags);
    if (folder != root) {
        ::close(folder);
    }
}

}  // namespace

void remove_private_files_now() noexcept {
    const int root = made_now.root.load();
    if (root < 0) {
        return;
    }
    remove_now(root, made_now.file, 0);
    remove_now(root, made_now.folder, AT_REMOVEDIR);
    if (made_now.fresh[0] != '\0') {
        ::rmdir(made_now.fresh);
    }
}

PrivateFolder::PrivateFolder(const std::string& working_folder) {
    if (!plain_name(working_folder)) {
        return;
    }
    for (const std::string& candidate : {user_dirs::absolute_env("XDG_RUNTIME_DIR"),
                                         user_dirs::xdg_dir("XDG_CACHE_HOME", ".cache")}) {
        fd_ = open_root(candidate, working_folder);
        if (fd_ >= 0) {
            path_ = candidate;
            break;
        }
    }
    // From mkdtemp until the deadline knows the folder it would have to remove.
    const close_signal::Hold hold;
    if (fd_ < 0) {
        // A shared place is fine for a folder that only this run knows and only the user can
        // enter. A $TMPDIR that is missing, not a folder or not the user's to write in gives way
        // to /tmp.
        const std::string temp = user_dirs::absolute_env("TMPDIR");
        if (!temp.empty() && temp != "/") {
            fd_ = open_fresh_folder(temp, path_);
        }
        if (fd_ < 0 && temp != "/tmp") {
            fd_ = open_fresh_folder("/tmp", path_);
        }
        made_ = fd_ >= 0;
    }
    if (fd_ < 0) {
        path_.clear();
        return;
    }
    made_now.root.store(-1);
    keep_name(made_now.file, "");
    keep_name(made_now.folder, "");
    keep_name(made_now.fresh, made_ ? path_ : "");
    made_now.owner.store(this);
    made_now.root.store(fd_);
}

PrivateFolder::~PrivateFolder() {
    // The deadline forgets the folder made for this run only once it is gone.
    const close_signal::Hold hold;
    if (made_) {
        ::rmdir(path_.c_str());  // only when the steps left it empty
    }
    if (tracked()) {
        made_now.root.store(-1);
        made_now.owner.store(nullptr);
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool PrivateFolder::tracked() const {
    return made_now.owner.load() == this;
}

std::error_code PrivateFolder::Kill(const std::string& name) const {
    Place place;
    if (const std::error_code err = find_place(fd_, name, place)) {
        return err;
    }
    const close_signal::Hold hold;
    if (::unlinkat(place.folder, place.leaf.c_str(), 0) != 0) {
        return last_error();
    }
    if (tracked()) {
        drop_name(made_now.file, name);
    }
    return {};
}

std::error_code PrivateFolder::RmDir(const std::string& name) const {
    Place place;
    if (const std::error_code err = find_place(fd_, name, place)) {
        return err;
    }
    const close_signal::Hold hold;
    if (::unlinkat(place.folder, place.leaf.c_str(), AT_REMOVEDIR) == 0) {
        if (tracked()) {
            drop_name(made_now.folder, name);
        }
        return {};
    }
    const std::error_code err = last_error();
    // A link in the folder's place goes as a link; what it points to is never touched.
    struct stat st {};
    if (err == std::errc::not_a_directory &&
        ::fstatat(place.folder, place.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode)) {
        return status(::unlinkat(place.folder, place.leaf.c_str(), 0));
    }
    return err;
}

std::error_code PrivateFolder::MkDir(const std::string& name) const {
    Place place;
    if (const std::error_code err = find_place(fd_, name, place)) {
        return err;
    }
    const close_signal::Hold hold;
    if (::mkdirat(place.folder, place.leaf.c_str(), 0700) != 0) {
        return last_error();  // one that was there is not this run's to remove
    }
    if (tracked()) {
        keep_name(made_now.folder, name);
    }
    return {};
}

std::error_code PrivateFolder::create(const std::string& name,
                                      const std::function<std::error_code(int fd)>& write) const {
    Place place;
    if (const std::error_code err = find_place(fd_, name, place)) {
        return err;
    }
    Fd file;
    {
        const close_signal::Hold hold;
        file.reset(::openat(place.folder, place.leaf.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.get() < 0) {
            return last_error();  // another copy's file of that name is not ours to remove
        }
        if (tracked()) {
            keep_name(made_now.file, name);
        }
    }
    std::error_code err = write(file.get());
    if (::close(file.release()) != 0 && !err) {
        err = last_error();
    }
    if (err) {
        // Half a picture is no use to anyone, and a full disk wants its space back.
        const close_signal::Hold hold;
        if (::unlinkat(place.folder, place.leaf.c_str(), 0) == 0 && tracked()) {
            drop_name(made_now.file, name);
        }
    }
    return err;
}

std::error_code PrivateFolder::open_to_read(const std::string& name, int& fd) const {
    fd = -1;
    Place place;
    if (const std::error_code err = find_place(fd_, name, place)) {
        return err;
    }
    // O_NONBLOCK: a FIFO put there opens at once (and is then refused) instead of waiting.
    Fd file(
        ::openat(place.folder, place.leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0) {
        return last_error();
    }
    if (!S_ISREG(st.st_mode)) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    if (st.st_uid != ::geteuid()) {
        return std::make_error_code(std::errc::operation_not_permitted);
    }
    fd = file.release();
    return {};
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
    error_.clear();
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd_ < 0 ? last_error() : std::error_code{};
}

std::error_code BinaryReader::open(const PrivateFolder& folder, const std::string& name) {
    close();
    error_.clear();
    return folder.open_to_read(name, fd_);
}

std::size_t BinaryReader::read(void* buffer, std::size_t size) {
    // After a failed read the position in the file is not known: bytes that came later could be
    // taken for the ones that went missing.
    if (fd_ < 0 || error_) {
        return 0;
    }
    auto* at = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd_, at + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error_ = last_error();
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
