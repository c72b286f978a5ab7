// The OpenGL set-up and the texture step, in-process on a private Xvfb with Mesa.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "assets/assets.h"
#include "platform/picture.h"
#include "platform/win32.h"
#include "viewer/bmp_reader.h"
#include "viewer/texture_upload.h"

#include "tests/viewer_core/viewer_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Uses lstat rather than stat, so a symbolic link counts as present even when its target is gone,
// and the link itself is what gets checked.
bool exists_no_follow(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Queries mip level 0 of whatever texture is bound to GL_TEXTURE_2D; the -1 is left in place if
// the query writes nothing, and a level that was never filled reports 0.
GLint texture_level0(GLenum what) {
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &value);
    return value;
}

// LoadOnly loads the form without showing it, so what is checked here is the state left by the
// set-up alone.
TEST(ViewerSetUp, StateAfterTheSetUpBeforeTheFirstResize) {
    Form1& form = vc::start_viewer(vc::Start::LoadOnly);
    // Comparing the bit pattern rather than the float makes the check exact to the last bit of the
    // stored scale.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(form.vs.sphere_scale), 0x3F19999Au);
    EXPECT_EQ(form.vs.angle_x, 0.0f);
    EXPECT_EQ(form.vs.angle_y, 0.0f);
    EXPECT_EQ(form.vs.angle_z, 0.0f);
    EXPECT_EQ(form.vs.eye_z, 18.0f);
    EXPECT_EQ(form.vs.view_angle, 100);

    // Every GL query below reads the current context, so it must exist before anything else is
    // checked.
    ASSERT_NE(glXGetCurrentContext(), nullptr);
    // The context draws on the drawing surface: its GL window is a child of Picture1.
    tk::sync();
    EXPECT_EQ(xh::parent(vc::server().display(), glXGetCurrentDrawable()), form.Picture1.hWnd());

    // Filled with -1 so that a query that writes nothing cannot pass as the expected black.
    GLfloat clear[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.0f);
    EXPECT_EQ(clear[1], 0.0f);
    EXPECT_EQ(clear[2], 0.0f);
    EXPECT_EQ(clear[3], 1.0f);
    GLdouble depth = -1;
    glGetDoublev(GL_DEPTH_CLEAR_VALUE, &depth);
    EXPECT_EQ(depth, 1.0);
    GLint shade = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shade);
    EXPECT_EQ(shade, GL_FLAT);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLint depth_func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depth_func);
    EXPECT_EQ(depth_func, GL_LESS);
    GLint env = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(env, GL_MODULATE);
    GLboolean doubled = GL_FALSE;
    // Double buffering is what lets the replay test below clear GL_BACK and then find the colour
    // on the screen.
    glGetBooleanv(GL_DOUBLEBUFFER, &doubled);
    EXPECT_TRUE(doubled);
    GLint depth_bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
    EXPECT_GE(depth_bits, 24);

    // Loaded, not shown.
    EXPECT_FALSE(xh::geometry(vc::server().display(), form.hWnd()).viewable);
}

// Without a recorded sphere_list a replay draws nothing and records nothing: only the paint step
// records the list.
TEST(ViewerSetUp, AReplayWithoutARecordedListDrawsNothing) {
    Form1& form = vc::start_viewer(vc::Start::Show);
    // The banner sits over the middle of the screen, where the pixel below is sampled, so it is
    // hidden to let the clear colour show there.
    form.Foto_Orta_Mesaj.SetVisible(false);
    // Deletes display list 1, the one a replay calls, so the replay finds nothing recorded.
    glDeleteLists(1, 1);
    glDrawBuffer(GL_BACK);
    // 0.2, 0.4 and 0.6 scale to 51, 102 and 153 out of 255; the checks below allow 1 for rounding.
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    form.redraw_from_list();
    // The list is still absent, so the replay did not record it on its own.
    EXPECT_FALSE(glIsList(1));
    // The colour was cleared into the back buffer only, so finding it on the screen shows that the
    // replay still presented the frame while drawing nothing over it.
    const xh::Shot shot = vc::screen();
    const std::uint32_t p = shot.at(shot.width / 2, shot.height / 2);
    EXPECT_NEAR(xh::red(p), 51, 1);
    EXPECT_NEAR(xh::green(p), 102, 1);
    EXPECT_NEAR(xh::blue(p), 153, 1);
    // The paint step records it again.
    form.Picture1_Paint();
    EXPECT_TRUE(glIsList(1));
}

TEST(ViewerSetUp, ThePanoramaTextureIsTheLargerCarriedPicture) {
    Form1& form = vc::start_viewer(vc::Start::Show);
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    // A maximum of exactly 1024 selects the smaller picture (see the table test below), so the
    // 2048 checks here need any other maximum.
    ASSERT_NE(max_size, 1024) << "this test expects an implementation beyond 1024";

    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_NE(bound, 0);
    // The bound texture is the first of the form's names, and the second name stays 0, so only one
    // texture is made.
    EXPECT_EQ(static_cast<GLuint>(bound), form.texture_names[0]);
    EXPECT_EQ(form.texture_names[1], 0u);
    ASSERT_EQ(texture_level0(GL_TEXTURE_WIDTH), 2048);
    ASSERT_EQ(texture_level0(GL_TEXTURE_HEIGHT), 2048);
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);

    // The same JPEG asset is decoded again here so that the texture can be compared with it texel
    // for texel.
    const auto decoded = tk::decode_jpeg(assets::panorama_2048());
    ASSERT_TRUE(decoded);
    std::vector<std::uint8_t> texels(2048u * 2048 * 3);
    // A pack alignment of 1 keeps the rows read back tightly packed at 2048 * 3 = 6144 bytes, the
    // stride the loop below assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    // Texture row 0 is the picture's bottom row.
    std::size_t differing = 0;
    // Rows are flipped: texture row 0 is compared with decoded row 2047, row 1 with 2046, and so
    // on.
    for (std::size_t row = 0; row < 2048; ++row) {
        const auto* want = decoded->rgb.data() + (2047 - row) * 2048 * 3;
        const auto* got = texels.data() + row * 2048 * 3;
        if (!std::equal(want, want + 2048 * 3, got)) {
            ++differing;
        }
    }
    // Counting the differing rows, rather than stopping at the first, shows how much of the
    // picture is wrong.
    EXPECT_EQ(differing, 0u) << "rows of the texture that differ from the decoded picture";

    // The medium-quality banner, and no temporary file or folder left behind.
    EXPECT_TRUE(form.Foto_Orta_Mesaj.Visible());
    EXPECT_FALSE(form.Foto_Dusuk_Mesaj.Visible());
    // exists_no_follow also catches a dangling link left at either path.
    EXPECT_FALSE(exists_no_follow(vc::zembrola()));
    EXPECT_FALSE(exists_no_follow(vc::quorvid()));
}

TEST(ViewerSetUp, OnlyAMaximumOfExactly1024TakesTheSmallerPictureAndTheLowBanner) {
    // Only the form instance is needed: choose_panorama is called directly with made-up maximums,
    // so no viewer is started.
    vc::private_root();
    tk::init(vc::server().name().c_str());
    Form1& form = Form1::instance();
    const struct {
        GLint max_size;
        bool small;
    } table[] = {{0, false},    {512, false},  {1023, false}, {1024, true},
                 {1025, false}, {2048, false}, {4096, false}, {8192, false}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.max_size);
        const Form1::PanoramaChoice choice = form.choose_panorama(row.max_size);
        if (row.small) {
            EXPECT_EQ(choice.picture, &form.Foto_Kucuk);
            EXPECT_EQ(choice.banner, &form.Foto_Dusuk_Mesaj);
        } else {
            EXPECT_EQ(choice.picture, &form.Foto_Buyuk);
            EXPECT_EQ(choice.banner, &form.Foto_Orta_Mesaj);
        }
        // The holders carry the pictures of those sizes.
        EXPECT_EQ(choice.picture->picture().width(), row.small ? 1024 : 2048);
        EXPECT_EQ(choice.banner->picture().width(), 610);
        EXPECT_EQ(choice.banner->picture().height(), 80);
    }
}

TEST(ViewerTextureFile, ALeftoverFileAndFolderAreReplacedAndRemoved) {
    // create_directory returns true only when it made the folder, so the folder must not exist
    // when the test starts.
    ASSERT_EQ(fs::create_directory(vc::quorvid()), true);
    write_text(vc::zembrola(), "left from an earlier run");
    const tk::Image panorama = vc::test_panorama();
    Form1& form = vc::start_viewer(vc::Start::LoadOnly, &panorama);
    EXPECT_FALSE(exists_no_follow(vc::zembrola()));
    EXPECT_FALSE(exists_no_follow(vc::quorvid()));
    // The texture came from the new file, not from the leftover.
    EXPECT_EQ(texture_level0(GL_TEXTURE_WIDTH), 256);
    EXPECT_EQ(texture_level0(GL_TEXTURE_HEIGHT), 128);
    (void)form;
}

TEST(ViewerTextureFile, AnotherFileInTheFolderSurvives) {
    ASSERT_EQ(fs::create_directory(vc::quorvid()), true);
    const std::string other = vc::quorvid() + "/notes.txt";
    write_text(other, "mine");
    const tk::Image panorama = vc::test_panorama();
    vc::start_viewer(vc::Start::LoadOnly, &panorama);
    // The folder is kept and the other file inside it is unchanged, while the viewer's own file is
    // gone.
    EXPECT_EQ(read_text(other), "mine");
    EXPECT_FALSE(exists_no_follow(vc::zembrola()));
    EXPECT_TRUE(fs::is_directory(vc::quorvid()));
    EXPECT_EQ(texture_level0(GL_TEXTURE_WIDTH), 256);
}

TEST(ViewerTextureFile, ALinkAtTheFilesPathLeavesItsTargetAlone) {
    ASSERT_EQ(fs::create_directory(vc::quorvid()), true);
    // The link's target lies outside the folder, where removing or rewriting the link must not
    // reach it.
    const std::string target = vc::private_root() + "/precious.txt";
    write_text(target, "precious");
    fs::create_symlink(target, vc::zembrola());
    const tk::Image panorama = vc::test_panorama();
    vc::start_viewer(vc::Start::LoadOnly, &panorama);
    EXPECT_EQ(read_text(target), "precious");
    EXPECT_FALSE(exists_no_follow(vc::zembrola()));
    EXPECT_EQ(texture_level0(GL_TEXTURE_WIDTH), 256);
}

// Something of the user's where the file goes: the save cannot make it, the step says so on
// stderr and the texture comes from the decoded pixels, the same picture the file would have
// given. An odd width shows that the rows keep the padding the upload expects.
TEST(ViewerTextureFile, AFolderInTheFilesPlaceGivesTheDecodedPictureInstead) {
    ASSERT_TRUE(fs::create_directories(vc::zembrola()));
    write_text(vc::zembrola() + "/mine.txt", "mine");
    tk::Image panorama;
    // 255 * 3 = 765 bytes a row, which is not a multiple of four, so rows padded to four bytes and
    // tight rows have different strides.
    panorama.width = 255;
    panorama.height = 64;
    for (int y = 0; y < panorama.height; ++y) {
        for (int x = 0; x < panorama.width; ++x) {
            // Each texel is (x, 4y, x ^ y); 4 * 63 = 252 still fits in a byte, and no two rows are
            // the same, so a shifted or flipped row is caught.
            panorama.rgb.push_back(static_cast<std::uint8_t>(x));
            panorama.rgb.push_back(static_cast<std::uint8_t>(4 * y));
            panorama.rgb.push_back(static_cast<std::uint8_t>(x ^ y));
        }
    }
    // Captures stderr so that the line naming the failed step can be checked.
    testing::internal::CaptureStderr();
    vc::start_viewer(vc::Start::LoadOnly, &panorama);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("did not pass through its file (saving " + vc::zembrola()),
              std::string::npos)
        << said;

    ASSERT_EQ(texture_level0(GL_TEXTURE_WIDTH), 255);
    ASSERT_EQ(texture_level0(GL_TEXTURE_HEIGHT), 64);
    // 255 * 64 * 3 = 48960 bytes; the pack alignment of 1 below keeps the rows tight at 765 bytes.
    std::vector<std::uint8_t> texels(255u * 64 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    // Texture row 0 is the picture's bottom row, as when the file is read back.
    for (std::size_t row = 0; row < 64; ++row) {
        const auto* want = panorama.rgb.data() + (63 - row) * 255 * 3;
        const auto* got = texels.data() + row * 255 * 3;
        ASSERT_TRUE(std::equal(want, want + 255 * 3, got)) << "texture row " << row;
    }
    // The user's folder is left as it was.
    EXPECT_EQ(read_text(vc::zembrola() + "/mine.txt"), "mine");
}

// Pixel files of other depths go through the same upload: it takes nothing beyond the buffer and
// uploads nothing when the buffer is too short for it.
TEST(ViewerTextureUpload, NeverReadsPastThePixelBuffer) {
    // Started only for its current GL context; each row of the table binds its own texture.
    vc::start_viewer(vc::Start::LoadOnly);
    const struct {
        int bit_count;
        int width;
        int height;
        bool uploads;
    } table[] = {{1, 64, 64, false}, {8, 64, 64, false}, {16, 64, 64, false},
                 {24, 64, 64, true}, {24, 3, 5, false},  {32, 64, 64, true}};
    for (const auto& row : table) {
        SCOPED_TRACE(std::to_string(row.bit_count) + " bits, " + std::to_string(row.width) + "x" +
                     std::to_string(row.height));
        // 54 zero bytes: a 14-byte file header followed by a 40-byte info header.
        std::vector<std::uint8_t> file(54, 0);
        // Writes v little-endian, one byte at a time, into the given number of bytes at offset at.
        auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
            for (int k = 0; k < bytes; ++k) {
                file[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
            }
        };
        put(0, 0x4D42, 2);
        // Pixel data offset 54, header size 40, then width, height, one plane and the bit count at
        // offsets 18, 22, 26 and 28.
        put(10, 54, 4);
        put(14, 40, 4);
        put(18, static_cast<std::uint32_t>(row.width), 4);
        put(22, static_cast<std::uint32_t>(row.height), 4);
        put(26, 1, 2);
        put(28, static_cast<std::uint32_t>(row.bit_count), 2);
        // A colour table of one entry below 24 bits, then as many pixel bytes as the buffer holds
        // less its extra byte.
        const std::size_t pixels =
            static_cast<std::size_t>(row.width * row.height * ((row.bit_count + 4) / 8));
        // The 4 extra bytes below 24 bits are the single colour-table entry; every byte added here
        // is 0x5A.
        file.resize(file.size() + (row.bit_count < 24 ? 4 : 0) + pixels, 0x5A);
        std::size_t at = 0;
        // The callback copies up to size bytes from the current position and returns how many it
        // copied, so at the end of the file it returns 0.
        const bmp::Contents c = bmp::read([&](void* buffer, std::size_t size) {
            const std::size_t n = std::min(size, file.size() - at);
            std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), n,
                        static_cast<std::uint8_t*>(buffer));
            at += n;
            return n;
        });
        // A fresh texture reports width 0 until it is filled, so any width read afterwards comes
        // from this upload alone.
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        upload_panorama(c);
        // No GL error is allowed, whether or not the upload happens.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(texture_level0(GL_TEXTURE_WIDTH), row.uploads ? row.width : 0);
    }
}

}  // namespace
