// Which part of the X screen the program calls "the screen": the primary monitor.
#pragma once

#include <vector>

namespace tk::monitors {

// Pixels in root-window coordinates.
struct Rect {
    int x = 0, y = 0;
    int width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// A monitor as RandR 1.5 lists it.
struct Monitor {
    Rect rect;
    bool primary = false;
};

// The primary monitor: among RandR's monitors the one marked primary, else the first; with none
// (no RandR 1.5), Xinerama's head 0, the first it lists; with no heads either, the whole X screen.
Rect primary_monitor(const std::vector<Monitor>& randr, const std::vector<Rect>& xinerama_heads,
                     const Rect& whole_screen);

}  // namespace tk::monitors
