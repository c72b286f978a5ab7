// Mouse look and wheel zoom of the viewer window.
#include "viewer/Form1.h"
#include "viewer/Fare.h"
#include "viewer/mouse_look.h"

void Form1::picture_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y) {
    // The event's own position is not used: the look works from the pointer read after the
    // previous step, so each event applies the movement before it.
    (void)Button, (void)Shift, (void)X, (void)Y;
    try {
        opengl_hareket(Fare::cursor_point.x, Fare::cursor_point.y);
    } catch (...) {
        // The rest of the step is skipped; the tour restarts all the same.
    }
    vs.tour_tick = 0;
}

void Form1::opengl_hareket(std::int32_t& X, std::int32_t& Y) {
    mouse_look_turn(vs, X, Y, ScaleWidth(), ScaleHeight(),
                    [](std::int32_t x, std::int32_t y) { SetCursorPos(x, y); });
    redraw_from_list();
    Fare::read_cursor_position();
}

void Form1::scroll_move(std::int32_t& wParam) {
    vs.view_angle = wheel_step(vs.view_angle, wParam);
    full_update();
}
