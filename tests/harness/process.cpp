/*
 * Runs a program under test as a child whose life the Process object owns. The child is started
 * with SIGKILL as its parent-death signal, polled without blocking, and killed when the object
 * goes if it is still running. Once the child is reaped, its status is kept in status_, and later
 * calls answer from it.
 */
#include "tests/harness/detail.h"

#include <csignal>

namespace xh {

namespace {

std::map<std::string, std::string> with_display(const Xvfb& server,
                                                std::map<std::string, std::string> env) {
    env.emplace("DISPLAY", server.name());  // env may name another
    return env;
}

}  // namespace

Process::Process(const Xvfb& server, std::vector<std::string> argv,
                 std::map<std::string, std::string> extra_env, std::vector<std::string> unset_env)
    : Process(std::move(argv), with_display(server, std::move(extra_env)), std::move(unset_env)) {}

Process::Process(std::vector<std::string> argv, std::map<std::string, std::string> extra_env,
                 std::vector<std::string> unset_env, int output_fd) {
    detail::Spawn what;
    what.argv = std::move(argv);
    what.env = std::move(extra_env);
    what.unset = std::move(unset_env);
    what.output_fd = output_fd;
    what.death_signal = SIGKILL;
    pid_ = detail::spawn(what);
}

Process::~Process() {
    kill_now();
}

// Reaps at most once: after status_ is set the pid is never waited on again, since by then it may
// belong to another process.
bool Process::running() {
    if (status_)
        return false;
    int status = 0;
    if (detail::reap(pid_, status)) {
        status_ = status;
        return false;
    }
    return true;
}

std::optional<int> Process::wait_exit(std::chrono::milliseconds timeout) {
    wait_until([this] { return !running(); }, timeout);
    return status_;
}

void Process::kill_now() {
    // stop sends SIGKILL, waits up to 5 s, and then waits without limit, so the status is always
    // set afterwards.
    if (running())
        status_ = detail::stop(pid_, SIGKILL, std::chrono::seconds(5));
}

}  // namespace xh
