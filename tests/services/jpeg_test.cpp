/*
 * Tests tk::decode_jpeg, tk::Picture and picture saving with JPEGs made in memory through libjpeg.
 * A four-colour quadrant picture, baseline or progressive, must decode to its size and to colours
 * within a tolerance, and damaged copies must give an error instead of a picture. The storage
 * tests fork a child whose address space is capped just above what it already maps. There a 2048 x
 * 2048 decode must fail for want of memory, with a reason, without throwing, without growing the
 * heap and without leaving a file.
 */
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <system_error>

#include <jpeglib.h>

#include "platform/bmp_pixels.h"
#include "platform/picture.h"
#include "tests/harness/temp.h"

namespace {

// Quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
constexpr int kW = 64, kH = 32;
// Gives 0xRRGGBB; for example (40, 4) is right and top, so green, 0x00FF00.
std::uint32_t quadrant_colour(int x, int y) {
    const bool right = x >= kW / 2, bottom = y >= kH / 2;
    if (!bottom) {
        return right ? 0x00FF00 : 0xFF0000;
    }
    return right ? 0xFFFFFF : 0x0000FF;
}

// A width x height picture; beyond kW x kH the quadrants stay where they are in the corner.
std::vector<std::uint8_t> make_jpeg(bool progressive, int width = kW, int height = kH) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest fills out and size at finish; the buffer is released with std::free below.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    if (progressive) {
        jpeg_simple_progression(&c);
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    // Rows go top to bottom, so next_scanline serves as y.
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < width; ++x) {
            const auto rgb = quadrant_colour(x, static_cast<int>(c.next_scanline));
            row[x * 3] = static_cast<std::uint8_t>(rgb >> 16);
            row[x * 3 + 1] = static_cast<std::uint8_t>(rgb >> 8);
            row[x * 3 + 2] = static_cast<std::uint8_t>(rgb);
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<std::uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

bool has_marker(const std::vector<std::uint8_t>& j, std::uint8_t marker) {
    for (std::size_t i = 0; i + 1 < j.size(); ++i) {
        if (j[i] == 0xFF && j[i + 1] == marker) {
            return true;
        }
    }
    return false;
}

// Start of the entropy-coded data of the first scan.
std::size_t first_scan_data(const std::vector<std::uint8_t>& j) {
    for (std::size_t i = 0; i + 3 < j.size(); ++i) {
        if (j[i] == 0xFF && j[i + 1] == 0xDA) {
            // The scan header's big-endian length counts its own two bytes but not the marker, so
            // the coded data starts at marker + 2 + length; 0 is given when there is no scan.
            return i + 2 + (j[i + 2] << 8 | j[i + 3]);
        }
    }
    return 0;
}

class JpegKind : public ::testing::TestWithParam<bool> {};

TEST_P(JpegKind, DecodesToTheRightSizeAndColours) {
    const auto jpeg = make_jpeg(GetParam());
    // The fixture really is of the kind under test: SOF2 progressive, SOF0 baseline.
    ASSERT_EQ(has_marker(jpeg, 0xC2), GetParam());
    ASSERT_EQ(has_marker(jpeg, 0xC0), !GetParam());

    std::string error;
    const auto img = tk::decode_jpeg(jpeg, &error);
    ASSERT_TRUE(img) << error;
    ASSERT_EQ(img->width, kW);
    ASSERT_EQ(img->height, kH);
    ASSERT_EQ(img->rgb.size(), static_cast<std::size_t>(kW * kH * 3));
    // Samples lie 4 or more pixels from the quadrant borders at 32 and 16, where lossy coding
    // blurs colours together.
    for (int y : {4, 12, 20, 28}) {
        for (int x : {4, 24, 40, 60}) {
            const auto want = quadrant_colour(x, y);
            const auto* p = &img->rgb[(static_cast<std::size_t>(y) * kW + x) * 3];
            EXPECT_NEAR(p[0], static_cast<int>(want >> 16 & 0xFF), 12) << x << "," << y;
            EXPECT_NEAR(p[1], static_cast<int>(want >> 8 & 0xFF), 12) << x << "," << y;
            EXPECT_NEAR(p[2], static_cast<int>(want & 0xFF), 12) << x << "," << y;
        }
    }

    // Picture keeps the JPEG and decodes it again to the very same pixels.
    const auto picture = tk::Picture::from_jpeg(jpeg);
    EXPECT_FALSE(picture.empty());
    EXPECT_EQ(picture.width(), kW);
    EXPECT_EQ(picture.height(), kH);
    const auto again = picture.decode();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->rgb, img->rgb);
}

INSTANTIATE_TEST_SUITE_P(BaselineAndProgressive, JpegKind, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Progressive" : "Baseline"; });

struct Damage {
    const char* name;
    bool progressive;
    // apply gets its own copy of the good file and gives back the damaged one.
    std::vector<std::uint8_t> (*apply)(std::vector<std::uint8_t>);
};

const Damage kDamages[] = {
    {"TruncatedInHeader", false,
     [](auto j) {
         j.resize(20);
         return j;
     }},
    {"TruncatedInScan", false,
     [](auto j) {
         // The file is cut two thirds of the way in, within the coded data.
         j.resize(j.size() * 2 / 3);
         return j;
     }},
    {"TruncatedProgressive", true,
     [](auto j) {
         j.resize(j.size() * 2 / 3);
         return j;
     }},
    {"EndMarkerMissing", false,
     [](auto j) {
         j.resize(j.size() - 2);
         return j;
     }},
    {"NotAJpeg", false,
     [](auto j) {
         j[0] = 'G';
         j[1] = 'I';
         return j;
     }},
    {"MarkerInsideScan", false,
     [](auto j) {
         // An end-of-image marker pair is forced 40 bytes into the coded data.
         const auto at = first_scan_data(j) + 40;
         j[at] = 0xFF;
         j[at + 1] = 0xD9;
         return j;
     }},
    {"ZeroWidth", false,
     [](auto j) {
         // In a baseline frame header, the marker (2), length (2), precision (1) and height (2)
         // come first, so the width is at i+7 and i+8.
         for (std::size_t i = 0; i + 8 < j.size(); ++i) {
             if (j[i] == 0xFF && j[i + 1] == 0xC0) {
                 j[i + 7] = 0;
                 j[i + 8] = 0;
                 break;
             }
         }
         return j;
     }},
    {"Empty", false, [](auto) { return std::vector<std::uint8_t>{}; }},
};

class JpegDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(JpegDamage, GivesAnErrorNotAPicture) {
    const auto jpeg = GetParam().apply(make_jpeg(GetParam().progressive));
    std::string error;
    EXPECT_FALSE(tk::decode_jpeg(jpeg, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(tk::Picture::from_jpeg(jpeg).decode());
}

INSTANTIATE_TEST_SUITE_P(Cases, JpegDamage, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// Every byte is set in turn to 0x00 and to 0xFF. A decode may fail, but one that succeeds must
// hold exactly width*height*3 bytes; a crash ends the test run.
TEST(JpegDamage, NoSingleByteChangeCrashesTheDecoder) {
    for (bool progressive : {false, true}) {
        const auto good = make_jpeg(progressive);
        for (std::size_t i = 0; i < good.size(); ++i) {
            for (std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
                auto bad = good;
                bad[i] = value;
                const auto img = tk::decode_jpeg(bad);
                if (img) {
                    ASSERT_EQ(img->rgb.size(),
                              static_cast<std::size_t>(img->width) * img->height * 3);
                }
            }
        }
    }
}

TEST(JpegDamage, WidthOfAnUnreadablePictureIsZero) {
    // A start-of-image marker and then a lone 0xFF: too short to give any size.
    const std::uint8_t junk[] = {0xFF, 0xD8, 0xFF};
    const auto picture = tk::Picture::from_jpeg(junk);
    EXPECT_EQ(picture.width(), 0);
    EXPECT_EQ(picture.height(), 0);
    const tk::Picture nothing;
    EXPECT_TRUE(nothing.empty());
    EXPECT_EQ(nothing.width(), 0);
}

// Runs check in a child process whose address space holds what it holds now and 8 MB more, so
// that a 2048 x 2048 picture's 12 MB of pixels find no room. check gives 0 when all held, else the
// number of what failed, whose text in failures (from 1) the test fails with.
void expect_without_room(const std::function<int()>& check,
                         std::initializer_list<const char*> failures) {
    // An exit status far above check's small numbers, kept for a limit that could not be set.
    constexpr int kNoLimit = 100;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::size_t pages = 0;
        // The first field of statm is the whole program size in pages.
        std::ifstream("/proc/self/statm") >> pages;
        // For example, 30000 pages of 4096 bytes plus 8 << 20 gives about 131 MB in all.
        const rlim_t room = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (8u << 20);
        const rlimit limit{room, room};
        ::_exit(::setrlimit(RLIMIT_AS, &limit) == 0 ? check() : kNoLimit);
    }
    int raw = 0;
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
    const int failed = WEXITSTATUS(raw);
    ASSERT_NE(failed, kNoLimit) << "no address-space limit could be set";
    // Status n picks failures[n-1]; any other non-zero status falls to the generic check below.
    if (failed > 0 && static_cast<std::size_t>(failed) <= failures.size()) {
        FAIL() << failures.begin()[failed - 1];
    }
    ASSERT_EQ(failed, 0) << "status " << failed;
}

// No room for the decoded pixels (here: an address-space limit that a 12 MB mapping would pass)
// is a decode that fails, with libjpeg's state freed each time, never an exception.
TEST(JpegStorage, NoRoomForThePixelsIsAFailedDecodeThatLeavesNothingBehind) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no limit can be set";
#endif
    const auto jpeg = make_jpeg(false, 2048, 2048);
    expect_without_room(
        [&] {
            // uordblks is the heap's bytes in use; 200 decodes leaking about 90 KB each would add
            // about 18 MB, far past the 1 MB allowed.
            const std::size_t heap_before = ::mallinfo2().uordblks;
            for (int i = 0; i < 200; ++i) {
                try {
                    std::string error;
                    // Both decode entry points must fail, and the error text must be set.
                    if (tk::decode_jpeg_bmp(jpeg) || tk::decode_jpeg(jpeg, &error) ||
                        error.empty()) {
                        return 1;  // decoded after all, or failed without saying why
                    }
                } catch (...) {
                    return 2;
                }
            }
            // libjpeg's state is about 90 KB a decode.
            return ::mallinfo2().uordblks - heap_before < (1u << 20) ? 0 : 3;
        },
        {"a decode succeeded or failed without a reason under the limit",
         "an exception escaped the decoder", "the heap grew: libjpeg's state was not freed"});
}

// Saving a picture whose pixels find no room says so, in place of a bad argument, and leaves no
// file behind; the same limit as above.
TEST(JpegStorage, SavingWithNoRoomForThePixelsSaysSoAndMakesNoFile) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no limit can be set";
#endif
    const xh::TempDir dir("jpeg-room");
    const std::string path = dir / "zembrola.com";
    const auto jpeg = make_jpeg(false, 2048, 2048);
    const auto picture = tk::Picture::from_jpeg(jpeg);
    expect_without_room(
        [&] {
            std::error_code decoded;
            // bmp_pixels must fail and report no_memory rather than any other reason.
            if (picture.bmp_pixels(&decoded) || decoded != tk::PictureError::no_memory) {
                return 1;
            }
            return tk::SavePicture(picture, path) == tk::PictureError::no_memory ? 0 : 2;
        },
        {"decoding under the limit did not fail for want of memory",
         "saving under the limit did not fail for want of memory"});
    // Checked in the parent after the child has exited, since the file would be made in the shared
    // folder.
    EXPECT_NE(::access(path.c_str(), F_OK), 0) << "a file was made";
}

}  // namespace
