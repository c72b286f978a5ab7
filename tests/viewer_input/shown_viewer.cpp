/*
 * Shows one viewer window per process on a private X server, with white panoramas on both
 * pictures, and records the fixed-function lighting state right after the window becomes viewable.
 * Tests then use pump_until to run the toolkit loop, wait_for_colour to sample screenshots, and
 * restore_start_lighting to replay the recorded state. shown_viewer must run before either
 * lighting helper, because save_start_lighting is called only from its one-time set-up and fills
 * the single static StartLighting that restore_start_lighting reads.
 */
#include "tests/viewer_input/shown_viewer.h"

#include <cstdlib>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/toolkit.h"
#include "tests/harness/xharness.h"

namespace viewer_test {

namespace {

// A snapshot of the GL state that the tests and presets change; the arrays are indexed in the
// order of kLightNames, kFaces and kMaterialNames below.
struct StartLighting {
    struct Capability {
        GLenum cap;
        GLboolean on;
    };
    std::vector<Capability> caps;
    GLfloat light[3][4];        // light 0: ambient, diffuse, specular
    // Indexed [face][name]: material[1][3] is the back face's emission.
    GLfloat material[2][4][4];  // front and back: ambient, diffuse, specular, emission
    GLfloat shininess[2];
    GLint color_material_face, color_material_parameter;
    // The GL_POLYGON_MODE query fills two values; restore uses [0] for the front face and [1] for
    // the back face.
    GLint polygon_mode[2];
    GLint shade_model;
    GLint blend_src, blend_dst;
    GLint line_smooth_hint;
    GLfloat line_width;
};

constexpr GLenum kLightNames[3] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR};
constexpr GLenum kMaterialNames[4] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};
constexpr GLenum kFaces[2] = {GL_FRONT, GL_BACK};

// A function-local static, so there is one snapshot per process, filled once from shown_viewer.
StartLighting& start_lighting() {
    static StartLighting saved;
    return saved;
}

// The gl* queries read the current context. It runs once, after the window is viewable; a second
// call would append duplicates to caps.
void save_start_lighting() {
    StartLighting& s = start_lighting();
    for (GLenum cap : {GL_LIGHTING, GL_LIGHT0, GL_LIGHT1, GL_COLOR_MATERIAL, GL_TEXTURE_2D,
                       GL_NORMALIZE, GL_LINE_SMOOTH, GL_BLEND}) {
        s.caps.push_back({cap, glIsEnabled(cap)});
    }
    for (int i = 0; i < 3; ++i) {
        glGetLightfv(GL_LIGHT0, kLightNames[i], s.light[i]);
    }
    for (int f = 0; f < 2; ++f) {
        for (int i = 0; i < 4; ++i) {
            glGetMaterialfv(kFaces[f], kMaterialNames[i], s.material[f][i]);
        }
        glGetMaterialfv(kFaces[f], GL_SHININESS, &s.shininess[f]);
    }
    glGetIntegerv(GL_COLOR_MATERIAL_FACE, &s.color_material_face);
    glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &s.color_material_parameter);
    glGetIntegerv(GL_POLYGON_MODE, s.polygon_mode);
    glGetIntegerv(GL_SHADE_MODEL, &s.shade_model);
    glGetIntegerv(GL_BLEND_SRC, &s.blend_src);
    glGetIntegerv(GL_BLEND_DST, &s.blend_dst);
    glGetIntegerv(GL_LINE_SMOOTH_HINT, &s.line_smooth_hint);
    glGetFloatv(GL_LINE_WIDTH, &s.line_width);
}

tk::Image white_panorama() {
    tk::Image image;
    image.width = 64;
    image.height = 64;
    // 64 x 64 pixels with three channels each, all 255, so the lit colour reaches the screen
    // unchanged.
    image.rgb.assign(64 * 64 * 3, 255);
    return image;
}

}  // namespace

xh::Xvfb& server() {
    // Started on the first call and kept for the whole process, so every test shares one display.
    static xh::Xvfb xvfb;
    return xvfb;
}

Form1& shown_viewer() {
    // The lambda runs once, on the first call, as the static's initialiser. Its order matters:
    // DISPLAY must be exported before tk::init, the pictures are set before Show, and the lighting
    // is saved only once the window is viewable.
    static Form1* form = [] {
        // The texture step's folder goes in one of this process, not in the user's own.
        static const xh::TempDir runtime("viewer");
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        server().export_display();
        tk::init();
        Form1& f = Form1::instance();
        f.Foto_Buyuk.set_picture(tk::Picture::from_image(white_panorama()));
        f.Foto_Kucuk.set_picture(tk::Picture::from_image(white_panorama()));
        f.Show();
        // Only the tests move the view (the banner timer would start the tour timer again).
        f.Timer1.SetEnabled(false);
        f.Timer2.SetEnabled(false);
        pump_until([&] { return xh::geometry(server().display(), f.hWnd()).viewable; });
        save_start_lighting();
        return &f;
    }();
    return *form;
}

bool pump_until(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
    // The toolkit takes seconds: 30000 ms becomes 30.0.
    return tk::pump_until(cond, static_cast<double>(timeout.count()) / 1000.0);
}

std::string to_string(const Rgb& c) {
    char text[32];
    // Gives text such as "(10, 255, 10)" for failure messages.
    std::snprintf(text, sizeof text, "(%d, %d, %d)", c.r, c.g, c.b);
    return text;
}

Rgb wait_for_colour(const Rgb& c, std::chrono::milliseconds timeout) {
    // Corners and edges of a 1024 x 768 screen: clear of the banner and the key-help picture.
    const xh::Point points[] = {{60, 60}, {960, 60}, {60, 700}, {960, 700}, {512, 30}, {30, 384}};
    // Stays (-1, -1, -1) if no screenshot was ever sampled.
    Rgb seen{-1, -1, -1};
    auto close = [](int a, int b) { return std::abs(a - b) <= 3; };
    pump_until(
        [&] {
            const xh::Shot shot = xh::screenshot(server().display());
            for (const xh::Point& p : points) {
                const std::uint32_t px = shot.at(p.x, p.y);
                seen = {xh::red(px), xh::green(px), xh::blue(px)};
                // A channel more than 3 away at any of the six points fails this poll. seen then
                // holds that point's colour, so on timeout the caller gets the first point that
                // differed.
                if (!close(seen.r, c.r) || !close(seen.g, c.g) || !close(seen.b, c.b)) {
                    return false;
                }
            }
            return true;
        },
        timeout);
    // pump_until's result is dropped; callers judge success by comparing the returned colour
    // themselves.
    return seen;
}

void restore_start_lighting() {
    const StartLighting& s = start_lighting();
    glDisable(GL_COLOR_MATERIAL);  // or the materials below would follow the colour
    for (int i = 0; i < 3; ++i) {
        glLightfv(GL_LIGHT0, kLightNames[i], s.light[i]);
    }
    glColorMaterial(static_cast<GLenum>(s.color_material_face),
                    static_cast<GLenum>(s.color_material_parameter));
    for (int f = 0; f < 2; ++f) {
        for (int i = 0; i < 4; ++i) {
            glMaterialfv(kFaces[f], kMaterialNames[i], s.material[f][i]);
        }
        glMaterialf(kFaces[f], GL_SHININESS, s.shininess[f]);
    }
    // Each face is restored separately from the two saved values.
    glPolygonMode(GL_FRONT, static_cast<GLenum>(s.polygon_mode[0]));
    glPolygonMode(GL_BACK, static_cast<GLenum>(s.polygon_mode[1]));
    glShadeModel(static_cast<GLenum>(s.shade_model));
    glBlendFunc(static_cast<GLenum>(s.blend_src), static_cast<GLenum>(s.blend_dst));
    glHint(GL_LINE_SMOOTH_HINT, static_cast<GLenum>(s.line_smooth_hint));
    glLineWidth(s.line_width);
    // The capabilities come last, so GL_COLOR_MATERIAL returns to its saved on/off state only
    // after the materials above are set.
    for (const StartLighting::Capability& c : s.caps) {
        if (c.on) {
            glEnable(c.cap);
        } else {
            glDisable(c.cap);
        }
    }
}

}  // namespace viewer_test
