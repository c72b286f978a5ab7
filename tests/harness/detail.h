// Pieces the harness's own files share: starting and stopping children, the X error record.
#pragma once

#include "tests/harness/xharness.h"  // first: it brings GoogleTest in before Xlib

#include <chrono>
#include <csignal>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace xh::detail {

struct Spawn {
    std::vector<std::string> argv;
    std::map<std::string, std::string> env;  // set on top of this process's environment
    std::vector<std::string> unset;          // left out of this process's environment
    int inherit_fd = -1;                     // stays open across exec (e.g. Xvfb's -displayfd)
    int output_fd = -1;                      // stdout and stderr go here when set
    int death_signal = SIGTERM;              // sent to the child when the test program dies
};

// fork + exec; throws std::runtime_error when the program cannot be started.
pid_t spawn(const Spawn& what);
// 0..255 for an exit, 128 + signal for a signal.
int decode_status(int raw);
// Non-blocking reap: true and the decoded status once the child has ended.
bool reap(pid_t pid, int& status);
// Sends sig, waits up to grace for the child to end, then SIGKILLs it; returns its status.
int stop(pid_t pid, int sig, std::chrono::milliseconds grace);

// Installs (once per process) an X error handler that records the error and returns.
void install_error_handler();
// The error code recorded since the last reset (Success when none).
void reset_x_error();
int last_x_error();

}  // namespace xh::detail
