// The texture step's BMP reader: headers in sequence, colour table, pixel buffer, what it uploads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/picture.h"
#include "viewer/bmp_reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, int v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void put32(Bytes& b, std::int64_t v) {
    for (int k = 0; k < 4; ++k) {
        b.push_back(static_cast<std::uint8_t>((v >> (8 * k)) & 0xFF));
    }
}

struct Header {
    std::int32_t width = 2;
    std::int32_t height = 2;
    int bit_count = 24;
    std::int32_t off_bits = 54;
    std::int32_t clr_used = 0;
};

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
    Bytes b(n);
    for (std::size_t k = 0; k < n; ++k) {
        b[k] = static_cast<std::uint8_t>((start + static_cast<int>(k)) & 0xFF);
    }
    return b;
}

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

Bytes buffer_of(const bmp::Contents& c) {
    if (!c.pixels) {
        return {};
    }
    return Bytes(c.pixels.get(), c.pixels.get() + c.pixel_buffer_size);
}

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
                const std::size_t at = static_cast<std::size_t>(((2 - y) * 4 + x) * 3 + k);
                const std::size_t src = static_cast<std::size_t>((y * 4 + x) * 3 + (2 - k));
                EXPECT_EQ(got[at], image.rgb[src]) << x << "," << y << "," << k;
            }
        }
    }
    EXPECT_EQ(got.back(), 0);
    EXPECT_TRUE(bmp::upload_fits(c));
}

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
    const bool table = p.bit_count < 24;
    const Bytes colour_table(table ? 3 * 4 : 0, 0xEE);
    file.insert(file.end(), colour_table.begin(), colour_table.end());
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
        std::string name = info.param.what;
        for (char& ch : name) {
            if (ch == ' ') {
                ch = '_';
            }
        }
        return name;
    });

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

TEST(BmpReader, ReadsARealFileThroughTheBinaryReader) {
    std::string dir = (std::filesystem::temp_directory_path() / "vcore-bmp-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const std::string path = dir + "/picture.com";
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
    std::filesystem::remove_all(dir);
    Bytes expected = pixels;
    expected.push_back(0);
    EXPECT_EQ(buffer_of(c), expected);
    EXPECT_TRUE(bmp::upload_fits(c));
}

TEST(BmpUploadBytes, FollowsTheUnpackAlignmentOfFour) {
    EXPECT_EQ(bmp::upload_bytes(2048, 2048), 2048LL * 2048 * 3);
    EXPECT_EQ(bmp::upload_bytes(1, 1), 3);
    EXPECT_EQ(bmp::upload_bytes(1, 3), 4 + 4 + 3);
    EXPECT_EQ(bmp::upload_bytes(5, 2), 16 + 15);
    EXPECT_EQ(bmp::upload_bytes(0, 7), 0);
    EXPECT_EQ(bmp::upload_bytes(-1, 7), -1);
}

}  // namespace
