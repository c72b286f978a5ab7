// The texture step's BMP reader: headers in sequence, colour table, pixel buffer, what it uploads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/picture.h"
#include "tests/harness/temp.h"
#include "viewer/bmp_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes little-endian, low byte first, as the BMP headers are laid out.
void put16(Bytes& b, int v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
// Takes a 64-bit value so callers can pass -1 or 0x7FFFFFFF alike; only the low 32 bits are
// written.
void put32(Bytes& b, std::int64_t v) {
    for (int k = 0; k < 4; ++k) {
        b.push_back(static_cast<std::uint8_t>((v >> (8 * k)) & 0xFF));
    }
}

// The defaults describe a 2x2 picture of 24 bits whose pixels follow the 14-byte file header and
// the 40-byte info header, at offset 54.
struct Header {
    std::int32_t width = 2;
    std::int32_t height = 2;
    int bit_count = 24;
    std::int32_t off_bits = 54;
    std::int32_t clr_used = 0;
};

// Builds the 54-byte header block with a zero bfSize; 40 is biSize and the 1 that follows is
// biPlanes.
Bytes headers(const Header& h) {
    Bytes b;
    b.push_back('B');
    b.push_back('M');
    put32(b, 0);  // bfSize
    put16(b, 0);
    put16(b, 0);
    put32(b, h.off_bits);
    put32(b, 40);
    put32(b, h.width);
    put32(b, h.height);
    put16(b, 1);
    put16(b, h.bit_count);
    for (int k = 0; k < 4; ++k) {
        put32(b, 0);  // compression, image size, resolutions
    }
    put32(b, h.clr_used);
    put32(b, 0);
    return b;
}

// Bytes 0, 1, 2, ... as pixel data, distinct enough to tell positions apart.
Bytes counting(std::size_t n, int start = 1) {
    // Values wrap after 255, so counting(3, 254) is 254, 255, 0.
    Bytes b(n);
    for (std::size_t k = 0; k < n; ++k) {
        b[k] = static_cast<std::uint8_t>((start + static_cast<int>(k)) & 0xFF);
    }
    return b;
}

// Feeds bmp::read a callback that copies at most chunk bytes per call and returns 0 at the end, so
// small chunks split the header fields across reads.
bmp::Contents read_bytes(const Bytes& bytes, std::size_t chunk = 1 << 20) {
    std::size_t at = 0;
    return bmp::read([&](void* buffer, std::size_t size) {
        const std::size_t n = std::min({size, bytes.size() - at, chunk});
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n,
                    static_cast<std::uint8_t*>(buffer));
        at += n;
        return n;
    });
}

// A missing buffer compares as empty, so tests can tell "no buffer" from a zero-filled one.
Bytes buffer_of(const bmp::Contents& c) {
    if (!c.pixels) {
        return {};
    }
    return Bytes(c.pixels.get(), c.pixels.get() + c.pixel_buffer_size);
}

// A file from tk::encode_bmp comes back with its 36 pixel bytes in a buffer of 37.
TEST(BmpReader, ReadsAFileOfThePictureServiceBackWhole) {
    tk::Image image;
    image.width = 4;
    image.height = 3;
    image.rgb = counting(4 * 3 * 3);
    const Bytes file = tk::encode_bmp(image);
    const bmp::Contents c = read_bytes(file, 7);  // arriving in odd pieces
    EXPECT_TRUE(c.headers_complete);
    EXPECT_EQ(c.info.biWidth, 4);
    EXPECT_EQ(c.info.biHeight, 3);
    EXPECT_EQ(c.info.biBitCount, 24);
    EXPECT_EQ(c.bytes_per_pixel, 3);
    ASSERT_EQ(c.pixel_buffer_size, 4u * 3 * 3 + 1);
    EXPECT_EQ(c.pixel_bytes_read, 4u * 3 * 3);
    const Bytes got = buffer_of(c);
    // Bottom row first, blue-green-red; the extra last byte stays 0.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            for (int k = 0; k < 3; ++k) {
                // Rows are flipped and channels reversed: for y=0, x=0, k=0 the byte at 24 must
                // equal source byte 2, the blue of the top-left pixel.
                const std::size_t at = static_cast<std::size_t>(((2 - y) * 4 + x) * 3 + k);
                const std::size_t src = static_cast<std::size_t>((y * 4 + x) * 3 + (2 - k));
                EXPECT_EQ(got[at], image.rgb[src]) << x << "," << y << "," << k;
            }
        }
    }
    EXPECT_EQ(got.back(), 0);
    EXPECT_TRUE(bmp::upload_fits(c));
}

// bfOffBits of 60 is recorded but not used. The 18 bytes after the header fill the 13-byte buffer
// from its start, so the six bytes the offset would skip are read as pixels.
TEST(BmpReader, PixelsComeFromByte54WhateverOffBitsSays) {
    Header h;
    h.off_bits = 60;
    Bytes file = headers(h);
    const Bytes pixels = counting(2 * 2 * 3 + 6, 100);
    file.insert(file.end(), pixels.begin(), pixels.end());
    const bmp::Contents c = read_bytes(file);
    EXPECT_EQ(c.file.bfOffBits, 60);
    const Bytes got = buffer_of(c);
    ASSERT_EQ(got.size(), 13u);
    for (std::size_t k = 0; k < 12; ++k) {
        EXPECT_EQ(got[k], pixels[k]) << k;  // the six bytes after the headers come first
    }
    EXPECT_EQ(got[12], pixels[12]);  // the extra byte is filled when the file has one
}

// Only 20 of 48 pixel bytes arrive; the buffer still has all 49 bytes, and the rest stay zero.
TEST(BmpReader, ATruncatedFileLeavesTheRestZero) {
    Header h;
    h.width = 4;
    h.height = 4;
    Bytes file = headers(h);
    const Bytes pixels = counting(20);
    file.insert(file.end(), pixels.begin(), pixels.end());
    const bmp::Contents c = read_bytes(file);
    const Bytes got = buffer_of(c);
    ASSERT_EQ(got.size(), 4u * 4 * 3 + 1);
    EXPECT_EQ(c.pixel_bytes_read, 20u);
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k], k < 20 ? pixels[k] : 0) << k;
    }
    EXPECT_TRUE(bmp::upload_fits(c));
}

// A file cut anywhere inside its pixels still gets its whole (zero-filled) buffer, so the upload
// fits; only the full file is complete, and the count of what came says where it ended.
TEST(BmpReader, AFileCutInsideItsPixelsIsNotComplete) {
    Header h;
    h.width = 4;
    h.height = 4;
    const Bytes whole = [&] {
        Bytes b = headers(h);
        const Bytes pixels = counting(4 * 4 * 3);
        b.insert(b.end(), pixels.begin(), pixels.end());
        return b;
    }();
    // Lengths run from the bare 54-byte header to the whole file, read 5 bytes at a time.
    for (std::size_t length = 54; length <= whole.size(); ++length) {
        SCOPED_TRACE(length);
        const Bytes file(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        const bmp::Contents c = read_bytes(file, 5);
        EXPECT_TRUE(bmp::upload_fits(c));
        EXPECT_EQ(bmp::upload_complete(c), length == whole.size());
        EXPECT_EQ(c.bytes_before_pixels, 54u);
        EXPECT_EQ(c.pixel_bytes_read, length - 54);
    }
}

// What counts is the bytes the upload takes, not the buffer: at 32 bits the buffer holds a
// quarter more than the upload's three bytes a pixel, and the file need not fill it.
TEST(BmpReader, CompleteWhenTheUploadsBytesCameNotTheWholeBuffer) {
    // The buffer is 4*2*4+1 = 33 bytes, but the upload needs only 24, so 24 bytes make the read
    // complete and 23 do not.
    Header h;
    h.width = 4;
    h.height = 2;
    h.bit_count = 32;
    for (const std::size_t pixel_bytes : {std::size_t{4 * 2 * 3}, std::size_t{4 * 2 * 3 - 1}}) {
        SCOPED_TRACE(pixel_bytes);
        Bytes file = headers(h);
        const Bytes pixels = counting(pixel_bytes);
        file.insert(file.end(), pixels.begin(), pixels.end());
        const bmp::Contents c = read_bytes(file);
        ASSERT_EQ(c.pixel_buffer_size, 4u * 2 * 4 + 1);
        EXPECT_TRUE(bmp::upload_fits(c));
        EXPECT_EQ(bmp::upload_complete(c), pixel_bytes == 4 * 2 * 3);
    }
}

// The colour table counts among the bytes before the pixels.
TEST(BmpReader, BytesBeforeThePixelsHoldTheColourTable) {
    // clr_used 2 means a table of 3 entries of 4 bytes; the 4 bytes left are the pixels, shown by
    // the 66 bytes before them.
    Header h;
    h.bit_count = 8;
    h.clr_used = 2;
    Bytes file = headers(h);
    const Bytes rest = counting(3 * 4 + 2 * 2);
    file.insert(file.end(), rest.begin(), rest.end());
    const bmp::Contents c = read_bytes(file, 3);
    EXPECT_EQ(c.bytes_before_pixels, 54u + 3 * 4);
    EXPECT_EQ(c.pixel_bytes_read, 4u);
}

struct BitCountCase {
    int bit_count;
    std::int16_t bytes_per_pixel;
    bool uploads;
};

class BmpBitCounts : public ::testing::TestWithParam<BitCountCase> {};

// Below 24 bits a colour table of biClrUsed + 1 entries is read first; the buffer follows the
// bytes per pixel; only a buffer that holds the whole upload is uploaded.
TEST_P(BmpBitCounts, BufferAndUploadFollowTheBitCount) {
    const BitCountCase p = GetParam();
    Header h;
    h.width = 8;
    h.height = 4;
    h.bit_count = p.bit_count;
    h.clr_used = 2;
    Bytes file = headers(h);
    // The colour table is biClrUsed + 1 = 3 entries of 4 bytes, filled with 0xEE so that a table
    // byte read as a pixel would show up.
    const bool table = p.bit_count < 24;
    const Bytes colour_table(table ? 3 * 4 : 0, 0xEE);
    file.insert(file.end(), colour_table.begin(), colour_table.end());
    // 144 pixel bytes cover the largest buffer, 8*4*4+1 = 129, so every buffer is filled from the
    // file.
    const Bytes pixels = counting(8 * 4 * 4 + 16);
    file.insert(file.end(), pixels.begin(), pixels.end());

    const bmp::Contents c = read_bytes(file);
    EXPECT_EQ(c.bytes_per_pixel, p.bytes_per_pixel);
    const std::size_t size = static_cast<std::size_t>(8 * 4 * p.bytes_per_pixel) + 1;
    ASSERT_EQ(c.pixel_buffer_size, size);
    const Bytes got = buffer_of(c);
    for (std::size_t k = 0; k < size; ++k) {
        EXPECT_EQ(got[k], pixels[k]) << k;  // the colour table is passed over
    }
    // The upload takes 8*4*3 = 96 bytes, so only buffers of 3 or 4 bytes a pixel hold it; at 16
    // bits the buffer has 65.
    EXPECT_EQ(bmp::upload_fits(c), p.uploads);
}

INSTANTIATE_TEST_SUITE_P(Table, BmpBitCounts,
                         ::testing::Values(BitCountCase{1, 0, false}, BitCountCase{4, 0, false},
                                           BitCountCase{8, 1, false}, BitCountCase{16, 2, false},
                                           BitCountCase{24, 3, true}, BitCountCase{32, 4, true},
                                           BitCountCase{12, 2, false},  // 1.5 rounds to 2
                                           BitCountCase{20, 2, false}   // 2.5 rounds to 2
                                           ));

struct SizeCase {
    const char* what;
    std::int32_t width;
    std::int32_t height;
    bool buffer;
    bool uploads;
};

class BmpSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(BmpSizes, OddSizesNeverUploadPastTheBuffer) {
    const SizeCase p = GetParam();
    Header h;
    h.width = p.width;
    h.height = p.height;
    Bytes file = headers(h);
    const Bytes pixels = counting(64);
    file.insert(file.end(), pixels.begin(), pixels.end());
    const bmp::Contents c = read_bytes(file);
    EXPECT_EQ(static_cast<bool>(c.pixels), p.buffer) << p.what;
    EXPECT_EQ(bmp::upload_fits(c), p.uploads) << p.what;
}

// For 3x3, rows of 9 bytes are padded to 12, and 12+12+9 = 33 exceeds the 28-byte buffer; 4x3
// needs 36 of 37. 30000*30000*3 passes the largest int32. Two negatives multiply to a positive 4
// and get a buffer, but a negative width makes upload_bytes -1, so nothing is uploaded.
INSTANTIATE_TEST_SUITE_P(
    Table, BmpSizes,
    ::testing::Values(SizeCase{"empty picture", 0, 0, true, true},
                      SizeCase{"rows padded by OpenGL", 3, 3, true, false},
                      SizeCase{"rows of whole words", 4, 3, true, true},
                      SizeCase{"width times height overflows", 65536, 65536, false, false},
                      SizeCase{"times three overflows", 30000, 30000, false, false},
                      SizeCase{"negative size", -2, 3, false, false},
                      SizeCase{"two negatives", -2, -2, true, false}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, hence the spaces become
        // underscores.
        std::string name = info.param.what;
        for (char& ch : name) {
            if (ch == ' ') {
                ch = '_';
            }
        }
        return name;
    });

// Even a 0x0 picture, whose upload would fit any buffer, is not uploaded when the headers are cut
// short.
TEST(BmpReader, HeadersThatEndEarlyUploadNothing) {
    Header h;
    h.width = 0;  // a zero-size upload would fit any buffer
    h.height = 0;
    for (std::size_t length : {std::size_t{0}, std::size_t{10}, std::size_t{30}, std::size_t{53}}) {
        Bytes file = headers(h);
        file.resize(length);
        const bmp::Contents c = read_bytes(file);
        EXPECT_FALSE(c.headers_complete) << length;
        EXPECT_FALSE(bmp::upload_fits(c)) << length;
    }
}

// Reading the table takes all 100 remaining bytes, so the 2*2*1+1 = 5-byte buffer stays zero.
TEST(BmpReader, HugeColourTableCountEndsWithTheFile) {
    Header h;
    h.bit_count = 8;
    h.clr_used = 0x7FFFFFFF;
    Bytes file = headers(h);
    const Bytes rest = counting(100);
    file.insert(file.end(), rest.begin(), rest.end());
    const bmp::Contents c = read_bytes(file);
    EXPECT_EQ(c.pixel_bytes_read, 0u);  // the table swallowed the rest of the file
    EXPECT_EQ(buffer_of(c), Bytes(5, 0));
}

// A negative count reads no table, so the 5 bytes after the headers are the whole buffer.
TEST(BmpReader, NegativeColourTableCountReadsNoTable) {
    Header h;
    h.bit_count = 8;
    h.clr_used = -5;
    Bytes file = headers(h);
    const Bytes rest = counting(5);
    file.insert(file.end(), rest.begin(), rest.end());
    const bmp::Contents c = read_bytes(file);
    EXPECT_EQ(buffer_of(c), rest);
}

// BinaryReader::open returns false on success, hence ASSERT_FALSE; the buffer holds the 24 pixel
// bytes and one zero byte.
TEST(BmpReader, ReadsARealFileThroughTheBinaryReader) {
    const xh::TempDir dir("vcore-bmp");
    const std::string path = dir / "picture.com";
    Header h;
    h.width = 4;
    h.height = 2;
    Bytes file = headers(h);
    const Bytes pixels = counting(4 * 2 * 3);
    file.insert(file.end(), pixels.begin(), pixels.end());
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::streamsize>(file.size()));
    }
    tk::files::BinaryReader reader;
    ASSERT_FALSE(reader.open(path));
    const bmp::Contents c =
        bmp::read([&](void* buffer, std::size_t size) { return reader.read(buffer, size); });
    reader.close();
    Bytes expected = pixels;
    expected.push_back(0);
    EXPECT_EQ(buffer_of(c), expected);
    EXPECT_TRUE(bmp::upload_fits(c));
}

// Each row but the last is padded to a multiple of four: (1, 3) is 4+4+3 and (5, 2) is 16+15. A
// width of 0 gives 0 and a negative width -1.
TEST(BmpUploadBytes, FollowsTheUnpackAlignmentOfFour) {
    EXPECT_EQ(bmp::upload_bytes(2048, 2048), 2048LL * 2048 * 3);
    EXPECT_EQ(bmp::upload_bytes(1, 1), 3);
    EXPECT_EQ(bmp::upload_bytes(1, 3), 4 + 4 + 3);
    EXPECT_EQ(bmp::upload_bytes(5, 2), 16 + 15);
    EXPECT_EQ(bmp::upload_bytes(0, 7), 0);
    EXPECT_EQ(bmp::upload_bytes(-1, 7), -1);
}

// A header of 54 bytes that asks for a 2147483647 x 2147483647 picture of 24 bits, exactly as it
// was found.
TEST(BmpReader, TheLargestPictureAHeaderCanAskForIsReadWithoutOverflow) {
    const Bytes file = {0x42, 0x4d, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36,
                        0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0x7f,
                        0xff, 0xff, 0xff, 0x7f, 0x01, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The file ends with the headers, so no pixel bytes follow.
    ASSERT_EQ(file.size(), 54u);
    const bmp::Contents c = read_bytes(file);
    EXPECT_TRUE(c.headers_complete);
    EXPECT_EQ(c.info.biWidth, 2147483647);
    EXPECT_EQ(c.info.biHeight, 2147483647);
    EXPECT_FALSE(c.pixels) << "the pixel count does not fit 32 bits";
    EXPECT_FALSE(bmp::upload_fits(c));
}

// planes and bit_count are written as 16-bit fields, so values out of that range are cut to their
// low bits.
struct CraftedCase {
    const char* what;
    std::int32_t width;
    std::int32_t height;
    int planes;
    int bit_count;
    std::int32_t clr_used;
    std::int64_t buffer;  // bytes of the pixel buffer, -1 for none
    bool uploads;
};

// Lets gtest print the case by its name in failure messages.
void PrintTo(const CraftedCase& c, std::ostream* os) {
    *os << c.what;
}

class BmpCraftedHeaders : public ::testing::TestWithParam<CraftedCase> {};

// Whatever the header says, the reader comes to an end without undefined behaviour (the
// sanitizer build aborts on any), makes the buffer the header asks for when its size fits
// 32 bits, and never lets the upload take more than the buffer holds.
TEST_P(BmpCraftedHeaders, EndWithoutOverflowAndUploadOnlyWhatTheBufferHolds) {
    const CraftedCase& p = GetParam();
    Bytes b;
    b.push_back('B');
    b.push_back('M');
    // Every field the cases do not set gets an extreme value, so a pass shows the reader does not
    // rely on them.
    put32(b, 0x7FFFFFFF);
    put16(b, 0xFFFF);
    put16(b, 0xFFFF);
    put32(b, -1);  // bfOffBits
    put32(b, -1);  // biSize
    put32(b, p.width);
    put32(b, p.height);
    put16(b, p.planes);
    put16(b, p.bit_count);
    put32(b, -1);  // compression
    put32(b, -1);  // image size
    put32(b, std::numeric_limits<std::int32_t>::min());
    put32(b, std::numeric_limits<std::int32_t>::max());
    put32(b, p.clr_used);
    put32(b, -1);
    const Bytes rest = counting(256);
    b.insert(b.end(), rest.begin(), rest.end());

    // 13-byte reads split several header fields across calls.
    const bmp::Contents c = read_bytes(b, 13);
    EXPECT_TRUE(c.headers_complete);
    // A buffer above 1 GiB is checked only when its allocation succeeded.
    if (p.buffer < 0) {
        EXPECT_FALSE(c.pixels);
    } else if (p.buffer > (std::int64_t{1} << 30)) {
        // Made when the system lends that much (it need not touch the pages).
        if (c.pixels) {
            EXPECT_EQ(c.pixel_buffer_size, static_cast<std::size_t>(p.buffer));
        }
    } else {
        ASSERT_TRUE(c.pixels);
        EXPECT_EQ(c.pixel_buffer_size, static_cast<std::size_t>(p.buffer));
    }
    EXPECT_EQ(bmp::upload_fits(c), p.uploads);
}

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// At 8 bits, kMax by 1 needs a 2^31-byte buffer, while 46341*46340+1 gives 2147441941; both
// buffers are smaller than their uploads. Planes are ignored, so zero or negative still uploads
// 4*4*3 bytes. Bit count 32767 rounds to 4096 bytes a pixel and uploads, while a negative bit
// count makes no buffer. Any colour count at 8 bits leaves a 17-byte buffer, too small for 48.
INSTANTIATE_TEST_SUITE_P(
    Table, BmpCraftedHeaders,
    ::testing::Values(CraftedCase{"largest_width_and_height", kMax, kMax, 1, 24, 0, -1, false},
                      CraftedCase{"largest_width_one_row", kMax, 1, 1, 24, 0, -1, false},
                      CraftedCase{"one_column_largest_height", 1, kMax, 1, 24, 0, -1, false},
                      CraftedCase{"largest_width_at_8_bits", kMax, 1, 1, 8, 0,
                                  std::int64_t{kMax} + 1, false},
                      CraftedCase{"2_GiB_at_8_bits", 46341, 46340, 1, 8, 0, 2147441941, false},
                      CraftedCase{"smallest_width_and_height", kMin, kMin, 1, 24, 0, -1, false},
                      CraftedCase{"smallest_width_times_minus_one", kMin, -1, 1, 24, 0, -1, false},
                      CraftedCase{"negative_width", -1, 5, 1, 24, 0, -1, false},
                      CraftedCase{"negative_height", 5, -1, 1, 24, 0, -1, false},
                      CraftedCase{"largest_width_negative_height", kMax, -2, 1, 24, 0, -1, false},
                      CraftedCase{"zero_planes", 4, 4, 0, 24, 0, 4 * 4 * 3 + 1, true},
                      CraftedCase{"negative_planes", 4, 4, -1, 24, 0, 4 * 4 * 3 + 1, true},
                      CraftedCase{"negative_bit_count", 4, 4, 1, -8, 0, -1, false},
                      CraftedCase{"smallest_bit_count", 4, 4, 1, -32768, 0, -1, false},
                      CraftedCase{"largest_bit_count", 4, 4, 1, 32767, 0, 4 * 4 * 4096 + 1, true},
                      CraftedCase{"largest_colour_count", 4, 4, 1, 8, kMax, 4 * 4 + 1, false},
                      CraftedCase{"smallest_colour_count", 4, 4, 1, 8, kMin, 4 * 4 + 1, false},
                      CraftedCase{"colour_count_minus_one", 4, 4, 1, 8, -1, 4 * 4 + 1, false}),
    [](const auto& info) { return std::string(info.param.what); });

// Cut anywhere inside the headers, at each field's edge and inside fields: only the fields that
// arrived whole hold their values, and nothing is uploaded.
TEST(BmpReader, HeadersCutAtEveryBoundaryUploadNothing) {
    Header h;
    h.width = 4;
    h.height = 4;
    const Bytes whole = headers(h);
    for (std::size_t length = 0; length < 54; ++length) {
        SCOPED_TRACE(length);
        const Bytes file(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        const bmp::Contents c = read_bytes(file, 3);
        EXPECT_FALSE(c.headers_complete);
        // biWidth is bytes 18 to 21, biHeight 22 to 25 and biBitCount 28 to 29, so each holds its
        // value only once its last byte has arrived; a partly read field stays 0.
        EXPECT_EQ(c.info.biWidth, length >= 22 ? 4 : 0);
        EXPECT_EQ(c.info.biHeight, length >= 26 ? 4 : 0);
        EXPECT_EQ(c.info.biBitCount, length >= 30 ? 24 : 0);
        EXPECT_EQ(c.pixel_bytes_read, 0u);
        EXPECT_FALSE(bmp::upload_fits(c));
    }
}

// (1, kMax) pads all rows but the last from 3 to 4 bytes. A row of 46341*3 = 139023 is padded to
// 139024, giving 46339 padded rows plus one unpadded. kMax*kMax*3 exceeds the largest int64, so it
// gives -1, as any negative dimension does.
TEST(BmpUploadBytes, StaysInSixtyFourBitsForEverySize) {
    EXPECT_EQ(bmp::upload_bytes(kMax, 1), std::int64_t{kMax} * 3);
    EXPECT_EQ(bmp::upload_bytes(1, kMax), (std::int64_t{kMax} - 1) * 4 + 3);
    EXPECT_EQ(bmp::upload_bytes(46341, 46340), std::int64_t{46340} * 139024 - 1);
    EXPECT_EQ(bmp::upload_bytes(kMax, kMax), -1) << "beyond 64 bits";
    EXPECT_EQ(bmp::upload_bytes(kMin, kMax), -1);
    EXPECT_EQ(bmp::upload_bytes(kMax, kMin), -1);
}

}  // namespace
