// The variables of the viewer window that define what is seen.
#pragma once

#include <cstdint>

struct view_state {
    std::int32_t view_angle = 0;  // vertical field of view in whole degrees, 60..120; load sets 100
    float sphere_scale = 0;       // 0.00321..9.99999; the OpenGL set-up makes 0 into 0.6
    float angle_x = 0;            // degrees, unbounded
    float angle_y = 0;
    float angle_z = 0;  // stays 0
    float eye_x = 0;    // load sets (0, 0, 18)
    float eye_y = 0;
    float eye_z = 0;
    float target_x = 0;  // never assigned
    float target_y = 0;
    float target_z = 0;
    float last_mouse_x = 0;  // pixels, the position the previous mouse-look step used
    float last_mouse_y = 0;
    std::int32_t tour_tick = 0;  // 0..3500
};
