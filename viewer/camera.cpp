// Camera and redraw: the model-view steps, the viewport and the projection.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/win32.h"
#include "viewer/Form1.h"
#include "viewer/resume_next.h"

namespace {

// A size in pixels to the nearest whole number, halves to the even neighbour.
GLsizei whole_pixels(float size) {
    const double rounded = std::nearbyint(static_cast<double>(size));
    if (!(rounded >= std::numeric_limits<GLsizei>::min() &&
          rounded <= std::numeric_limits<GLsizei>::max())) {
        throw std::overflow_error("size does not fit 32 bits");
    }
    return static_cast<GLsizei>(rounded);
}

}  // namespace

// Before the load sets the window's size the surface may have no area; the width-to-height
// ratio has no value then, and there is nothing to draw on.
bool Form1::surface_has_area() const {
    return Picture1.ScaleWidth() > 0 && Picture1.ScaleHeight() > 0;
}

void Form1::otoc() {
    if (!surface_has_area()) {
        return;
    }
    resume_next([] { glMatrixMode(GL_MODELVIEW); });
    resume_next([] { glLoadIdentity(); });
    resume_next([this] { glRotatef(vs.angle_x, 1, 0, 0); });
    resume_next([this] { glRotatef(vs.angle_y, 0, 1, 0); });
    resume_next([this] { glRotatef(vs.angle_z, 0, 0, 1); });
    resume_next([this] { glScalef(vs.sphere_scale, vs.sphere_scale, vs.sphere_scale); });
    resume_next([this] { Picture1_Paint(); });
}

void Form1::Pohled() {
    if (!surface_has_area()) {
        return;
    }
    glViewport(0, 0, whole_pixels(Picture1.ScaleWidth()), whole_pixels(Picture1.ScaleHeight()));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    kamera();
}

void Form1::kamera() {
    const double aspect =
        static_cast<double>(Picture1.ScaleWidth()) / static_cast<double>(Picture1.ScaleHeight());
    gluPerspective(vs.view_angle, aspect, 1.0, 100000.0);
    gluLookAt(vs.eye_x, vs.eye_y, vs.eye_z, vs.target_x, vs.target_y, vs.target_z, 0, 1, 0);
}

void Form1::redraw_from_list() {
    if (!surface_has_area()) {
        return;
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(vs.angle_x, 1, 0, 0);
    glRotatef(vs.angle_y, 0, 1, 0);
    glRotatef(vs.angle_z, 0, 0, 1);
    glScalef(vs.sphere_scale, vs.sphere_scale, vs.sphere_scale);
    glCallList(1);  // sphere_list
    SwapBuffers(Picture1.hDC());
}

void Form1::full_update() {
    otoc();
    Pohled();
    Picture1_Paint();
}
