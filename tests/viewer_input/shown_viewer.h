// The viewer window shown in this process on a private X server, with a plain white panorama so
// that every pixel of the sphere shows the lit colour itself.
#pragma once

#include <GL/gl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "viewer/Form1.h"

// Xlib's macros (None, Bool) would spoil the toolkit's header: include the harness after it.
namespace xh {
class Xvfb;
}

namespace viewer_test {

// Starts the server and shows Form1 once per process; the tour timer is stopped so that nothing
// but the test moves the view.
Form1& shown_viewer();
xh::Xvfb& server();

// Serves the toolkit's loop until cond holds or the timeout passes.
bool pump_until(const std::function<bool()>& cond,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(30000));

struct Rgb {
    int r, g, b;
};
std::string to_string(const Rgb& c);

// Waits until the screen, sampled away from the banner and the key-help picture, shows colour c
// within a tolerance of 3; returns the colour last seen.
Rgb wait_for_colour(const Rgb& c,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(30000));

// The lighting state that the presets change, as the set-up left it, put back between tests.
void restore_start_lighting();

}  // namespace viewer_test
