/*
 * Starts Xvfb with -displayfd pointing at a pipe; the server writes the display number it picked,
 * ended by a newline. The constructor reads it byte by byte into a name such as ":12", which stays
 * empty on any failure. stop sends SIGTERM and reaps the server; clearing pid_ makes a second call
 * do nothing, and the destructor calls it.
 */
#include "private_xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

PrivateXvfb::PrivateXvfb(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) {
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string displayfd = std::to_string(fds[1]);
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", displayfd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent drops its write end so that a read sees end-of-file if Xvfb dies without writing.
    close(fds[1]);
    std::string digits;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // The 10 s limit applies to each byte, not to the whole number.
        if (poll(&p, 1, 10000) <= 0) {
            break;
        }
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        digits += c;
    }
    close(fds[0]);
    if (!digits.empty()) {
        name_ = ":" + digits;
    }
}

PrivateXvfb::~PrivateXvfb() {
    stop();
}

void PrivateXvfb::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}
