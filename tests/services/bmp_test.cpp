#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/picture.h"
#include "tests/services/support.h"

namespace {

using services_test::read_file;
using services_test::TempDir;
using services_test::write_file;

std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | b.at(at + i);
    }
    return v;
}

tk::Image gradient(int w, int h) {
    tk::Image img{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            auto* p = &img.rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            p[0] = static_cast<std::uint8_t>(x * 7 + 1);
            p[1] = static_cast<std::uint8_t>(y * 5 + 2);
            p[2] = static_cast<std::uint8_t>(x + y * 3 + 3);
        }
    }
    return img;
}

struct HeaderCase {
    int width, height;
    std::uint32_t stride;
};

class BmpHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(BmpHeader, FieldsAndRowsAreBottomUpBgrPaddedToFourBytes) {
    const auto [w, h, stride] = GetParam();
    const tk::Image img = gradient(w, h);
    const auto bmp = tk::encode_bmp(img);
    const std::uint32_t pixels = stride * h;
    ASSERT_EQ(bmp.size(), 54u + pixels);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(le(bmp, 2, 4), 54u + pixels);  // bfSize
    EXPECT_EQ(le(bmp, 6, 4), 0u);            // reserved
    EXPECT_EQ(le(bmp, 10, 4), 54u);          // bfOffBits
    EXPECT_EQ(le(bmp, 14, 4), 40u);          // biSize
    EXPECT_EQ(le(bmp, 18, 4), static_cast<std::uint32_t>(w));
    EXPECT_EQ(le(bmp, 22, 4), static_cast<std::uint32_t>(h));  // positive: bottom-up
    EXPECT_EQ(le(bmp, 26, 2), 1u);                             // planes
    EXPECT_EQ(le(bmp, 28, 2), 24u);                            // bits per pixel
    EXPECT_EQ(le(bmp, 30, 4), 0u);                             // BI_RGB
    EXPECT_EQ(le(bmp, 34, 4), pixels);
    EXPECT_EQ(le(bmp, 46, 4), 0u);  // no colour table

    // File row r holds picture row h-1-r, blue-green-red, then zero padding.
    for (int r : {0, 1, h - 1}) {
        if (r >= h) {
            continue;
        }
        const std::size_t row = 54 + static_cast<std::size_t>(r) * stride;
        const int y = h - 1 - r;
        for (int x = 0; x < w; ++x) {
            const auto* p = &img.rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            ASSERT_EQ(bmp[row + x * 3 + 0], p[2]) << "row " << r << " x " << x;
            ASSERT_EQ(bmp[row + x * 3 + 1], p[1]);
            ASSERT_EQ(bmp[row + x * 3 + 2], p[0]);
        }
        for (std::uint32_t pad = static_cast<std::uint32_t>(w) * 3; pad < stride; ++pad) {
            EXPECT_EQ(bmp[row + pad], 0) << "padding byte " << pad << " of row " << r;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BmpHeader,
                         ::testing::Values(HeaderCase{3, 2, 12}, HeaderCase{5, 3, 16},
                                           HeaderCase{1, 1, 4}, HeaderCase{4, 2, 12},
                                           HeaderCase{1024, 1024, 3072}));

TEST(Bmp, PanoramaSizeHasNoPaddingAndTheLayoutTheTextureReaderTakes) {
    const auto bmp = tk::encode_bmp(gradient(1024, 1024));
    EXPECT_EQ(bmp.size(), 54u + 3145728u);
    EXPECT_EQ(le(bmp, 2, 4), 54u + 3145728u);
}

TEST(Bmp, InconsistentImagesGiveNothing) {
    EXPECT_TRUE(tk::encode_bmp(tk::Image{}).empty());
    EXPECT_TRUE(tk::encode_bmp(tk::Image{2, 2, std::vector<std::uint8_t>(11)}).empty());
    EXPECT_TRUE(tk::encode_bmp(tk::Image{-2, 2, {}}).empty());
}

TEST(SavePicture, WritesTheBmpWithOwnerOnlyMode) {
    TempDir dir;
    const auto img = gradient(7, 5);
    const std::string path = dir / "zembrola.com";
    ASSERT_FALSE(tk::SavePicture(tk::Picture::from_image(img), path));
    const auto bmp = tk::encode_bmp(img);
    EXPECT_EQ(read_file(path), std::string(bmp.begin(), bmp.end()));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SavePicture, ReplacesAnOlderLongerFile) {
    TempDir dir;
    const std::string path = dir / "zembrola.com";
    write_file(path, std::string(10000, 'x'));
    ASSERT_FALSE(tk::SavePicture(tk::Picture::from_image(gradient(2, 2)), path));
    EXPECT_EQ(read_file(path).size(), 54u + 16u);
}

TEST(SavePicture, NeverFollowsALinkPlantedAtThePath) {
    TempDir dir;
    const std::string target = dir / "precious";
    const std::string path = dir / "zembrola.com";
    write_file(target, "keep me");
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    const auto err = tk::SavePicture(tk::Picture::from_image(gradient(4, 4)), path);
    EXPECT_TRUE(err);
    EXPECT_EQ(read_file(target), "keep me");
    // A dangling link must not create its target either.
    const std::string missing = dir / "not-there";
    const std::string path2 = dir / "second.com";
    ASSERT_EQ(::symlink(missing.c_str(), path2.c_str()), 0);
    EXPECT_TRUE(tk::SavePicture(tk::Picture::from_image(gradient(4, 4)), path2));
    EXPECT_NE(::access(missing.c_str(), F_OK), 0);
}

TEST(SavePicture, ReportsFailures) {
    TempDir dir;
    EXPECT_TRUE(tk::SavePicture(tk::Picture{}, dir / "empty.bmp"));
    EXPECT_EQ(tk::SavePicture(tk::Picture::from_image(gradient(2, 2)), dir / "no/such/dir.bmp"),
              std::errc::no_such_file_or_directory);
    const std::uint8_t junk[] = {1, 2, 3};
    EXPECT_TRUE(tk::SavePicture(tk::Picture::from_jpeg(junk), dir / "junk.bmp"));
}

// A picture that gives no pixels says which way, and no file is made for it.
TEST(SavePicture, APictureWithoutPixelsSaysWhyAndMakesNoFile) {
    TempDir dir;
    const std::uint8_t junk[] = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    const tk::Image short_rows{4, 4, std::vector<std::uint8_t>(4 * 4 * 3 - 1)};
    const struct {
        const char* name;
        tk::Picture picture;
        tk::PictureError error;
    } cases[] = {
        {"empty", tk::Picture{}, tk::PictureError::empty},
        {"junk", tk::Picture::from_jpeg(junk), tk::PictureError::undecodable},
        {"short_rows", tk::Picture::from_image(short_rows), tk::PictureError::undecodable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        const std::error_code err = tk::SavePicture(c.picture, path);
        EXPECT_EQ(err, c.error) << err.message();
        EXPECT_NE(::access(path.c_str(), F_OK), 0);
        std::error_code decoded;
        EXPECT_FALSE(c.picture.bmp_pixels(&decoded));
        EXPECT_EQ(decoded, c.error);
    }
    EXPECT_NE(tk::make_error_code(tk::PictureError::undecodable).message(),
              tk::make_error_code(tk::PictureError::no_memory).message());
}

}  // namespace
