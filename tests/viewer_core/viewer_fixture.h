// What the viewer tests share: a private X server for the process, a private folder standing in
// for drive C:, a small test panorama and the viewer window shown or loaded in-process.
#pragma once

// Xlib's macros (None, Bool) clash with GoogleTest and the toolkit: X headers come last.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <GL/gl.h>

#include "platform/picture.h"
#include "platform/toolkit.h"
#include "viewer/Form1.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include "tests/harness/xharness.h"

namespace vc {

// The X server of this test process. Each test case runs in its own process under ctest.
inline xh::Xvfb& server(xh::XvfbOptions options = {}) {
    static xh::Xvfb xvfb(options);
    return xvfb;
}

// $XDG_RUNTIME_DIR of this process: a fresh folder, so the texture step's folder is ours alone.
// It goes when the process ends.
inline const std::string& private_root() {
    static const xh::TempDir root("vcore");
    static const bool exported = ::setenv("XDG_RUNTIME_DIR", root.path().c_str(), 1) == 0;
    (void)exported;
    return root.path();
}

inline std::string quorvid() {
    return private_root() + "/quorvid";
}
inline std::string zembrola() {
    return quorvid() + "/zembrola.com";
}

// 256 x 128, top row first: red is the column, green falls from 255 at the top row by 2 a row,
// blue is 128. Smooth, so a sampled colour tells the texture coordinate even between texels.
inline tk::Image test_panorama() {
    tk::Image image;
    image.width = 256;
    image.height = 128;
    image.rgb.resize(256 * 128 * 3);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 256; ++x) {
            const std::size_t at = static_cast<std::size_t>((y * 256 + x) * 3);
            image.rgb[at] = static_cast<std::uint8_t>(x);
            image.rgb[at + 1] = static_cast<std::uint8_t>(255 - 2 * y);
            image.rgb[at + 2] = 128;
        }
    }
    return image;
}

enum class Start { LoadOnly, Show };

// The viewer window of this process, its load event run (and shown, for Start::Show). The
// timers are stopped so that nothing but the test moves the view; the banners are hidden.
inline Form1& start_viewer(Start start, const tk::Image* panorama = nullptr) {
    private_root();
    tk::App::Title = "Orvanta Test";
    // The toolkit first: what is made first is torn down last when the test process exits.
    tk::init(server().name().c_str());
    Form1& form = Form1::instance();
    if (form.loaded()) {
        ADD_FAILURE() << "the viewer was started before in this process; run each case alone";
        return form;
    }
    if (panorama != nullptr) {
        form.Foto_Buyuk.set_picture(tk::Picture::from_image(*panorama));
    }
    if (start == Start::LoadOnly) {
        tk::Load(form);
    } else {
        form.Show();
    }
    form.Timer1.SetEnabled(false);
    form.Timer2.SetEnabled(false);
    if (start == Start::Show) {
        const bool shown =
            tk::pump_until([&] { return xh::geometry(server().display(), form.hWnd()).viewable; },
                           xh::kEventuallySeconds);
        EXPECT_TRUE(shown) << "the viewer window never became viewable";
    }
    return form;
}

// What the screen shows once the X server has everything that OpenGL sent it.
inline xh::Shot screen() {
    glFinish();
    if (Display* gl = glXGetCurrentDisplay()) {
        XSync(gl, False);
    }
    return xh::screenshot(server().display());
}

}  // namespace vc
