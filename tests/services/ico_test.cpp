/*
 * Checks tk::decode_ico against an ICO built byte by byte: make_ico writes the directory header,
 * one entry and a 40-byte bitmap header, then colour rows from the bottom up in blue, green, red
 * order and an all-zero mask. The tests decode it at 24 and 32 bits a pixel, expecting top-down
 * RGB, and expect damaged copies to give no image and a non-empty error.
 */
#include <gtest/gtest.h>

#include "platform/picture.h"

namespace {

// Little-endian: put(b, 22, 4) appends 22, 0, 0, 0.
void put(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// A one-image ICO, 3 x 2 pixels: top row red, green, blue; bottom row white, black, grey.
std::vector<std::uint8_t> make_ico(int bits) {
    const std::uint32_t top[] = {0xFF0000, 0x00FF00, 0x0000FF};
    const std::uint32_t bottom[] = {0xFFFFFF, 0x000000, 0x808080};
    const int px = bits / 8;
    // Rows are padded to a multiple of 4 bytes: 24 bits gives (9+3)&~3 = 12, and 32 bits gives
    // (12+3)&~3 = 12.
    const int stride = (3 * px + 3) & ~3;
    const int mask_stride = 4;  // 1 bit a pixel, rows padded to 4 bytes
    // 40 + 12*2 + 4*2 = 72 bytes for a 24-bit or 32-bit image.
    const std::uint32_t image_size = 40 + stride * 2 + mask_stride * 2;
    std::vector<std::uint8_t> b;
    put(b, 0, 2);
    put(b, 1, 2);  // icon
    put(b, 1, 2);  // one image
    b.push_back(3);
    b.push_back(2);
    b.push_back(0);
    b.push_back(0);
    put(b, 1, 2);
    put(b, bits, 2);
    put(b, image_size, 4);
    // The image starts after the 6-byte header and the 16-byte entry: offset 22.
    put(b, 22, 4);
    put(b, 40, 4);
    put(b, 3, 4);
    put(b, 4, 4);  // colour rows plus mask rows
    put(b, 1, 2);
    put(b, bits, 2);
    for (int i = 0; i < 6; ++i) {
        put(b, 0, 4);
    }
    // Rows are stored bottom row first, and each pixel as blue, green, red.
    for (const auto* row : {bottom, top}) {
        for (int x = 0; x < 3; ++x) {
            b.push_back(static_cast<std::uint8_t>(row[x]));
            b.push_back(static_cast<std::uint8_t>(row[x] >> 8));
            b.push_back(static_cast<std::uint8_t>(row[x] >> 16));
            if (px == 4) {
                b.push_back(0xFF);
            }
        }
        for (int pad = 3 * px; pad < stride; ++pad) {
            b.push_back(0);
        }
    }
    b.insert(b.end(), mask_stride * 2, 0);
    return b;
}

class IcoBits : public ::testing::TestWithParam<int> {};

TEST_P(IcoBits, DecodesTopRowFirstAsRgb) {
    std::string error;
    const auto img = tk::decode_ico(make_ico(GetParam()), &error);
    ASSERT_TRUE(img) << error;
    EXPECT_EQ(img->width, 3);
    EXPECT_EQ(img->height, 2);
    const std::vector<std::uint8_t> want = {0xFF, 0,    0,    0, 0xFF, 0, 0,    0,    0xFF,
                                            0xFF, 0xFF, 0xFF, 0, 0,    0, 0x80, 0x80, 0x80};
    EXPECT_EQ(img->rgb, want);
}

INSTANTIATE_TEST_SUITE_P(Depths, IcoBits, ::testing::Values(24, 32));

TEST(Ico, BadFilesGiveAnError) {
    const auto good = make_ico(24);
    std::vector<std::vector<std::uint8_t>> bad;
    bad.push_back({});
    bad.push_back(std::vector<std::uint8_t>(good.begin(), good.begin() + 30));  // inside the header
    bad.push_back(std::vector<std::uint8_t>(good.begin(), good.end() - 20));    // inside the pixels
    auto cursor = good;
    cursor[2] = 2;  // a cursor file, not an icon
    bad.push_back(cursor);
    auto far = good;
    far[18] = 0xF0;  // image offset beyond the end
    bad.push_back(far);
    auto png = good;
    png[22] = 0x89;
    png[23] = 'P';
    png[24] = 'N';
    png[25] = 'G';
    bad.push_back(png);
    auto palette = good;
    // The bitmap header's bit count field lies 14 bytes into it.
    palette[22 + 14] = 8;  // 8 bits a pixel
    bad.push_back(palette);
    for (std::size_t i = 0; i < bad.size(); ++i) {
        std::string error;
        EXPECT_FALSE(tk::decode_ico(bad[i], &error)) << "case " << i;
        EXPECT_FALSE(error.empty()) << "case " << i;
    }
}

}  // namespace
