// The OpenGL set-up of the drawing surface: pixel format, rendering context, fixed state, texture.
#include <GL/gl.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/toolkit.h"
#include "platform/win32.h"
#include "viewer/Form1.h"
#include "viewer/GLinicializace.h"

namespace {

// Any number will do; users are asked to ring it.
constexpr const char* kSupportTelephone = "0212 555 01 23";

}  // namespace

namespace GLinicializace {

// ChoosePixelFormat returns an int, and this narrows it to 16 bits, throwing rather than
// truncating when the value lies outside that range.
std::int16_t pixel_format_index(int chosen) {
    if (chosen < std::numeric_limits<std::int16_t>::min() ||
        chosen > std::numeric_limits<std::int16_t>::max()) {
        throw std::overflow_error("pixel format index does not fit 16 bits");
    }
    return static_cast<std::int16_t>(chosen);
}

void set_gl_pixel_format(HDC hDC) {
    PIXELFORMATDESCRIPTOR pfd{};
    // 40 is the byte size of PIXELFORMATDESCRIPTOR.
    pfd.nSize = 40;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL;  // 0x21, no PFD_DRAW_TO_WINDOW
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 24;
    pfd.iLayerType = PFD_MAIN_PLANE;

    const std::int16_t PixelFormat = pixel_format_index(ChoosePixelFormat(hDC, &pfd));
    // ChoosePixelFormat returns 0 when no format matches.
    if (PixelFormat == 0) {
        show_fatal_error("Could not retrieve pixel format!");
    }
    SetPixelFormat(hDC, PixelFormat, &pfd);
}

// Shows the text under the application's title and ends the program with code 1.
void show_fatal_error(std::string text) {
    tk::MsgBox("Fatal Error: " + text, tk::MB_OK | tk::MB_ICONERROR,
               "Fatal Error In " + tk::App::Title);
    tk::End(1);
}

void set_gl_palette(HDC hDC) {
    PIXELFORMATDESCRIPTOR pfd{};
    const int PixelFormat = GetPixelFormat(hDC);
    // Reads back the format already set on hDC, so this must run after set_gl_pixel_format.
    DescribePixelFormat(hDC, PixelFormat, 40, &pfd);
    if ((pfd.dwFlags & PFD_NEED_PALETTE) == 0) {
        return;
    }

    // A LOGPALETTE with room for 256 entries.
    struct {
        WORD palVersion;
        WORD palNumEntries;
        PALETTEENTRY palPalEntry[256];
    } pal{};
    // The shift is capped at 31 so it stays inside a long. At 8 colour bits it gives 256 entries;
    // at 24 it gives 16777216 and throws.
    const long n = 1L << (pfd.cColorBits < 31 ? pfd.cColorBits : 31);
    if (n > 256) {
        // More entries than the palette has room for: an index beyond its bounds.
        throw std::out_of_range("palette entry index out of range");
    }
    // 0x300 is the version number a LOGPALETTE carries.
    pal.palVersion = 0x300;
    pal.palNumEntries = static_cast<WORD>(n);
    for (long i = 0; i < n; ++i) {
        // Each entry i gets red, green and blue all equal to i, so the palette is a grey ramp from
        // 0 to n − 1.
        pal.palPalEntry[i].peRed = static_cast<BYTE>(i);
        pal.palPalEntry[i].peGreen = static_cast<BYTE>(i);
        pal.palPalEntry[i].peBlue = static_cast<BYTE>(i);
        pal.palPalEntry[i].peFlags = 0;
    }

    HPALETTE palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&pal));
    if (palette != nullptr) {
        SelectPalette(hDC, palette, FALSE);
        RealizePalette(hDC);
    }
}

}  // namespace GLinicializace

void Form1::opengl_ayarlar1() {
    try {
        // A scale already set by an earlier run is kept; only 0 is replaced by the default of 0.6.
        if (vs.sphere_scale == 0) {
            vs.sphere_scale = 0.6f;
        }
        vs.angle_x = 0;
        vs.angle_y = 0;
        vs.angle_z = 0;
        // The pixel format has to be on the device context before wglCreateContext makes a context
        // for it.
        GLinicializace::set_gl_pixel_format(Picture1.hDC());
        HGLRC hRC = wglCreateContext(Picture1.hDC());
        wglMakeCurrent(Picture1.hDC(), hRC);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glShadeModel(GL_FLAT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        // Runs after wglMakeCurrent, so the texture calls go to this context.
        LoadGLTextures();
    } catch (...) {
        // Any exception from the steps above ends here: a message box, then the program ends with
        // code 1.
        tk::MsgBox(std::string("Hata Oluştu - ") + kSupportTelephone +
                       " Telefona bildire bildirebilirsiniz?",
                   tk::MB_OK, tk::App::Title);
        tk::End(1);
    }
}
