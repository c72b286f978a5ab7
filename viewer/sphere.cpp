// The textured sphere and the paint step that records it in sphere_list.
#include <GL/gl.h>

#include "platform/win32.h"
#include "viewer/Form1.h"
#include "viewer/resume_next.h"
#include "viewer/sphere_grid.h"

void Form1::Objekt() {
    // The whole grid is worked out anew at every call; nothing of it is kept.
    std::vector<sphere_strip> strips;
    resume_next([&] { strips = sphere_grid(); });
    for (const sphere_strip& strip : strips) {
        resume_next([] { glBegin(GL_QUAD_STRIP); });
        resume_next([] { glColor3f(1, 1, 1); });
        for (const sphere_vertex& v : strip) {
            glTexCoord2f(v.s, v.t);
            glVertex3f(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
        }
        resume_next([] { glEnd(); });
    }
}

void Form1::Picture1_Paint() {
    if (!surface_has_area()) {
        return;
    }
    resume_next([] { glNewList(1, GL_COMPILE_AND_EXECUTE); });  // sphere_list
    resume_next([] { glClear(0x4100); });  // GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT
    resume_next([this] { Objekt(); });
    resume_next([] { glEndList(); });
    resume_next([this] { SwapBuffers(Picture1.hDC()); });
}
