// Another copy at work on the password folder, for the password store's tests. Says "ready" on
// stdout once it is in place.
//   hold FILE               holds a lock on FILE until killed, as a write under way does
//   write FILE PASSWORD N   stores PASSWORD N times over; status 1 when one of them fails
//   swap-on-open NAME FILE  when something opens NAME, renames FILE over NAME before the open
//                           returns (fanotify, root only), then ends
#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/password_store.h"

namespace {

void ready() {
    std::puts("ready");
    std::fflush(stdout);
}

int hold_lock(const char* file) {
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
        std::perror(file);
        return 1;
    }
    ready();
    for (;;) {
        ::pause();
    }
}

int write_password(const char* file, const char* password, int times) {
    ready();
    for (int i = 0; i < times; ++i) {
        if (const std::error_code err = tk::password::set_password(file, password)) {
            std::fprintf(stderr, "change %d of %s failed: %s\n", i + 1, password,
                         err.message().c_str());
            return 1;
        }
    }
    return 0;
}

int swap_on_open(const char* name, const char* file) {
    const int fan = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
    if (fan < 0 || ::fanotify_mark(fan, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, name) != 0) {
        std::perror("fanotify");
        return 2;
    }
    ready();
    pollfd p{fan, POLLIN, 0};
    if (::poll(&p, 1, 30000) != 1) {
        std::fputs("nothing opened it\n", stderr);
        return 1;
    }
    alignas(fanotify_event_metadata) char buffer[4096];
    const ssize_t size = ::read(fan, buffer, sizeof buffer);
    int status = 1;
    auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
    for (ssize_t left = size; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
        if ((event->mask & FAN_OPEN_PERM) != 0) {
            if (status != 0 && ::rename(file, name) == 0) {
                status = 0;
            }
            const fanotify_response allow{event->fd, FAN_ALLOW};
            if (::write(fan, &allow, sizeof allow) != sizeof allow) {
                status = 1;
            }
        }
        ::close(event->fd);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "hold" && argc == 3) {
        return hold_lock(argv[2]);
    }
    if (mode == "write" && argc == 5) {
        return write_password(argv[2], argv[3], std::atoi(argv[4]));
    }
    if (mode == "swap-on-open" && argc == 4) {
        return swap_on_open(argv[2], argv[3]);
    }
    std::fputs(
        "usage: password_helper hold FILE | write FILE PASSWORD N | swap-on-open NAME FILE\n",
        stderr);
    return 2;
}
