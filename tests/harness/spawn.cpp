/*
 * Starts and stops child processes for the harness. spawn builds argv, merges the environment and
 * resolves the program on PATH before forking, so the child does little between fork and exec, and
 * it learns of a failed exec through a close-on-exec pipe. reap, stop and decode_status turn wait
 * statuses into one int: the exit code, 128 plus the signal, or 255 when the child cannot be
 * waited for.
 */
#include "tests/harness/detail.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace xh::detail {
namespace {

// PATH lookup done before fork, so the child only calls async-signal-safe functions.
std::string resolve(const std::string& program) {
    // A name with a slash is used as given. Otherwise each PATH entry is tried in order, with an
    // empty entry meaning the current folder: PATH=/bin: tries /bin and then the current folder.
    // When none is executable, the bare name comes back, execve fails, and spawn throws.
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // Using <= lets a trailing colon yield one last, empty entry.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return program;
}

std::vector<std::string> environment(const std::map<std::string, std::string>& extra,
                                     const std::vector<std::string>& unset) {
    std::map<std::string, std::string> merged;
    // Entries without '=' are dropped. unset is applied before extra, so a key named in both ends
    // up set to its extra value.
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        size_t eq = entry.find('=');
        if (eq != std::string::npos)
            merged[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& key : unset) merged.erase(key);
    for (const auto& [key, value] : extra) merged[key] = value;
    std::vector<std::string> out;
    // The result is sorted by name, because it is built from a std::map.
    for (const auto& [key, value] : merged) out.push_back(key + "=" + value);
    return out;
}

}  // namespace

pid_t spawn(const Spawn& what) {
    if (what.argv.empty())
        throw std::runtime_error("spawn: empty command line");
    const std::string path = resolve(what.argv[0]);
    std::vector<std::string> env = environment(what.env, what.unset);
    std::vector<char*> argv_p, env_p;
    for (const auto& a : what.argv) argv_p.push_back(const_cast<char*>(a.c_str()));
    argv_p.push_back(nullptr);
    for (const auto& e : env) env_p.push_back(const_cast<char*>(e.c_str()));
    env_p.push_back(nullptr);

    // The child reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("spawn: pipe: ") + std::strerror(errno));

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        int err = errno;
        close(report[0]);
        close(report[1]);
        throw std::runtime_error(std::string("spawn: fork: ") + std::strerror(err));
    }
    if (pid == 0) {
        // A test program killed by its timeout must not leave servers behind.
        prctl(PR_SET_PDEATHSIG, what.death_signal);
        if (getppid() != parent)
            _exit(127);
        // The signal mask survives fork and exec, so one blocked in the forking thread is cleared
        // here for the program.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (what.output_fd >= 0) {
            dup2(what.output_fd, 1);
            dup2(what.output_fd, 2);
        }
        // Clearing FD_CLOEXEC keeps just this descriptor open across execve.
        if (what.inherit_fd >= 0)
            fcntl(what.inherit_fd, F_SETFD, 0);
        execve(path.c_str(), argv_p.data(), env_p.data());
        int err = errno;
        // This is reached only when execve fails. The errno goes to the parent, and _exit skips
        // this copy's atexit handlers and static destructors.
        ssize_t ignored = write(report[1], &err, sizeof err);
        (void)ignored;
        _exit(127);
    }
    // Closing the write end here lets read return 0 once the child's copy closes at exec. A full
    // int means exec failed, and the child is reaped before the throw.
    close(report[1]);
    int err = 0;
    ssize_t n;
    do {
        n = read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof err)) {
        int status;
        waitpid(pid, &status, 0);
        throw std::runtime_error("cannot run " + what.argv[0] + ": " + std::strerror(err));
    }
    return pid;
}

// A status that is neither an exit nor a signal gives 255; a child killed by SIGKILL (9) gives
// 137.
int decode_status(int raw) {
    if (WIFEXITED(raw))
        return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw))
        return 128 + WTERMSIG(raw);
    return 255;
}

// A child still running makes waitpid return 0, giving false. Any failure other than EINTR counts
// as ended, with 255.
bool reap(pid_t pid, int& status) {
    int raw = 0;
    pid_t r;
    do {
        r = waitpid(pid, &raw, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid) {
        status = decode_status(raw);
        return true;
    }
    if (r < 0) {  // not our child any more (already reaped elsewhere)
        status = 255;
        return true;
    }
    return false;
}

int stop(pid_t pid, int sig, std::chrono::milliseconds grace) {
    int status = 0;
    if (reap(pid, status))
        return status;
    kill(pid, sig);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < deadline) {
        if (reap(pid, status))
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Once the grace period is over, SIGKILL is sent and the wait blocks with no time limit.
    kill(pid, SIGKILL);
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    return decode_status(raw);
}

}  // namespace xh::detail
