/*
 * Turns pointer movement into view rotation and wheel messages into field-of-view changes, working
 * only on view_state and the values passed in. The turn measures against the position recorded by
 * the previous step. It may move the pointer to the centre through the callback, after which the
 * next step measures from there.
 */
#include "viewer/mouse_look.h"

#include <cmath>

namespace {

// One eighth of a degree per pixel, formed in double and kept in single precision.
float follow(float angle, float last, std::int32_t now) {
    // For example, angle 10, last 100 and now 116 give 10 − (100 − 116) / 8 = 12.
    return static_cast<float>(static_cast<double>(angle) -
                              (static_cast<double>(last) - static_cast<double>(now)) / 8.0);
}

bool in_margin(std::int32_t value, float inner) {
    // In an 800-pixel-wide area, 4 and 796 both count as margin.
    return value < 5 || static_cast<double>(value) > static_cast<double>(inner) - 5.0;
}

// The pointer jump arrives later as an ordinary movement; the step measures from the centre.
void recentre(std::int32_t& X, std::int32_t& Y, float scale_width, float scale_height,
              const std::function<void(std::int32_t, std::int32_t)>& put_pointer) {
    // Halves round to even, so a width of 801 centres at 400.
    const auto x = static_cast<std::int32_t>(std::nearbyint(static_cast<double>(scale_width) / 2));
    const auto y = static_cast<std::int32_t>(std::nearbyint(static_cast<double>(scale_height) / 2));
    put_pointer(x, y);
    X = x;
    Y = y;
}

}  // namespace

void mouse_look_turn(view_state& vs, std::int32_t& X, std::int32_t& Y, float scale_width,
                     float scale_height,
                     const std::function<void(std::int32_t x, std::int32_t y)>& put_pointer) {
    vs.angle_y = follow(vs.angle_y, vs.last_mouse_x, X);
    vs.angle_x = follow(vs.angle_x, vs.last_mouse_y, Y);
    if (in_margin(X, scale_width)) {
        recentre(X, Y, scale_width, scale_height, put_pointer);
    }
    // If both coordinates lie in the margin, recentre runs twice with the same result.
    if (in_margin(Y, scale_height)) {
        recentre(X, Y, scale_width, scale_height, put_pointer);
    }
    // Recorded after any recentring, so the next step measures from the centre rather than from
    // the edge.
    vs.last_mouse_x = static_cast<float>(X);
    vs.last_mouse_y = static_cast<float>(Y);
}

std::int32_t wheel_step(std::int32_t view_angle, std::int32_t wParam) {
    if (wParam < 0) {
        // For example, 90 becomes 94 for a negative wParam and 86 otherwise; 118 stops at 120 and
        // 62 stops at 60.
        view_angle += 4;
        if (view_angle > 120) {
            view_angle = 120;
        }
    } else {
        view_angle -= 4;
        if (view_angle < 60) {
            view_angle = 60;
        }
    }
    return view_angle;
}
