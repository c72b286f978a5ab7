// The automatic tour: what one tick of the tour timer does to the view, without a window.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/win32.h"
#include "viewer/view_state.h"

enum class TourFrame { full_update, redraw_from_list };

// Tests the eleven rules of the tour table in order against vs.tour_tick and carries out each
// one that fires: its change, its limit, then draw with the frame it asks for.
void run_tour_table(view_state& vs, const std::function<void(TourFrame)>& draw);

// After the table: the turning phase repeats from 300 for as long as nobody disturbs it.
std::int32_t wrap_tour_tick(std::int32_t tour_tick);

// The active-window rule: true when the program must end at once. The first active window found
// is recorded in remembered; 0 (none yet) records nothing and lets a later tick try again.
bool active_window_lost(HWND& remembered, HWND active);
