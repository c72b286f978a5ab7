// The primary monitor among the monitors a server reports: the table of layouts, no server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/monitors.h"

namespace {

using tk::monitors::Monitor;
using tk::monitors::Rect;

// One case: the RandR monitors in order, each with its primary flag, the Xinerama heads in head
// order, and the rectangle expected back.
struct Layout {
    std::string name;
    std::vector<Monitor> randr;
    std::vector<Rect> xinerama;
    Rect primary;
};
void PrintTo(const Layout& c, std::ostream* os) {
    *os << c.name;
}

// An X screen of 1824 x 1080 behind every layout; it counts only when nothing else is known.
constexpr Rect kWholeScreen{0, 0, 1824, 1080};

class PrimaryMonitor : public ::testing::TestWithParam<Layout> {};

TEST_P(PrimaryMonitor, IsTheOneTheScreenStandsFor) {
    const Layout& c = GetParam();
    // The table fixes the rules. A RandR monitor marked primary wins wherever it lies; with none
    // marked, the first listed wins. RandR is preferred even when Xinerama heads exist. Without
    // RandR, Xinerama head zero wins whatever its position, and with neither, the whole screen.
    const Rect r = tk::monitors::primary_monitor(c.randr, c.xinerama, kWholeScreen);
    EXPECT_EQ(r, c.primary) << "got " << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

// Each case's name becomes its test name; the screen passed in, 1824 x 1080, is returned only in
// the last case.
INSTANTIATE_TEST_SUITE_P(
    Table, PrimaryMonitor,
    ::testing::Values(
        Layout{"OneMonitor", {{{0, 0, 1024, 768}, false}}, {}, {0, 0, 1024, 768}},
        Layout{"OneMonitorMarkedPrimary", {{{0, 0, 1920, 1080}, true}}, {}, {0, 0, 1920, 1080}},
        Layout{"PrimaryFirst",
               {{{0, 0, 1024, 768}, true}, {{1024, 0, 800, 600}, false}},
               {},
               {0, 0, 1024, 768}},
        Layout{"PrimarySecond",
               {{{0, 0, 1024, 768}, false}, {{1024, 0, 800, 600}, true}},
               {},
               {1024, 0, 800, 600}},
        Layout{"PrimaryRightOfAnother",
               {{{800, 0, 1024, 768}, true}, {{0, 0, 800, 600}, false}},
               {},
               {800, 0, 1024, 768}},
        Layout{"PrimaryBelowAnother",
               {{{0, 0, 1280, 1024}, false}, {{0, 1024, 1824, 56}, true}},
               {},
               {0, 1024, 1824, 56}},
        Layout{"PrimaryBelowAndRightOfAnother",
               {{{0, 0, 800, 600}, false}, {{256, 600, 1024, 768}, true}},
               {},
               {256, 600, 1024, 768}},
        Layout{"NoneMarkedPrimaryTakesTheFirstListed",
               {{{1024, 0, 800, 600}, false}, {{0, 0, 1024, 768}, false}},
               {},
               {1024, 0, 800, 600}},
        Layout{"RandrBeforeXinerama",
               {{{1024, 0, 800, 600}, true}},
               {{0, 0, 1024, 768}, {1024, 0, 800, 600}},
               {1024, 0, 800, 600}},
        Layout{"NoRandrMonitorsTakesXineramaHeadZero",
               {},
               {{0, 0, 1024, 768}, {1024, 0, 800, 600}},
               {0, 0, 1024, 768}},
        Layout{"XineramaOnlyWithHeadZeroRightOfHeadOne",
               {},
               {{800, 0, 1024, 768}, {0, 0, 800, 600}},
               {800, 0, 1024, 768}},
        Layout{"XineramaOnlyWithHeadZeroBelowHeadOne",
               {},
               {{0, 768, 1024, 768}, {0, 0, 1024, 768}},
               {0, 768, 1024, 768}},
        Layout{"XineramaWithOneHead", {}, {{0, 0, 1824, 1080}}, {0, 0, 1824, 1080}},
        Layout{"NothingKnownTakesTheWholeScreen", {}, {}, kWholeScreen}),
    [](const ::testing::TestParamInfo<Layout>& info) { return info.param.name; });

}  // namespace
