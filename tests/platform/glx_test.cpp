// Pixel formats and rendering contexts on Xvfb with Mesa.
#include "tests/platform/platform_test.h"

#include <GL/gl.h>
#include <X11/Xlib.h>

namespace {

using platform_test::serve_until;
using platform_test::server;

// The request asks for a double-buffered RGBA window format with 24 colour bits and 24 depth bits;
// ChoosePixelFormat returns the closest match, not necessarily an exact one.
PIXELFORMATDESCRIPTOR viewer_request() {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 24;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

struct GlForm : tk::Form {
    tk::PictureBox box{*this};
    GlForm() {
        caption = "Platform GL Form";
        set_scale_mode(tk::ScaleMode::Pixels);
        const float tpp = tk::Screen::TwipsPerPixelX();
        Move(0, 0, 200 * tpp, 150 * tpp);
        box.Move(0, 0, 160, 120);
        box.set_scale_mode(tk::ScaleMode::Pixels);
    }
};

// hDC must return the same handle each time. The chosen format must keep 24 depth bits and double
// buffering and need no palette. It must also allow at least 24 colour bits. The format is set and
// made current before Show.
TEST(Glx, ChoosesTheClosestFormatAndClearsToAColourReadBack) {
    server();
    GlForm form;
    tk::Load(form);
    HDC dc = form.box.hDC();
    EXPECT_EQ(dc, form.box.hDC());
    const PIXELFORMATDESCRIPTOR request = viewer_request();
    const int format = ChoosePixelFormat(dc, &request);
    ASSERT_NE(0, format);
    PIXELFORMATDESCRIPTOR got{};
    ASSERT_GT(DescribePixelFormat(dc, format, sizeof got, &got), 0);
    EXPECT_EQ(24, got.cDepthBits);
    EXPECT_GE(got.cColorBits, 24);
    EXPECT_TRUE(got.dwFlags & PFD_DOUBLEBUFFER);
    EXPECT_FALSE(got.dwFlags & PFD_NEED_PALETTE);
    ASSERT_TRUE(SetPixelFormat(dc, format, &request));
    EXPECT_EQ(format, GetPixelFormat(dc));
    HGLRC context = wglCreateContext(dc);
    ASSERT_NE(nullptr, context);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    form.Show();
    glViewport(0, 0, 160, 120);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    unsigned char pixel[4] = {0, 0, 0, 0};
    // The back buffer is read before SwapBuffers, because its contents are undefined after a swap.
    // The point 80,60 is the centre of the 160 x 120 viewport and must be pure green.
    glReadBuffer(GL_BACK);
    glReadPixels(80, 60, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(0, pixel[0]);
    EXPECT_EQ(255, pixel[1]);
    EXPECT_EQ(0, pixel[2]);
    EXPECT_TRUE(SwapBuffers(dc));

    // The GL child fills the box and follows its size; it is the box's only child here.
    Display* dpy = server().display();
    form.box.Move(0, 0, 100, 80);
    xh::Geometry child;
    // Serving continues until the box has exactly one child, the GL window, resized to the box's
    // new 100 x 80.
    ASSERT_TRUE(serve_until([&] {
        const auto kids = xh::children(dpy, form.box.hWnd());
        if (kids.size() != 1) {
            return false;
        }
        child = xh::geometry(dpy, kids.front());
        return child.width == 100 && child.height == 80;
    }));
    EXPECT_TRUE(child.viewable);

    // The GL child takes no input: keys and moves over it reach the box.
    std::vector<int> keys;
    std::vector<std::pair<float, float>> moves;
    form.box.KeyDown = [&](std::int16_t& code, std::int16_t&) { keys.push_back(code); };
    form.box.MouseMove = [&](std::int16_t, std::int16_t, float x, float y) {
        moves.emplace_back(x, y);
    };
    form.box.SetFocus();
    Window ignored = 0;
    int x = 0, y = 0;
    // The box's origin is translated to root coordinates; the pointer goes 30,20 past it, and
    // MouseMove must report 30,20 in the box's Pixels scale.
    XTranslateCoordinates(dpy, form.box.hWnd(), DefaultRootWindow(dpy), 0, 0, &x, &y, &ignored);
    xh::pointer_move(dpy, x + 30, y + 20);
    ASSERT_TRUE(serve_until(
        [&] { return !moves.empty() && moves.back() == std::make_pair(30.0f, 20.0f); }));
    ASSERT_TRUE(serve_until([&] { return xh::input_focus(dpy) == form.box.hWnd(); }));
    xh::key_tap(dpy, "Next");
    ASSERT_TRUE(serve_until([&] { return !keys.empty(); }));
    // The X key named Next must reach the box's KeyDown as code 34.
    EXPECT_EQ(34, keys.front());
    // The context is released before the form is unloaded.
    wglMakeCurrent(nullptr, nullptr);
    tk::Unload(form);
}

}  // namespace
