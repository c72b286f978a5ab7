// The carried pictures, read back out of the linked binary.
#include "assets/assets.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

// Holds what decode produced. When error is non-empty, decoding stopped part way, and width,
// height and rgb hold only what was set before the failure.
struct Decoded {
    int width = 0;
    int height = 0;
    bool progressive = false;
    std::vector<std::uint8_t> rgb;  // rows top-down, 3 bytes a pixel
    std::string error;

    // The index is (y * width + x) * 3, with no bounds check, so x and y must lie inside the
    // image. The size_t cast keeps y * width from overflowing int. For example, pixel (1, 1) of a
    // 2048-wide image starts at byte (2048 + 1) * 3 = 6147.
    const std::uint8_t* at(int x, int y) const {
        return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    }
};

// base must be the first member: libjpeg holds only a pointer to it, and on_error casts that
// pointer back to the whole ErrorManager to reach back and message.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default error_exit, which would end the process. It formats the message into
// the buffer, then jumps back to the setjmp in decode, which copies the message into
// Decoded::error.
void on_error(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    std::longjmp(manager->back, 1);
}

// Swallows libjpeg's warnings and trace messages so they are not written to stderr during tests.
void on_message(j_common_ptr) {}

// The error hooks and the setjmp are armed before the first libjpeg call that can fail. A corrupt
// or truncated picture then returns a Decoded with error set instead of ending the test run.
Decoded decode(std::span<const std::uint8_t> bytes) {
    Decoded out;
    jpeg_decompress_struct cinfo{};
    ErrorManager errors{};
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = on_error;
    errors.base.output_message = on_message;
    // setjmp gives 0 when first armed and 1 when on_error jumps here. That second path copies the
    // message and releases the decompressor.
    if (setjmp(errors.back)) {
        out.error = errors.message;
        jpeg_destroy_decompress(&cinfo);
        return out;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Set after the header is read and before decompression starts, so each output pixel is three
    // bytes, as Decoded::at expects.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.progressive = cinfo.progressive_mode != 0;
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    // Reads one scanline at a time straight into its row of rgb. output_scanline advances by one
    // for each row read.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &out.rgb[static_cast<std::size_t>(cinfo.output_scanline) * out.width * 3];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

// Mean absolute difference between columns a and b, over every row and channel, in 0 to 255. For
// example, if every channel differs by 6 on an 80-row image, the sum 6 * 3 * 80 divided by 3 * 80
// gives 6.
double column_difference(const Decoded& d, int a, int b) {
    double sum = 0;
    for (int y = 0; y < d.height; ++y) {
        for (int c = 0; c < 3; ++c) {
            sum += std::abs(d.at(a, y)[c] - d.at(b, y)[c]);
        }
    }
    return sum / (3.0 * d.height);
}

// The largest distance of any pixel of a row from that row's mean, over all channels.
int row_spread(const Decoded& d, int y) {
    // The mean is truncated to an integer per channel. A row of one colour gives 0, and width must
    // be above zero.
    int spread = 0;
    for (int c = 0; c < 3; ++c) {
        long sum = 0;
        for (int x = 0; x < d.width; ++x) {
            sum += d.at(x, y)[c];
        }
        const int mean = static_cast<int>(sum / d.width);
        for (int x = 0; x < d.width; ++x) {
            spread = std::max(spread, std::abs(d.at(x, y)[c] - mean));
        }
    }
    return spread;
}

// Any channel under 170 makes a pixel dark, so coloured ink such as (200, 30, 30) counts, not only
// black.
bool dark(const std::uint8_t* p) {
    return p[0] < 170 || p[1] < 170 || p[2] < 170;
}

// ---------------------------------------------------------------- every JPEG

struct JpegCase {
    const char* name;
    std::span<const std::uint8_t> (*bytes)();
    int width;
    int height;
    bool progressive;
};

// The expected size and scan mode of each carried JPEG. bytes is the accessor that returns its
// embedded data.
const JpegCase kJpegs[] = {
    {"panorama_2048", assets::panorama_2048, 2048, 2048, false},
    {"panorama_1024", assets::panorama_1024, 1024, 1024, false},
    {"banner_medium", assets::banner_medium, 610, 80, false},
    {"banner_low", assets::banner_low, 610, 80, false},
    {"key_help", assets::key_help, 650, 286, true},
};

// googletest uses this overload to name the parameter in failure messages instead of dumping its
// bytes.
void PrintTo(const JpegCase& c, std::ostream* os) {
    *os << c.name;
}

class CarriedJpeg : public ::testing::TestWithParam<JpegCase> {};

// First checks the JPEG start-of-image marker FF D8, then that the picture decodes at its expected
// size and mode.
TEST_P(CarriedJpeg, DecodesAtItsSizeAndMode) {
    const JpegCase& c = GetParam();
    const auto bytes = c.bytes();
    ASSERT_GT(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    const Decoded d = decode(bytes);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.progressive, c.progressive);
}

// The name generator gives test names such as Assets/CarriedJpeg.DecodesAtItsSizeAndMode/key_help.
INSTANTIATE_TEST_SUITE_P(Assets, CarriedJpeg, ::testing::ValuesIn(kJpegs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- panoramas

struct PanoramaCase {
    const char* name;
    std::span<const std::uint8_t> (*bytes)();
};

const PanoramaCase kPanoramas[] = {
    {"panorama_2048", assets::panorama_2048},
    {"panorama_1024", assets::panorama_1024},
};

void PrintTo(const PanoramaCase& c, std::ostream* os) {
    *os << c.name;
}

class Panorama : public ::testing::TestWithParam<PanoramaCase> {};

// A mean difference under 4 between the first and last columns means the picture wraps without a
// seam. The second check shows that the measure grows above 10 for columns that really differ.
TEST_P(Panorama, LeftAndRightEdgesMeet) {
    const Decoded d = decode(GetParam().bytes());
    ASSERT_EQ(d.error, "");
    EXPECT_LT(column_difference(d, 0, d.width - 1), 4.0);
    // Columns half the way round look elsewhere: the comparison above can tell.
    EXPECT_GT(column_difference(d, 0, d.width / 2), 10.0);
}

// A pole spread across a whole row must be nearly one colour, with a spread under 12 at both the
// top and bottom rows.
TEST_P(Panorama, PolesAreOnePointEach) {
    const Decoded d = decode(GetParam().bytes());
    ASSERT_EQ(d.error, "");
    EXPECT_LT(row_spread(d, 0), 12);
    EXPECT_LT(row_spread(d, d.height - 1), 12);
}

TEST_P(Panorama, SkyIsOnTop) {
    const Decoded d = decode(GetParam().bytes());
    ASSERT_EQ(d.error, "");
    long blue_over_red_top = 0;
    long blue_over_red_bottom = 0;
    // The top and bottom tenths are compared: for example, 102 rows each on the 1024 panorama. The
    // top must average more than 40 of blue over red, and the bottom less than the top.
    const int band = d.height / 10;
    for (int y = 0; y < band; ++y) {
        for (int x = 0; x < d.width; ++x) {
            blue_over_red_top += d.at(x, y)[2] - d.at(x, y)[0];
            blue_over_red_bottom += d.at(x, d.height - 1 - y)[2] - d.at(x, d.height - 1 - y)[0];
        }
    }
    const double pixels = static_cast<double>(band) * d.width;
    EXPECT_GT(blue_over_red_top / pixels, 40.0);
    EXPECT_LT(blue_over_red_bottom / pixels, blue_over_red_top / pixels);
}

INSTANTIATE_TEST_SUITE_P(Assets, Panorama, ::testing::ValuesIn(kPanoramas),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- key help

// The settings window shows the top 239 rows and the left 647 columns.
constexpr int kShownRows = 239;
// On the 650-wide key help picture this leaves columns 647 to 649 hidden, and
// RightMostColumnsAreWhite checks them.
constexpr int kShownColumns = 647;

// Lines of text within rows [first, last): runs of rows holding dark pixels. A single clean row
// inside a run (between a letter and its accent or cedilla) does not split it.
int text_lines(const Decoded& d, int first, int last) {
    // clean_rows starts at 2 so that a dark first row opens a line. A new line opens only after
    // two or more clean rows. For example, the rows dark, clean, dark count as 1 line, and dark,
    // clean, clean, dark count as 2.
    int lines = 0;
    int clean_rows = 2;
    for (int y = first; y < last; ++y) {
        bool any = false;
        for (int x = 0; x < d.width && !any; ++x) {
            any = dark(d.at(x, y));
        }
        if (any && clean_rows >= 2) {
            ++lines;
        }
        clean_rows = any ? 0 : clean_rows + 1;
    }
    return lines;
}

// Rows 239 to 285 must hold exactly three lines, and rows 209 to 238 at least one. Rows 238 and
// 239 must have no dark pixel, so no glyph straddles the window's edge.
TEST(KeyHelp, HiddenRowsHoldThreeLinesAndTheShownPartEndsInText) {
    const Decoded d = decode(assets::key_help());
    ASSERT_EQ(d.error, "");
    // The English mouse line and the two version lines.
    EXPECT_EQ(text_lines(d, kShownRows, d.height), 3);
    // The Turkish mouse line is the last thing the settings window shows.
    EXPECT_GE(text_lines(d, kShownRows - 30, kShownRows), 1);
    // Nothing is cut by the edge of the settings window.
    for (int x = 0; x < d.width; ++x) {
        EXPECT_FALSE(dark(d.at(x, kShownRows - 1))) << "column " << x;
        EXPECT_FALSE(dark(d.at(x, kShownRows))) << "column " << x;
    }
}

// worst ends as the smallest channel value in the hidden columns over all rows. 245 or more means
// they are near white.
TEST(KeyHelp, RightMostColumnsAreWhite) {
    const Decoded d = decode(assets::key_help());
    ASSERT_EQ(d.error, "");
    int worst = 255;
    for (int y = 0; y < d.height; ++y) {
        for (int x = kShownColumns; x < d.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                worst = std::min(worst, static_cast<int>(d.at(x, y)[c]));
            }
        }
    }
    EXPECT_GE(worst, 245);
}

// ---------------------------------------------------------------- banners

struct BannerCase {
    const char* name;
    std::span<const std::uint8_t> (*bytes)();
};

const BannerCase kBanners[] = {
    {"banner_medium", assets::banner_medium},
    {"banner_low", assets::banner_low},
};

void PrintTo(const BannerCase& c, std::ostream* os) {
    *os << c.name;
}

class Banner : public ::testing::TestWithParam<BannerCase> {};

// Red needs a strong red channel with weak green and blue. Black needs all three under 50. The
// top-left red channel and the bottom-right blue channel must both be near white.
TEST_P(Banner, FourLinesOnWhiteWithRedAndBlack) {
    const Decoded d = decode(GetParam().bytes());
    ASSERT_EQ(d.error, "");
    int red = 0;
    int black = 0;
    for (int y = 0; y < d.height; ++y) {
        for (int x = 0; x < d.width; ++x) {
            const std::uint8_t* p = d.at(x, y);
            red += p[0] > 150 && p[1] < 100 && p[2] < 100;
            black += p[0] < 50 && p[1] < 50 && p[2] < 50;
        }
    }
    EXPECT_GT(red, 250);
    EXPECT_GT(black, 60);
    EXPECT_EQ(text_lines(d, 0, d.height), 4);
    EXPECT_GE(d.at(0, 0)[0], 245);
    EXPECT_GE(d.at(d.width - 1, d.height - 1)[2], 245);
}

INSTANTIATE_TEST_SUITE_P(Assets, Banner, ::testing::ValuesIn(kBanners),
                         [](const auto& info) { return std::string(info.param.name); });

// The two decoded pictures must differ in at least one byte of rgb.
TEST(Banner, TheTwoNameDifferentQualities) {
    const Decoded medium = decode(assets::banner_medium());
    const Decoded low = decode(assets::banner_low());
    ASSERT_EQ(medium.error, "");
    ASSERT_EQ(low.error, "");
    EXPECT_NE(medium.rgb, low.rgb);
}

// ---------------------------------------------------------------- icon

std::uint32_t le(std::span<const std::uint8_t> b, std::size_t at, int size) {
    // Builds the value from its highest byte down, so the bytes 16 00 00 00 give 22. There is no
    // bounds check.
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) {
        v = (v << 8) | b[at + i];
    }
    return v;
}

// The ICO header is 6 bytes and its one directory entry 16 more, 22 in all. The entry holds width
// and height at bytes 6 and 7, bit depth at 12, data size at 14 and data offset at 18.
TEST(Icon, OneImage48By48In24Bits) {
    const auto ico = assets::icon();
    ASSERT_GE(ico.size(), 22u + 40u);
    EXPECT_EQ(le(ico, 0, 2), 0u);  // reserved
    EXPECT_EQ(le(ico, 2, 2), 1u);  // an icon, not a cursor
    EXPECT_EQ(le(ico, 4, 2), 1u);  // one image
    EXPECT_EQ(ico[6], 48);
    EXPECT_EQ(ico[7], 48);
    EXPECT_EQ(le(ico, 12, 2), 24u);
    const std::uint32_t size = le(ico, 14, 4);
    const std::uint32_t offset = le(ico, 18, 4);
    ASSERT_EQ(offset, 22u);
    ASSERT_EQ(offset + size, ico.size());

    const auto bmp = ico.subspan(offset);
    EXPECT_EQ(le(bmp, 0, 4), 40u);
    EXPECT_EQ(le(bmp, 4, 4), 48u);
    // The 40-byte bitmap header gives twice the height because the colour rows and the mask rows
    // are stacked.
    EXPECT_EQ(le(bmp, 8, 4), 96u);  // colour rows and mask rows
    EXPECT_EQ(le(bmp, 12, 2), 1u);
    EXPECT_EQ(le(bmp, 14, 2), 24u);
    EXPECT_EQ(le(bmp, 16, 4), 0u);  // uncompressed
    // A row of 48 * 3 = 144 bytes is already a multiple of 4, so it needs no padding. Data is 40 +
    // 6912 + 384 = 7336 bytes.
    constexpr std::size_t kColourRow = 48 * 3;
    constexpr std::size_t kMaskRow = 8;  // 48 bits, padded to 4 bytes
    EXPECT_EQ(bmp.size(), 40 + 48 * kColourRow + 48 * kMaskRow);
}

TEST(Icon, WhiteScreenWithAnInscriptionInAGreyFrame) {
    const auto ico = assets::icon();
    ASSERT_EQ(ico.size(), 22u + 40 + 48 * 48 * 3 + 48 * 8);
    const auto pixels = ico.subspan(22 + 40);
    // Bottom-up rows, blue-green-red.
    auto pixel = [&](int x, int y) { return &pixels[(47 - y) * 48 * 3 + x * 3]; };
    int white = 0;
    int ink = 0;
    int grey = 0;
    // Rows 10 to 28 and columns 9 to 38 are the screen area. Ink there has low blue and low red.
    for (int y = 10; y < 29; ++y) {
        for (int x = 9; x < 39; ++x) {
            const std::uint8_t* p = pixel(x, y);
            white += p[0] > 240 && p[1] > 240 && p[2] > 240;
            ink += p[0] < 150 && p[2] < 100;
        }
    }
    // Counts neutral pixels, with three equal channels between 101 and 229, over the whole icon.
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            const std::uint8_t* p = pixel(x, y);
            grey += p[0] == p[1] && p[1] == p[2] && p[0] > 100 && p[0] < 230;
        }
    }
    EXPECT_GT(white, 300);  // most of the screen
    EXPECT_GT(ink, 40);     // the inscription
    EXPECT_GT(grey, 200);   // the monitor's case and stand
}

}  // namespace
