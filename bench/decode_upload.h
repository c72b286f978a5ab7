// The texture step's floor: the carried panorama decoded and uploaded, nothing in between.
#pragma once

#include <GL/gl.h>

// Leaves the new texture bound and returns its name; the decoded pixels are freed, and the upload
// finished (glFinish), by the return, so a timer around the call sees the whole of it.
GLuint decode_and_upload_panorama();
