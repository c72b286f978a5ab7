// Camera, redraw and the textured sphere as the screen shows them, with a test panorama.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/viewer_core/viewer_fixture.h"

namespace {

using Matrix = std::array<double, 16>;  // column-major, as OpenGL keeps it

// Column-major product a * b: element (row r, column c) sits at c * 4 + r and sums a(r, k) * b(k,
// c), so b acts on a vector first, as with glMultMatrix.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += a[k * 4 + r] * b[c * 4 + k];
            }
            m[c * 4 + r] = sum;
        }
    }
    return m;
}

Matrix identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// The gluPerspective matrix: f is the cotangent of half the vertical angle (fovy * pi / 360 is
// that half in radians), so 90 degrees gives f = 1. m[11] = -1 puts -z into w.
Matrix perspective(double fovy_degrees, double aspect, double near, double far) {
    const double f = 1 / std::tan(fovy_degrees * M_PI / 360);
    Matrix m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (far + near) / (near - far);
    m[11] = -1;
    m[14] = 2 * far * near / (near - far);
    return m;
}

// The offset goes in the fourth column, elements 12 to 14.
Matrix translation(double x, double y, double z) {
    Matrix m = identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// Axis 0, 1 or 2 is x, y or z; i and j are the other two axes in cyclic order, so axis 2 gives i =
// 0, j = 1 and R(1,0) = sin, R(0,1) = -sin, a counter-clockwise turn as glRotate makes about that
// unit axis.
Matrix rotation(double degrees, int axis) {
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    Matrix m = identity();
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    m[i * 4 + i] = c;
    m[j * 4 + j] = c;
    m[i * 4 + j] = s;
    m[j * 4 + i] = -s;
    return m;
}

// A uniform scale of x, y and z; w stays 1.
Matrix scaling(double s) {
    Matrix m = identity();
    m[0] = m[5] = m[10] = s;
    return m;
}

// GL hands back floats in the same column-major order, so elements copy one to one, widened to
// double.
Matrix read_matrix(GLenum which) {
    GLfloat f[16];
    glGetFloatv(which, f);
    Matrix m;
    for (int k = 0; k < 16; ++k) {
        m[static_cast<std::size_t>(k)] = f[k];
    }
    return m;
}

// The tolerance is 1e-5 absolute for elements up to 1 and relative above, since large elements
// such as the far-plane terms carry float rounding in proportion.
void expect_matrix_near(const Matrix& got, const Matrix& want, const char* what) {
    for (std::size_t k = 0; k < 16; ++k) {
        EXPECT_NEAR(got[k], want[k], 1e-5 * std::max(1.0, std::abs(want[k])))
            << what << " element " << k;
    }
}

// x, y, width, height, in pixels.
std::array<GLint, 4> viewport() {
    std::array<GLint, 4> v{};
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

// The viewer shown on the test panorama, banners hidden as after the banner timer.
class View : public ::testing::Test {
  protected:
    // Only one viewer may start in a process, so each test case needs its own. Pumping for 0.05
    // lets the hidden banners and the show settle before the test reads anything.
    void SetUp() override {
        form = &vc::start_viewer(vc::Start::Show, &panorama);
        form->Foto_Orta_Mesaj.SetVisible(false);
        form->Foto_Dusuk_Mesaj.SetVisible(false);
        tk::pump(0.05);
        W = vc::server().width();
        H = vc::server().height();
    }

    // The pixel at the middle of the screen, where the view axis lands.
    std::uint32_t centre(const xh::Shot& shot) const { return shot.at(W / 2, H / 2); }

    // Initialised before SetUp runs, so the pointer passed to start_viewer is valid.
    tk::Image panorama = vc::test_panorama();
    Form1* form = nullptr;
    int W = 0, H = 0;
};

TEST_F(View, WindowAndSurfaceCoverTheScreenWithTheBannersCentred) {
    const xh::Geometry g = xh::geometry(vc::server().display(), form->hWnd());
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.width, W);
    EXPECT_EQ(g.height, H);
    EXPECT_EQ(form->ScaleWidth(), static_cast<float>(W));
    EXPECT_EQ(form->ScaleHeight(), static_cast<float>(H));
    EXPECT_EQ(form->Picture1.ScaleWidth(), static_cast<float>(W));
    EXPECT_EQ(form->Picture1.ScaleHeight(), static_cast<float>(H));
    for (const tk::PictureBox* banner : {&form->Foto_Orta_Mesaj, &form->Foto_Dusuk_Mesaj}) {
        EXPECT_EQ(banner->Left(), 207.0f);  // 1024 / 2 - 305
        EXPECT_EQ(banner->Top(), 344.0f);   // 768 / 2 - 40
        EXPECT_EQ(banner->Width(), 610.0f);
        EXPECT_EQ(banner->Height(), 80.0f);
    }
    // The GL viewport covers the whole screen, not just the window's client part.
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, W, H}));
    EXPECT_FALSE(form->Picture2.Visible());
    EXPECT_FALSE(form->Foto_Kucuk.Visible());
    EXPECT_FALSE(form->Foto_Buyuk.Visible());
}

TEST_F(View, EveryResizeFillsTheWindowAndCentresBothBanners) {
    const float tpp = tk::Screen::TwipsPerPixelX();
    // Each banner is 610 x 80, so left = width / 2 - 305 and top = height / 2 - 40; 1023 x 767
    // gives 206.5 and 343.5, showing the position is kept as a fraction, not rounded.
    const struct {
        int width, height;
        float left, top;
    } table[] = {{1280, 1024, 335, 472},
                 {800, 600, 95, 260},
                 {1920, 1080, 655, 500},
                 {1023, 767, 206.5f, 343.5f}};
    form->Foto_Orta_Mesaj.SetVisible(true);
    for (const auto& row : table) {
        SCOPED_TRACE(::testing::Message() << row.width << "x" << row.height);
        // Move takes twips, so pixels are scaled by the twips per pixel.
        form->Move(0, 0, static_cast<float>(row.width) * tpp, static_cast<float>(row.height) * tpp);
        // The resize arrives through the event loop; the surface's width is the sign it has been
        // handled.
        EXPECT_TRUE(tk::pump_until(
            [&] { return form->Picture1.ScaleWidth() == static_cast<float>(row.width); },
            xh::kEventuallySeconds));
        EXPECT_EQ(form->Picture1.ScaleWidth(), static_cast<float>(row.width));
        EXPECT_EQ(form->Picture1.ScaleHeight(), static_cast<float>(row.height));
        EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, row.width, row.height}));
        for (const tk::PictureBox* banner : {&form->Foto_Orta_Mesaj, &form->Foto_Dusuk_Mesaj}) {
            EXPECT_EQ(banner->Left(), row.left);
            EXPECT_EQ(banner->Top(), row.top);
            EXPECT_EQ(banner->Width(), 610.0f);
            EXPECT_EQ(banner->Height(), 80.0f);
        }
        // Shown or hidden, each keeps what it was.
        EXPECT_TRUE(form->Foto_Orta_Mesaj.Visible());
        EXPECT_FALSE(form->Foto_Dusuk_Mesaj.Visible());
    }
}

TEST_F(View, ThePointerIsHiddenOnceByTheLoad) {
    // The count is lowered by one from its start value of 0.
    EXPECT_EQ(ShowCursor(TRUE), 0);
    // TRUE brought the count from -1 to 0; FALSE puts back the -1 the load left.
    EXPECT_EQ(ShowCursor(FALSE), -1);
}

TEST_F(View, TheCentreShowsColumnThreeQuartersAcrossOnTheMiddleRow) {
    form->full_update();
    // Samples straight ahead, where angles 0 put texture coordinate s = 0.75.
    const std::uint32_t p = centre(vc::screen());
    // s = 0.75 lies at red 256 * 0.75 - 0.5; t = 0.5 at green 255 - 2 * 63.5.
    EXPECT_NEAR(xh::red(p), 191.5, 2.5);
    EXPECT_NEAR(xh::green(p), 128, 3);
    EXPECT_NEAR(xh::blue(p), 128, 2);
}

TEST_F(View, ThePictureIsUprightAndNotMirrored) {
    form->full_update();
    const xh::Shot shot = vc::screen();
    const std::uint32_t c = centre(shot);
    // 100 pixels right and 100 up of the centre: on the test panorama red grows with the column
    // and green with height.
    const std::uint32_t right = shot.at(W / 2 + 100, H / 2);
    const std::uint32_t up = shot.at(W / 2, H / 2 - 100);
    EXPECT_GT(xh::red(right), xh::red(c) + 5) << "columns grow to the right";
    EXPECT_GT(xh::green(up), xh::green(c) + 5) << "the top edge is up";

    // A turn to the right brings the next columns to the right into view.
    form->vs.angle_y += 10;
    form->redraw_from_list();
    const std::uint32_t turned = centre(vc::screen());
    // Ten degrees of 360 across a 256-column texture is about 7.1 red levels.
    EXPECT_NEAR(xh::red(turned) - xh::red(c), 256.0 * 10 / 360, 2.5);
    EXPECT_NEAR(xh::green(turned), xh::green(c), 2);
}

TEST_F(View, TheWidestViewStillFillsTheFrame) {
    // The widest angle with the smallest scale: the sphere must still cover every sampled pixel.
    form->vs.view_angle = 120;
    form->vs.sphere_scale = 0.00321f;
    form->full_update();
    const xh::Shot shot = vc::screen();
    int black = 0;
    for (int y = 0; y < H; y += 7) {
        for (int x = 0; x < W; x += 7) {
            // A pixel whose red, green and blue are all zero is uncovered background; the top byte
            // is masked off.
            if ((shot.at(x, y) & 0xFFFFFF) == 0) {
                ++black;
            }
        }
    }
    EXPECT_EQ(black, 0);
}

TEST_F(View, ProjectionAndModelViewFollowTheViewState) {
    const struct {
        int view_angle;
        float scale;
        float angle_x;
        float angle_y;
    } table[] = {
        {100, 0.6f, 0, 0}, {120, 0.00321f, 0, 0}, {60, 9.99999f, 15, -40}, {87, 1.25f, -370, 725}};
    for (const auto& p : table) {
        SCOPED_TRACE(::testing::Message() << p.view_angle << " degrees, scale " << p.scale
                                          << ", angles " << p.angle_x << " " << p.angle_y);
        form->vs.view_angle = p.view_angle;
        form->vs.sphere_scale = p.scale;
        form->vs.angle_x = p.angle_x;
        form->vs.angle_y = p.angle_y;
        form->full_update();
        // The camera's pull-back of 18 units along z sits in the projection: P * T(0, 0, -18),
        // aspect W / H, near 1, far 100000.
        const Matrix projection =
            multiply(perspective(p.view_angle, static_cast<double>(W) / H, 1, 100000),
                     translation(0, 0, -18));
        expect_matrix_near(read_matrix(GL_PROJECTION_MATRIX), projection, "projection");
        // Rx * Ry * Rz(0) * S, so the scale acts first and the x turn last; the z turn of 0 is
        // identity.
        const Matrix model_view = multiply(
            multiply(multiply(rotation(p.angle_x, 0), rotation(p.angle_y, 1)), rotation(0, 2)),
            scaling(p.scale));
        expect_matrix_near(read_matrix(GL_MODELVIEW_MATRIX), model_view, "model-view");
        EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, W, H}));

        // Turning and scaling afterwards leave viewport and projection as they were.
        form->vs.angle_x += 33;
        form->vs.angle_y -= 71;
        form->vs.sphere_scale *= 1.1f;
        // The replay reloads only the model-view, so the projection built by full_update must
        // survive it.
        form->redraw_from_list();
        expect_matrix_near(read_matrix(GL_PROJECTION_MATRIX), projection,
                           "projection after a turn");
        EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, W, H}));
        const Matrix turned =
            multiply(multiply(rotation(form->vs.angle_x, 0), rotation(form->vs.angle_y, 1)),
                     scaling(form->vs.sphere_scale));
        expect_matrix_near(read_matrix(GL_MODELVIEW_MATRIX), turned, "model-view after a turn");
    }
}

TEST_F(View, AnglesOneTurnApartGiveTheSamePicture) {
    form->vs.angle_y = 10;
    form->vs.angle_x = 5;
    form->redraw_from_list();
    const xh::Shot ten = vc::screen();
    // One whole turn past 10 and 5 degrees on each axis.
    form->vs.angle_y = 370;
    form->vs.angle_x = 365;
    form->redraw_from_list();
    const xh::Shot again = vc::screen();
    // The state keeps 370; any wrapping belongs to the drawing alone.
    EXPECT_EQ(form->vs.angle_y, 370.0f);
    std::size_t off = 0;
    for (std::size_t k = 0; k < ten.pixels.size(); ++k) {
        const std::uint32_t a = ten.pixels[k], b = again.pixels[k];
        // Blue is 128 everywhere, so red and green alone tell the texture coordinate.
        if (std::abs(xh::red(a) - xh::red(b)) > 2 || std::abs(xh::green(a) - xh::green(b)) > 2) {
            ++off;
        }
    }
    // Up to one pixel in a thousand may differ by more than two levels, allowing for rounding at
    // texel edges.
    EXPECT_LT(off, ten.pixels.size() / 1000) << "pixels that differ";
}

TEST_F(View, AReplayDrawsWhatThePaintStepDrew) {
    form->vs.angle_y = 42;
    form->vs.angle_x = -12;
    // otoc sets the matrices and then paints, recording the list that redraw_from_list replays.
    form->otoc();  // sets the matrices, then the paint step
    const xh::Shot painted = vc::screen();
    form->redraw_from_list();
    const xh::Shot replayed = vc::screen();
    EXPECT_TRUE(painted.pixels == replayed.pixels);
}

std::vector<GLfloat> feedback_of_replay() {
    // 2^21 floats of room for the replayed sphere; each vertex gives position, colour and texture
    // coordinate.
    std::vector<GLfloat> buffer(1 << 21);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    glCallList(1);
    // Leaving feedback mode returns the count of values written, negative when the buffer
    // overflowed; an overflow then leaves an empty vector, which the size check after fails.
    const GLint n = glRenderMode(GL_RENDER);
    buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return buffer;
}

TEST_F(View, TwoPaintStepsRecordTheSameList) {
    form->vs.angle_x = 20;
    form->otoc();
    const std::vector<GLfloat> first = feedback_of_replay();
    // A second paint records list 1 again over the first.
    form->Picture1_Paint();
    const std::vector<GLfloat> second = feedback_of_replay();
    // More than 1000 values rules out an empty list agreeing with another empty list.
    EXPECT_GT(first.size(), 1000u);
    ASSERT_EQ(first.size(), second.size());
    // Bit for bit: clipping may hand back NaNs, which equal nothing.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(GLfloat)), 0);
}

TEST_F(View, ASurfaceWithoutAreaIsLeftAlone) {
    form->full_update();
    const auto before = viewport();
    const Matrix projection = read_matrix(GL_PROJECTION_MATRIX);
    // With no height there is no aspect ratio W / H, so the update and the replay must leave the
    // viewport and projection as the last drawing left them.
    form->Picture1.SetHeight(0);
    form->full_update();
    form->redraw_from_list();
    EXPECT_EQ(viewport(), before);
    expect_matrix_near(read_matrix(GL_PROJECTION_MATRIX), projection, "projection");
    // With its height back, full_update gives the same full-screen viewport as before.
    form->Picture1.SetHeight(static_cast<float>(H));
    form->full_update();
    EXPECT_EQ(viewport(), before);
}

}  // namespace
