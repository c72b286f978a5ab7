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
#include <ostream>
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

class HeldProgram : public testing::TestWithParam<HeldCase> {};

// A program held inside a call cannot answer from its loop: two seconds after the signal it ends
// anyway, with the status its ordinary end would give and its temporary file and folders gone.
TEST_P(HeldProgram, EndsTwoSecondsAfterTheSignalLeavingNothingBehind) {
    const HeldCase& c = GetParam();
    xh::Xvfb xvfb;
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::map<std::string, std::string> env{{"DISPLAY", xvfb.name()}};
    std::string root;
    if (c.fresh_folder) {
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
    const std::string output = dir / "output";
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    xh::Process program({HELD_PROGRAM, c.mode}, env, {"XDG_CACHE_HOME", "TMPDIR"}, out);
    ::close(out);

    ASSERT_TRUE(xh::wait_until(
        [&] { return read_file(output).find("held") != std::string::npos || !program.running(); },
        xh::kEventually));
    ASSERT_TRUE(program.running()) << read_file(output);
    ASSERT_FALSE(entries(root).empty()) << "no temporary file to remove";

    const auto signalled = xh::Clock::now();
    ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
    const std::optional<int> status = program.wait_exit(xh::kEventually);
    const double seconds = std::chrono::duration<double>(xh::Clock::now() - signalled).count();
    ASSERT_TRUE(status.has_value()) << "still running after the signal";
    EXPECT_EQ(*status, c.status);
    // Not before the deadline: the loop could not have answered.
    EXPECT_GE(seconds, 1.9);
    EXPECT_NE(read_file(output).find("went unanswered for 2 seconds"), std::string::npos)
        << read_file(output);
    EXPECT_EQ(entries(root), std::vector<std::string>{});
    if (c.fresh_folder) {
        EXPECT_EQ(entries(dir / "shared"), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Held, HeldProgram,
                         testing::Values(HeldCase{"InACall", "call", false, 0},
                                         HeldCase{"InACallInAFreshFolder", "call", true, 0},
                                         HeldCase{"WithAnErrorBoxOpen", "box", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
