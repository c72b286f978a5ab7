// The built viewer ended by a close signal where that used to fail: a large screen whose tour
// frames keep every pass of the loop busy, standard descriptors closed by the caller, signals
// blocked by the launcher, and a program held by an X server that stopped answering.
#include "tests/viewer_core/viewer_run.h"

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

using services_test::entries;
using services_test::TempDir;
using viewer_run::panorama_on_screen;
using viewer_run::tour_moves;
using viewer_run::ViewerRun;

constexpr const char* kDeadlineLine = "went unanswered";

// The test's folder: the viewer's private files go in run/, what it prints in output.
struct Folder {
    Folder() { ::mkdir(run().c_str(), 0700); }
    std::string run() const { return dir / "run"; }
    std::string output() const { return dir / "output"; }
    std::map<std::string, std::string> env() const { return {{"XDG_RUNTIME_DIR", run()}}; }
    TempDir dir;
};

// The signal ends the viewer through its loop: an ordinary end, not the deadline's.
void expect_end_through_the_loop(ViewerRun& viewer, int signal_number, const Folder& folder) {
    ASSERT_EQ(::kill(viewer.process().pid(), signal_number), 0);
    const std::optional<int> status = viewer.process().wait_exit(xh::kEventually);
    ASSERT_TRUE(status.has_value()) << "still running after the signal";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(viewer.output().find(kDeadlineLine), std::string::npos) << viewer.output();
    EXPECT_EQ(entries(folder.run()), std::vector<std::string>{});
}

// A close signal that the loop cannot serve ends the viewer at the deadline: two seconds after
// it, with the status of an ordinary end, a line that says so, and nothing left behind.
void expect_end_at_the_deadline(ViewerRun& viewer, const Folder& folder) {
    const auto signalled = xh::Clock::now();
    ASSERT_EQ(::kill(viewer.process().pid(), SIGTERM), 0);
    const std::optional<int> status = viewer.process().wait_exit(xh::kEventually);
    const double seconds = std::chrono::duration<double>(xh::Clock::now() - signalled).count();
    ASSERT_TRUE(status.has_value()) << "still running after the signal";
    EXPECT_EQ(*status, 0);
    EXPECT_GE(seconds, 1.9);
    EXPECT_NE(viewer.output().find(kDeadlineLine), std::string::npos) << viewer.output();
    EXPECT_EQ(entries(folder.run()), std::vector<std::string>{});
}

struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

const auto kCloseSignals =
    ::testing::Values(SignalCase{"Terminate", SIGTERM}, SignalCase{"HangUp", SIGHUP},
                      SignalCase{"Interrupt", SIGINT});

// A table row's name for the test's name.
const auto case_name = [](const auto& info) { return std::string(info.param.name); };

class LargeScreen : public ::testing::TestWithParam<SignalCase> {};

// At 3840 x 2160 a tour frame takes longer than the tour timer's interval, so the loop always
// finds a tick due; the signal is still heard on the next pass, not by the deadline.
TEST_P(LargeScreen, ACloseSignalWhileTouringEndsTheViewerThroughItsLoop) {
    Folder folder;
    xh::Xvfb server({.width = 3840, .height = 2160});
    Display* dpy = server.display();
    ViewerRun viewer(server, folder.output(), {ORVANTA_BINARY, "/S"}, folder.env());
    ASSERT_TRUE(panorama_on_screen(dpy));
    ASSERT_TRUE(tour_moves(dpy)) << "the tour never started";
    ASSERT_TRUE(tour_moves(dpy)) << "the tour stopped";
    expect_end_through_the_loop(viewer, GetParam().signal, folder);
}

INSTANTIATE_TEST_SUITE_P(Signals, LargeScreen, kCloseSignals, case_name);

struct ClosedCase {
    const char* name;
    const char* script;  // run by sh with the viewer as $0
};

void PrintTo(const ClosedCase& c, std::ostream* os) {
    *os << c.name;
}

class ClosedDescriptors : public ::testing::TestWithParam<ClosedCase> {};

// Mesa talks on stderr here. With stderr closed that text went into the X connection and the
// viewer hung in its set-up; with all three closed it went into the signal pipe and the viewer
// ended by itself.
TEST_P(ClosedDescriptors, TheViewerShowsThePanoramaAndEndsOnlyWhenAsked) {
    Folder folder;
    xh::Xvfb server;
    Display* dpy = server.display();
    std::map<std::string, std::string> env = folder.env();
    env["LIBGL_DEBUG"] = "verbose";
    ViewerRun viewer(server, folder.output(), {"/bin/sh", "-c", GetParam().script, ORVANTA_BINARY},
                     env);
    ASSERT_TRUE(panorama_on_screen(dpy));
    ASSERT_TRUE(tour_moves(dpy)) << "the viewer stopped";
    ASSERT_TRUE(viewer.process().running()) << "the viewer ended by itself";
    expect_end_through_the_loop(viewer, SIGTERM, folder);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedDescriptors,
                         ::testing::Values(ClosedCase{"Stderr", "exec 2>&-; exec \"$0\" /S"},
                                           ClosedCase{"AllThree",
                                                      "exec 0<&- 1>&- 2>&-; exec \"$0\" /S"}),
                         case_name);

// Whether the process's main thread waits in poll() with no time limit, as Xlib waits for a
// reply; the viewer's own loop always polls with the time to its next tick.
bool waits_without_end(pid_t pid) {
    std::istringstream in(services_test::read_file("/proc/" + std::to_string(pid) + "/syscall"));
    std::string number, fds, count, timeout;
    in >> number >> fds >> count >> timeout;
    return (number == "7" && timeout == "0xffffffff") || (number == "271" && timeout == "0x0");
}

// The viewer's command line, started directly or by a launcher that blocked these signals first
// (comma-separated numbers; empty for none).
std::vector<std::string> viewer_argv(const std::string& blocked) {
    if (blocked.empty()) {
        return {ORVANTA_BINARY, "/S"};
    }
    return {BLOCKING_LAUNCHER, blocked, ORVANTA_BINARY, "/S"};
}

const std::string kCloseSignalsAndAlarm = std::to_string(SIGTERM) + "," + std::to_string(SIGHUP) +
                                          "," + std::to_string(SIGINT) + "," +
                                          std::to_string(SIGALRM);

class BlockedByTheLauncher : public ::testing::TestWithParam<SignalCase> {};

// A launcher's blocked mask outlives exec: the viewer never heard the signals and only SIGKILL
// ended it.
TEST_P(BlockedByTheLauncher, ACloseSignalStillEndsTheViewerThroughItsLoop) {
    Folder folder;
    xh::Xvfb server;
    ViewerRun viewer(server, folder.output(), viewer_argv(kCloseSignalsAndAlarm), folder.env());
    ASSERT_TRUE(panorama_on_screen(server.display()));
    expect_end_through_the_loop(viewer, GetParam().signal, folder);
}

INSTANTIATE_TEST_SUITE_P(Signals, BlockedByTheLauncher, kCloseSignals, case_name);

// Stops the server until this goes.
struct Stopped {
    explicit Stopped(pid_t server) : pid(server) { stopped = pid > 0 && ::kill(pid, SIGSTOP) == 0; }
    ~Stopped() {
        if (stopped) {
            ::kill(pid, SIGCONT);
        }
    }
    pid_t pid;
    bool stopped = false;
};

struct LaunchCase {
    const char* name;
    std::string blocked;
};

void PrintTo(const LaunchCase& c, std::ostream* os) {
    *os << c.name;
}

class HeldViewer : public ::testing::TestWithParam<LaunchCase> {};

// The X server stops: the tour's next tick waits in Xlib for a reply that does not come. A close
// signal can then not reach the loop, and the deadline ends the viewer, also when the launcher
// had blocked the deadline's own signal.
TEST_P(HeldViewer, AViewerWaitingOnAStoppedServerEndsAtTheDeadline) {
    Folder folder;
    xh::Xvfb server;
    ViewerRun viewer(server, folder.output(), viewer_argv(GetParam().blocked), folder.env());
    ASSERT_TRUE(panorama_on_screen(server.display()));
    const Stopped stopped(server.pid());
    ASSERT_TRUE(stopped.stopped);
    ASSERT_TRUE(
        xh::wait_until([&] { return waits_without_end(viewer.process().pid()); }, xh::kEventually))
        << "the viewer went on without its server";
    expect_end_at_the_deadline(viewer, folder);
}

INSTANTIATE_TEST_SUITE_P(Launch, HeldViewer,
                         ::testing::Values(LaunchCase{"Directly", ""},
                                           LaunchCase{"AlarmBlocked", std::to_string(SIGALRM)}),
                         case_name);

// Started against a server that does not answer, the viewer waits inside Xlib for the
// connection, before its loop exists: a close signal then ended it by the default action.
TEST(HeldViewer, ASignalWhileTheConnectionWaitsOnAStoppedServerEndsAtTheDeadline) {
    Folder folder;
    xh::Xvfb server;
    const Stopped stopped(server.pid());
    ASSERT_TRUE(stopped.stopped);
    ViewerRun viewer(server, folder.output(), viewer_argv(""), folder.env());
    ASSERT_TRUE(
        xh::wait_until([&] { return waits_without_end(viewer.process().pid()); }, xh::kEventually))
        << "the viewer did not wait for its server: " << viewer.output();
    expect_end_at_the_deadline(viewer, folder);
}

}  // namespace
