// The grid of the textured sphere: 32 quad strips between 33 rings of latitude.
#pragma once

#include <vector>

struct sphere_vertex {
    float s = 0;  // texture coordinates
    float t = 0;
    double x = 0;  // position in model units, worked out in double, sent as single
    double y = 0;
    double z = 0;
};

// One quad strip: for each meridian i = 0..64 the upper-ring vertex, then the lower-ring one.
using sphere_strip = std::vector<sphere_vertex>;

// The strips from the bottom pole upward, as the sphere is sent to OpenGL.
std::vector<sphere_strip> sphere_grid();
