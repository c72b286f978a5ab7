/*
 * Runs one tick of the automatic tour: each table rule whose inclusive tick range holds
 * vs.tour_tick changes one view variable by its step and then calls draw. Zoom rounds and clamps
 * the field of view, while turn adds to an angle without a bound. The tick counter is kept
 * outside; wrap_tour_tick restarts it at 300 after 3500.
 */
#include "viewer/tour.h"

#include <cmath>

namespace {

enum class Turn { view_angle, angle_x, angle_y };

struct TourRule {
    std::int32_t first;  // both bounds fire
    std::int32_t last;
    Turn variable;
    double step;
    TourFrame frame;
};

constexpr TourRule kTourTable[] = {
    {250, 275, Turn::view_angle, +0.6, TourFrame::full_update},
    {275, 300, Turn::view_angle, -0.6, TourFrame::full_update},
    {300, 600, Turn::angle_y, -0.2, TourFrame::redraw_from_list},
    {600, 900, Turn::angle_x, -0.2, TourFrame::redraw_from_list},
    {900, 1200, Turn::angle_y, +0.1, TourFrame::redraw_from_list},
    {1200, 1500, Turn::angle_y, +0.1, TourFrame::redraw_from_list},
    {1500, 1800, Turn::angle_x, -0.2, TourFrame::redraw_from_list},
    {1800, 2100, Turn::angle_x, -0.1, TourFrame::redraw_from_list},
    {2100, 2400, Turn::angle_y, +0.2, TourFrame::redraw_from_list},
    {2400, 2900, Turn::angle_x, +0.4, TourFrame::redraw_from_list},
    {2900, 3500, Turn::angle_y, +0.4, TourFrame::redraw_from_list},
};

// The field of view moves by whole degrees: the sum is rounded before the limit is applied.
std::int32_t zoom(std::int32_t view_angle, double step) {
    // Rounding comes before the clamp: 100 + 0.6 gives 101, and 120 + 0.6 gives 121, which the
    // limit brings back to 120. Only the limit on the side the step moves toward is applied.
    auto v = static_cast<std::int32_t>(std::nearbyint(static_cast<double>(view_angle) + step));
    if (step > 0 && v > 120) {
        v = 120;
    }
    if (step < 0 && v < 60) {
        v = 60;
    }
    return v;
}

float turn(float angle, double step) {
    return static_cast<float>(static_cast<double>(angle) + step);
}

}  // namespace

void run_tour_table(view_state& vs, const std::function<void(TourFrame)>& draw) {
    for (const TourRule& rule : kTourTable) {
        // Neighbouring rules share a bound, so at tick 275 both zoom rules fire and draw is called
        // twice: 100 goes to 101, then 100.4 rounds back to 100.
        if (vs.tour_tick < rule.first || vs.tour_tick > rule.last) {
            continue;
        }
        switch (rule.variable) {
            case Turn::view_angle:
                vs.view_angle = zoom(vs.view_angle, rule.step);
                break;
            case Turn::angle_x:
                vs.angle_x = turn(vs.angle_x, rule.step);
                break;
            case Turn::angle_y:
                vs.angle_y = turn(vs.angle_y, rule.step);
                break;
        }
        draw(rule.frame);
    }
}

std::int32_t wrap_tour_tick(std::int32_t tour_tick) {
    // Any tick from 3500 up goes back to 300, which skips the zoom rules.
    return tour_tick >= 3500 ? 300 : tour_tick;
}

bool active_window_lost(HWND& remembered, HWND active) {
    // A zero active window is never recorded, so a later call compares against the first nonzero
    // one.
    if (remembered == 0) {
        remembered = active;
        return false;
    }
    return active != remembered;
}
