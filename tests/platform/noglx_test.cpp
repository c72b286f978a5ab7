// A display without the GLX extension: no pixel format can be chosen.
#include "tests/platform/platform_test.h"

namespace {

// The server starts without GLX; server() builds its one server on the first call in a process, so
// these options hold only if this test comes first.
TEST(NoGlx, ChoosePixelFormatGivesZero) {
    xh::XvfbOptions options;
    options.glx = false;
    platform_test::server(options);
    struct Plain : tk::Form {
        tk::PictureBox box{*this};
    } form;
    tk::Load(form);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 24;
    // Every call fails: no format index, nothing to describe, SetPixelFormat false and no context.
    EXPECT_EQ(0, ChoosePixelFormat(form.box.hDC(), &pfd));
    EXPECT_EQ(0, DescribePixelFormat(form.box.hDC(), 1, sizeof pfd, &pfd));
    EXPECT_FALSE(SetPixelFormat(form.box.hDC(), 1, &pfd));
    EXPECT_EQ(nullptr, wglCreateContext(form.box.hDC()));
    tk::Unload(form);
}

}  // namespace
