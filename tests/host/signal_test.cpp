// A signal to end while a modal box or dialog is open: the box closes as if it were cancelled and
// the program then ends the way it ends after that box.
#include "tests/host/host_test.h"

#include <signal.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace host_test;

struct BoxCase {
    const char* name;
    std::vector<std::string> args;
    const char* title;  // of the box or dialog
    bool glx;
    bool error_status;  // the program ends with a non-zero status after this box
};

const BoxCase kBoxes[] = {
    {"OverflowBox", {"/P 2147483648"}, kTitle, true, true},
    {"PasswordDialog", {"/A"}, "Orvanta Ekran Koruyucusu - Parola", true, false},
    {"FatalErrorBox", {"/S"}, "Fatal Error In Orvanta Panorama", false, true},
};

struct SignalCase {
    const char* name;
    int signal;
};

const SignalCase kSignals[] = {{"Terminate", SIGTERM}, {"HangUp", SIGHUP}, {"Interrupt", SIGINT}};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}
void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

using Param = std::tuple<BoxCase, SignalCase>;

class SignalWithABoxOpen : public ::testing::TestWithParam<Param> {};

TEST_P(SignalWithABoxOpen, ClosesTheBoxAndEndsTheProgram) {
    const auto& [box_case, signal_case] = GetParam();
    xh::Xvfb server({.glx = box_case.glx});
    TempDir dir;
    Display* dpy = server.display();
    std::vector<std::string> argv{ORVANTA_BINARY};
    argv.insert(argv.end(), box_case.args.begin(), box_case.args.end());
    xh::Process program(server, argv, private_env(dir));

    const Window box = xh::wait_for_window(dpy, box_case.title, xh::kEventually);
    ASSERT_NE(box, 0u) << "no box";
    ASSERT_TRUE(xh::wait_until([&] { return xh::geometry(dpy, box).viewable; }, xh::kEventually));
    ASSERT_TRUE(program.running());

    ASSERT_EQ(::kill(program.pid(), signal_case.signal), 0);
    const std::optional<int> status = program.wait_exit(xh::kEventually);
    ASSERT_TRUE(status.has_value()) << "still running long after the signal";
    EXPECT_LT(*status, 128) << "ended by the signal itself, not by the program";
    if (box_case.error_status) {
        EXPECT_NE(*status, 0);
    } else {
        EXPECT_EQ(*status, 0);
    }
    // The server drops the box once it has seen the connection close, a moment after the exit.
    EXPECT_TRUE(
        xh::wait_until([&] { return xh::find_window(dpy, box_case.title) == 0; }, xh::kEventually));
    EXPECT_FALSE(std::filesystem::exists(dir.file("password")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("quorvid")));
}

INSTANTIATE_TEST_SUITE_P(Table, SignalWithABoxOpen,
                         ::testing::Combine(::testing::ValuesIn(kBoxes),
                                            ::testing::ValuesIn(kSignals)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
