// An empty OpenGL window on the same toolkit: a full-screen form whose drawing surface has the
// viewer's pixel format and a current context, cleared and shown once. The floor for the
// viewer's peak memory.
#include <GL/gl.h>

#include "platform/toolkit.h"
#include "platform/win32.h"

namespace {

class EmptyWindow : public tk::Form {
  public:
    tk::PictureBox surface{*this};

  protected:
    void Load() override {
        set_scale_mode(tk::ScaleMode::Pixels);
        Move(0, 0, tk::Screen::Width(), tk::Screen::Height());
        surface.Move(0, 0, ScaleWidth(), ScaleHeight());
        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = 40;
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = 24;
        pfd.cDepthBits = 24;
        SetPixelFormat(surface.hDC(), ChoosePixelFormat(surface.hDC(), &pfd), &pfd);
        wglMakeCurrent(surface.hDC(), wglCreateContext(surface.hDC()));
        surface.Paint = [this] {
            glClearColor(0.3f, 0.5f, 0.7f, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            SwapBuffers(surface.hDC());
        };
    }
    void Unload(std::int16_t&) override { tk::End(0); }
};

EmptyWindow window;

}  // namespace

int main(int argc, char** argv) {
    window.caption = "Empty OpenGL Window";
    window.set_border_style(tk::Border::None);
    return tk::run(argc, argv, [] { window.Show(); });
}
