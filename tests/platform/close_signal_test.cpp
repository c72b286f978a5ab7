// Close signals: heard by the loop however busy its timers keep it, and a program whose main
// thread is held elsewhere still ends, leaving no temporary file behind.
#include "tests/platform/platform_test.h"
#include "tests/services/support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform_test::serve_until;
using platform_test::server;
using services_test::entries;
using services_test::read_file;
using services_test::TempDir;

struct SlowTickForm : tk::Form {
    tk::Timer ticker{*this, 1, true};
    int ticks = 0;
    bool unloaded = false;
    SlowTickForm() {
        caption = "Platform Slow Tick Form";
        // Every tick takes longer than the 10 ms the timer is served at, as a tour frame does on
        // a large screen: every pass of the loop finds a tick due.
        ticker.Tick = [this] {
            ++ticks;
            const timespec frame{0, 15'000'000};
            ::nanosleep(&frame, nullptr);
        };
    }
    void Unload(std::int16_t&) override { unloaded = true; }
};

TEST(CloseSignals, ATickSlowerThanItsIntervalDoesNotKeepTheRequestFromTheForms) {
    server();
    for (const int signal_number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal_number);
        SlowTickForm form;
        tk::Load(form);
        ASSERT_TRUE(serve_until([&] { return form.ticks >= 5; }));
        int ticks_at_signal = 0;
        form.ticker.Tick = [&] {
            ++form.ticks;
            if (ticks_at_signal == 0) {
                ticks_at_signal = form.ticks;
                ::raise(signal_number);
            }
            const timespec frame{0, 15'000'000};
            ::nanosleep(&frame, nullptr);
        };
        ASSERT_TRUE(serve_until([&] { return form.unloaded; })) << "the signal was never heard";
        // The next pass of the loop hears it, before the tick that is due by then.
        EXPECT_LE(form.ticks - ticks_at_signal, 1);
        EXPECT_FALSE(form.loaded());
    }
}

double deadline_left() {
    itimerval left{};
    ::getitimer(ITIMER_REAL, &left);
    return static_cast<double>(left.it_value.tv_sec) +
           static_cast<double>(left.it_value.tv_usec) * 1e-6;
}

// The deadline is what the program schedules: two seconds from the signal, and off as soon as the
// loop has asked the forms to close.
TEST(CloseSignals, TheDeadlineIsTwoSecondsAndOffOnceTheFormsAreAsked) {
    server();
    SlowTickForm form;
    form.ticker.SetEnabled(false);
    tk::Load(form);
    ASSERT_EQ(deadline_left(), 0.0);
    ::raise(SIGTERM);
    const double left = deadline_left();
    EXPECT_LE(left, 2.0);
    EXPECT_GT(left, 1.0);
    ASSERT_TRUE(serve_until([&] { return form.unloaded; }));
    EXPECT_EQ(deadline_left(), 0.0);
}

struct HeldCase {
    const char* name;
    const char* mode;
    bool fresh_folder;  // no root to trust: the folder made for this run must go too
    int status;         // what the ordinary end would give
};

void PrintTo(const HeldCase& c, std::ostream* os) {
    *os << c.name;
}

// The held program's environment, its output file and the root of its private folder.
struct HeldRun {
    explicit HeldRun(bool fresh_folder) {
        env["DISPLAY"] = xvfb.name();
        if (fresh_folder) {
            ::mkdir((dir / "shared").c_str(), 0700);
            ::chmod((dir / "shared").c_str(), 01777);
            ::mkdir((dir / "tmp").c_str(), 0700);
            env["XDG_RUNTIME_DIR"] = dir / "shared";
            env["XDG_CACHE_HOME"] = dir / "shared";
            env["TMPDIR"] = dir / "tmp";
            root = dir / "tmp";
        } else {
            ::mkdir((dir / "run").c_str(), 0700);
            env["XDG_RUNTIME_DIR"] = dir / "run";
            root = dir / "run";
        }
    }
    // Starts it and waits until it says it is held.
    ::testing::AssertionResult start(const char* mode) {
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0) {
            return ::testing::AssertionFailure() << "no output file";
        }
        program.emplace(std::vector<std::string>{HELD_PROGRAM, mode}, env,
                        std::vector<std::string>{"XDG_CACHE_HOME", "TMPDIR"}, out);
        ::close(out);
        xh::wait_until(
            [&] { return read_file(output).find("held") != std::string::npos || !running(); },
            xh::kEventually);
        if (!running()) {
            return ::testing::AssertionFailure() << "it ended: " << read_file(output);
        }
        return ::testing::AssertionSuccess();
    }
    bool running() { return program->running(); }

    xh::Xvfb xvfb;
    TempDir dir;
    std::map<std::string, std::string> env;
    std::string root;
    std::string output = dir / "output";
    std::optional<xh::Process> program;
};

class HeldProgram : public testing::TestWithParam<HeldCase> {};

// A program held inside a call cannot answer from its loop: two seconds after the signal it ends
// anyway, with the status its ordinary end would give and its temporary file and folders gone.
TEST_P(HeldProgram, EndsTwoSecondsAfterTheSignalLeavingNothingBehind) {
    const HeldCase& c = GetParam();
    HeldRun run(c.fresh_folder);
    ASSERT_TRUE(run.start(c.mode));
    ASSERT_FALSE(entries(run.root).empty()) << "no temporary file to remove";

    const auto signalled = xh::Clock::now();
    ASSERT_EQ(::kill(run.program->pid(), SIGTERM), 0);
    const std::optional<int> status = run.program->wait_exit(xh::kEventually);
    const double seconds = std::chrono::duration<double>(xh::Clock::now() - signalled).count();
    ASSERT_TRUE(status.has_value()) << "still running after the signal";
    EXPECT_EQ(*status, c.status);
    // Not before the deadline: the loop could not have answered.
    EXPECT_GE(seconds, 1.9);
    EXPECT_NE(read_file(run.output).find("went unanswered for 2 seconds"), std::string::npos)
        << read_file(run.output);
    EXPECT_EQ(entries(run.root), std::vector<std::string>{});
    if (c.fresh_folder) {
        EXPECT_EQ(entries(run.dir / "shared"), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Held, HeldProgram,
                         testing::Values(HeldCase{"InACall", "call", false, 0},
                                         HeldCase{"InACallInAFreshFolder", "call", true, 0},
                                         HeldCase{"WithAnErrorBoxOpen", "box", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another copy's file stood where the temporary file goes, so this run made none: the deadline
// removes what this run made and nothing else.
TEST(HeldProgram, TheDeadlineLeavesAnotherCopysFileAlone) {
    HeldRun run(false);
    ASSERT_EQ(::mkdir((run.root + "/quorvid").c_str(), 0700), 0);
    services_test::write_file(run.root + "/quorvid/zembrola.com", "another copy's picture");
    ASSERT_TRUE(run.start("taken"));

    ASSERT_EQ(::kill(run.program->pid(), SIGTERM), 0);
    const std::optional<int> status = run.program->wait_exit(xh::kEventually);
    ASSERT_TRUE(status.has_value()) << "still running after the signal";
    EXPECT_EQ(*status, 0);
    EXPECT_NE(read_file(run.output).find("went unanswered"), std::string::npos)
        << read_file(run.output);
    EXPECT_EQ(read_file(run.root + "/quorvid/zembrola.com"), "another copy's picture");
}

// Work that must not be cut off (a confirmed password write) is finished before the deadline
// ends the program: it ends as the work is done, not at two seconds.
TEST(HeldProgram, TheDeadlineWaitsForWorkThatHoldsIt) {
    HeldRun run(false);
    ASSERT_TRUE(run.start("write"));

    ASSERT_EQ(::kill(run.program->pid(), SIGTERM), 0);
    const std::optional<int> status = run.program->wait_exit(xh::kEventually);
    ASSERT_TRUE(status.has_value()) << "still running after the signal";
    EXPECT_EQ(*status, 0);
    const std::string output = read_file(run.output);
    const std::size_t written = output.find("written");
    ASSERT_NE(written, std::string::npos) << "the work was cut off: " << output;
    EXPECT_NE(output.find("went unanswered", written), std::string::npos) << output;
    EXPECT_EQ(entries(run.root), std::vector<std::string>{});
}

// Whether the process has taken the signal and gone back to sleep: its handler has run.
bool handled_and_asleep(pid_t pid, int signal_number) {
    std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
    const unsigned long long bit = 1ull << (signal_number - 1);
    bool asleep = false;
    bool pending = false;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("State:")) {
            asleep = line.find('S') != std::string::npos;
        } else if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) {
            pending = pending || (std::stoull(line.substr(7), nullptr, 16) & bit) != 0;
        }
    }
    return asleep && !pending;
}

// A SIGALRM that no close signal armed (kill -ALRM, an alarm left running by whoever started the
// program) does not end it as if a close request had gone unanswered.
TEST(HeldProgram, AnAlarmWithoutACloseSignalIsNoRequestToClose) {
    HeldRun run(false);
    ASSERT_TRUE(run.start("call"));
    ASSERT_EQ(::kill(run.program->pid(), SIGALRM), 0);
    // Not sent together: the kernel would run the close signal's handler first.
    ASSERT_TRUE(xh::wait_until([&] { return handled_and_asleep(run.program->pid(), SIGALRM); },
                               xh::kEventually));
    ASSERT_TRUE(run.running()) << read_file(run.output);
    // A close signal after it still gets its two seconds.
    const auto signalled = xh::Clock::now();
    ASSERT_EQ(::kill(run.program->pid(), SIGTERM), 0);
    const std::optional<int> status = run.program->wait_exit(xh::kEventually);
    const double seconds = std::chrono::duration<double>(xh::Clock::now() - signalled).count();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_GE(seconds, 1.9);
    EXPECT_EQ(entries(run.root), std::vector<std::string>{});
}

}  // namespace
