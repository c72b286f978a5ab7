// The pure steps of the start procedure: number reading, handle reading, mode choice, twips.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "host/EkranKoruYordam.h"

namespace {

using EkranKoruYordam::Mode;

// One row of the number table: the text given to read_leading_number and the double it must give.
// The two are compared exactly with EXPECT_EQ, so each value is one the reading must reach to the
// last bit, as with 0.1 or 1234567890.123456789.
struct NumberCase {
    std::string text;
    double value;
};
// Only the text is printed, so a failing row is named by its input alone.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.text);
}

class ReadLeadingNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadLeadingNumber, ReadsTheNumberAtTheHead) {
    const NumberCase& c = GetParam();
    // The quotes in the failure message make leading blanks, tabs and an empty text visible.
    EXPECT_EQ(EkranKoruYordam::read_leading_number(c.text), c.value) << '"' << c.text << '"';
}

// Exponents past the double range must read as infinity with their sign: "1e400" gives +infinity
// and "-1e400" gives -infinity, while "1e-400" underflows to 0.
const double kInf = std::numeric_limits<double>::infinity();

// Worked example for hexadecimal: "&HFFFFFFFF" fits 32 bits and so reads as the signed -1, but
// "&H100000000" needs 33 bits and keeps 4294967296. Leading zeros do not add to the size, so
// "&H00000000FFFFFFFF" is still -1.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadLeadingNumber,
    ::testing::Values(
        // The examples of the handle reading.
        NumberCase{" 655", 655}, NumberCase{"655", 655}, NumberCase{" 6 55", 655},
        NumberCase{":655", 0}, NumberCase{"", 0}, NumberCase{"abc", 0}, NumberCase{"65x5", 65},
        NumberCase{"654.5", 654.5}, NumberCase{"655.5", 655.5},
        NumberCase{"2147483647", 2147483647.0}, NumberCase{"-2147483648", -2147483648.0},
        NumberCase{"2147483648", 2147483648.0},
        // Blanks, tabs and line feeds count nowhere; a carriage return is no blank.
        NumberCase{"\t655", 655}, NumberCase{"6\n5\t5 ", 655}, NumberCase{"\n\n-\t1 2", -12},
        NumberCase{"\r655", 0}, NumberCase{" \t\n", 0},
        // Signs.
        NumberCase{"+5", 5}, NumberCase{"-5", -5}, NumberCase{"- 5", -5}, NumberCase{"--5", 0},
        NumberCase{"+-5", 0}, NumberCase{"5-3", 5}, NumberCase{"-", 0}, NumberCase{"-0", 0},
        // The point: at most one, never a comma.
        NumberCase{".", 0}, NumberCase{"-.", 0}, NumberCase{".5", 0.5}, NumberCase{"-.25", -0.25},
        NumberCase{"5.", 5}, NumberCase{"1.2.3", 1.2}, NumberCase{"1,5", 1}, NumberCase{"0.1", 0.1},
        NumberCase{"1 . 5", 1.5},
        // Exponents with E or D in either case.
        NumberCase{"1E3", 1000}, NumberCase{"1e3", 1000}, NumberCase{"1D3", 1000},
        NumberCase{"1d-2", 0.01}, NumberCase{"2.5E+2", 250}, NumberCase{"1 e 3", 1000},
        NumberCase{"1e", 1}, NumberCase{"1e+", 1}, NumberCase{"1e-x", 1}, NumberCase{"1E2E3", 100},
        NumberCase{"e5", 0}, NumberCase{".e5", 0}, NumberCase{"1x3", 1},
        NumberCase{"12345678901234567890e-10", 1234567890.123456789}, NumberCase{"1e400", kInf},
        NumberCase{"-1e400", -kInf}, NumberCase{"1e-400", 0}, NumberCase{"0e999999999999999999", 0},
        NumberCase{"000000000000000000000000000001", 1},
        // Hexadecimal: a value of 32 bits reads as a signed literal, a larger one keeps its size.
        NumberCase{"&H1F", 31}, NumberCase{"&h1f", 31}, NumberCase{"& H 1 F", 31},
        NumberCase{"&HFFFF", 65535}, NumberCase{"&H7FFFFFFF", 2147483647},
        NumberCase{"&H80000000", -2147483648.0}, NumberCase{"&HFFFFFFFF", -1},
        NumberCase{"&H123456789", 4886718345.0}, NumberCase{"&H100000000", 4294967296.0},
        NumberCase{"&H1FFFFFFFF", 8589934591.0}, NumberCase{"&HFFFFFFFFFFFFFFFFFFFF", 0x1p80},
        NumberCase{"&H00000000FFFFFFFF", -1}, NumberCase{"&H0000000000012", 18},
        NumberCase{"&H1G", 1}, NumberCase{"&HG", 0}, NumberCase{"&H", 0}, NumberCase{"&H-1", 0},
        NumberCase{"-&H1", 0},
        // Octal likewise.
        NumberCase{"&O17", 15}, NumberCase{"&o777", 511}, NumberCase{"&O178", 15},
        NumberCase{"&O8", 0}, NumberCase{"&O37777777777", -1},
        NumberCase{"&O17777777777", 2147483647}, NumberCase{"&O40000000000", 4294967296.0},
        NumberCase{"&O1234567012345", 89755751653.0},
        // Other ampersands and leading characters give no number.
        NumberCase{"&", 0}, NumberCase{"&X12", 0}, NumberCase{"&12", 0}, NumberCase{"$5", 0}));

// One row of handle reading: the whole argument with its switch, and the handle it gives, where
// nullopt means the value does not fit 32 bits.
struct HandleCase {
    std::string argument_text;  // the switch and what follows
    std::optional<std::int32_t> handle;
};
void PrintTo(const HandleCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.argument_text);
}

class HandleReading : public ::testing::TestWithParam<HandleCase> {};

// Rows trace rounding half to even: 654.5 gives 654, 655.5 gives 656, 2.5 gives 2 and -1.5 gives
// -2, while 654.500001 lies past the half and gives 655.
TEST_P(HandleReading, RoundsHalfToEvenAndRefusesWhatDoesNotFit) {
    const HandleCase& c = GetParam();
    EXPECT_EQ(EkranKoruYordam::handle_from_argument(c.argument_text), c.handle)
        << '"' << c.argument_text << '"';
}

// Bounds are checked after rounding. 2147483647.4 rounds down and fits, but 2147483647.5 rounds to
// 2147483648 and is refused. -2147483648.5 rounds to the even -2147483648 and fits, but
// -2147483648.6 does not. A switch with no number gives 0 rather than nullopt. Hex beyond 32 bits
// is refused because the reading keeps its size.
INSTANTIATE_TEST_SUITE_P(
    Table, HandleReading,
    ::testing::Values(
        HandleCase{"/p 655", 655}, HandleCase{"/P655", 655}, HandleCase{"/p 6 55", 655},
        HandleCase{"/p:655", 0}, HandleCase{"/p", 0}, HandleCase{"/p abc", 0},
        HandleCase{"/p65x5", 65}, HandleCase{"/p654.5", 654}, HandleCase{"/p655.5", 656},
        HandleCase{"/p 0.5", 0}, HandleCase{"/p 1.5", 2}, HandleCase{"/p 2.5", 2},
        HandleCase{"/p -0.5", 0}, HandleCase{"/p -1.5", -2}, HandleCase{"/p 654.500001", 655},
        HandleCase{"/p 2147483647", 2147483647}, HandleCase{"/p -2147483648", -2147483647 - 1},
        HandleCase{"/p 2147483647.4", 2147483647}, HandleCase{"/p -2147483648.5", -2147483647 - 1},
        HandleCase{"/p 2147483648", std::nullopt}, HandleCase{"/p 2147483647.5", std::nullopt},
        HandleCase{"/p -2147483648.6", std::nullopt}, HandleCase{"/p -2147483649", std::nullopt},
        HandleCase{"/p 1e10", std::nullopt}, HandleCase{"/p 1e400", std::nullopt},
        HandleCase{"/p -1e400", std::nullopt}, HandleCase{"/p &HFFFFFFFF", -1},
        HandleCase{"/p &H400009", 0x400009}, HandleCase{"/p &H123456789", std::nullopt},
        HandleCase{"/p &H100000000", std::nullopt}, HandleCase{"/a &H0FFFFFFFF", -1},
        HandleCase{"/p &O40000000000", std::nullopt}, HandleCase{"/p &O37777777777", -1},
        HandleCase{"/a 1D2", 100}, HandleCase{"/", 0}, HandleCase{"", 0}));

// A NaN fails every comparison against the int32 bounds, yet it must still give nullopt, like a
// value too large.
TEST(HandleFromNumber, NotANumberIsAnOverflow) {
    EXPECT_EQ(EkranKoruYordam::handle_from_number(std::nan("")), std::nullopt);
}

// mode_text is the argument's first two characters upper-cased; choose_mode maps the same argument
// to a mode.
struct ModeCase {
    std::string argument_text;
    std::string mode_text;
    Mode mode;
};
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.argument_text);
}

class ModeChoice : public ::testing::TestWithParam<ModeCase> {};

// An empty argument counts as "/S". A leading blank is not skipped (" /S" gives " /", Other). Only
// bytes are taken: "ş" is two UTF-8 bytes, so "/ş" keeps just its lead byte 0xC5, unchanged by
// upper-casing.
TEST_P(ModeChoice, OnlyTheFirstTwoCharactersChooseInEitherCase) {
    const ModeCase& c = GetParam();
    EXPECT_EQ(EkranKoruYordam::mode_text(c.argument_text), c.mode_text);
    EXPECT_EQ(EkranKoruYordam::choose_mode(c.argument_text), c.mode) << '"' << c.argument_text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModeChoice,
    ::testing::Values(ModeCase{"", "/S", Mode::Saver}, ModeCase{"/s", "/S", Mode::Saver},
                      ModeCase{"/S", "/S", Mode::Saver}, ModeCase{"/S any text", "/S", Mode::Saver},
                      ModeCase{"/sx", "/S", Mode::Saver}, ModeCase{"/c:1234", "/C", Mode::Settings},
                      ModeCase{"/C", "/C", Mode::Settings}, ModeCase{"/p 655", "/P", Mode::Preview},
                      ModeCase{"/P", "/P", Mode::Preview}, ModeCase{"/a 12", "/A", Mode::Password},
                      ModeCase{"/A", "/A", Mode::Password}, ModeCase{"x", "X", Mode::Other},
                      ModeCase{"/", "/", Mode::Other}, ModeCase{"s", "S", Mode::Other},
                      ModeCase{"-s", "-S", Mode::Other}, ModeCase{"/x", "/X", Mode::Other},
                      ModeCase{" /S", " /", Mode::Other}, ModeCase{"S/", "S/", Mode::Other},
                      ModeCase{"\\S", "\\S", Mode::Other}, ModeCase{"/ş", "/\xC5", Mode::Other}));

// One screen density and the whole twips per pixel the module must keep for it.
struct TwipsCase {
    int dpi;
    std::int16_t whole;
};
void PrintTo(const TwipsCase& c, std::ostream* os) {
    *os << c.dpi << " dpi";
}

class TwipsPerPixel : public ::testing::TestWithParam<TwipsCase> {};

// The screen's twips per pixel is 1440 / dpi in single precision; the module keeps it whole.
TEST_P(TwipsPerPixel, IsKeptAsTheNearestWholeNumberHalvesToEven) {
    const TwipsCase& c = GetParam();
    // The test computes the ratio in float, as the screen's value is single precision. At 96 dpi
    // it is exactly 15, and at 100 dpi 14.4 gives 14. At 192 dpi 7.5 goes to the even 8.
    const float exact = 1440.0f / static_cast<float>(c.dpi);
    EXPECT_EQ(EkranKoruYordam::whole_twips_per_pixel(exact), c.whole) << c.dpi << " dpi";
}

INSTANTIATE_TEST_SUITE_P(Table, TwipsPerPixel,
                         ::testing::Values(TwipsCase{96, 15}, TwipsCase{120, 12},
                                           TwipsCase{144, 10}, TwipsCase{100, 14},
                                           TwipsCase{72, 20}, TwipsCase{192, 8},  // 7.5 up
                                           TwipsCase{160, 9}, TwipsCase{110, 13}));

// Halves given directly, without a dpi: 14.5 to 14, 15.5 to 16 and 7.5 to 8. Plain rounding away
// from zero would give 15 for the first.
TEST(TwipsPerPixel, HalvesGoToTheEvenNeighbour) {
    EXPECT_EQ(EkranKoruYordam::whole_twips_per_pixel(14.5f), 14);
    EXPECT_EQ(EkranKoruYordam::whole_twips_per_pixel(15.5f), 16);
    EXPECT_EQ(EkranKoruYordam::whole_twips_per_pixel(7.5f), 8);
}

// A client size in pixels, the whole twips per pixel from whole_twips_per_pixel, and the twips
// expected from them.
struct PanelCase {
    std::int32_t client_pixels;
    std::int16_t twips_per_pixel;
    std::int32_t twips;
};
void PrintTo(const PanelCase& c, std::ostream* os) {
    *os << c.client_pixels << " px at " << c.twips_per_pixel;
}

class PanelSize : public ::testing::TestWithParam<PanelCase> {};

// The panel size is built from the whole twips, not the exact ratio. At 100 dpi, 152 pixels give
// 152 × 14 = 2128, not 152 × 14.4 = 2188.8.
TEST_P(PanelSize, IsTheClientSizeTimesTheWholeTwips) {
    const PanelCase& c = GetParam();
    // Worked bound: 65535 × 32767 = 2147385345, which is 98302 below 2147483647. A zero-pixel
    // client gives 0 twips.
    EXPECT_EQ(EkranKoruYordam::panel_twips(c.client_pixels, c.twips_per_pixel), c.twips);
}

// The largest X window at the largest whole twips still fits 32 bits.
INSTANTIATE_TEST_SUITE_P(Table, PanelSize,
                         ::testing::Values(PanelCase{152, 15, 2280}, PanelCase{112, 15, 1680},
                                           PanelCase{152, 12, 1824}, PanelCase{152, 14, 2128},
                                           PanelCase{112, 14, 1568}, PanelCase{0, 15, 0},
                                           PanelCase{65535, 32767, 2147385345}));

}  // namespace
