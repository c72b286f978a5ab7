// The primary monitor, read once when the display opens: RandR 1.5's monitors, else Xinerama's
// heads, else the whole X screen. A layout that changes later is not followed.
#include "platform/x11_platform.h"  // first: X's None would break the toolkit's enums

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include "platform/monitors.h"

namespace tk {

namespace monitors {

Rect primary_monitor(const std::vector<Monitor>& randr, const std::vector<Rect>& xinerama_heads,
                     const Rect& whole_screen) {
    for (const Monitor& m : randr) {
        if (m.primary) {
            return m.rect;
        }
    }
    if (!randr.empty()) {
        return randr.front().rect;
    }
    if (!xinerama_heads.empty()) {
        return xinerama_heads.front();
    }
    return whole_screen;
}

}  // namespace monitors

namespace x11 {

namespace {

std::vector<monitors::Monitor> randr_monitors(Display* dpy, ::Window root) {
    std::vector<monitors::Monitor> list;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(dpy, &event_base, &error_base) ||
        !XRRQueryVersion(dpy, &major, &minor) || major < 1 || (major == 1 && minor < 5)) {
        return list;
    }
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(dpy, root, True, &count);
    for (int i = 0; info != nullptr && i < count; ++i) {
        list.push_back(
            {{info[i].x, info[i].y, info[i].width, info[i].height}, info[i].primary != 0});
    }
    if (info != nullptr) {
        XRRFreeMonitors(info);
    }
    return list;
}

std::vector<monitors::Rect> xinerama_heads(Display* dpy) {
    std::vector<monitors::Rect> list;
    int event_base = 0, error_base = 0;
    if (!XineramaQueryExtension(dpy, &event_base, &error_base) || !XineramaIsActive(dpy)) {
        return list;
    }
    int count = 0;
    XineramaScreenInfo* heads = XineramaQueryScreens(dpy, &count);
    for (int i = 0; heads != nullptr && i < count; ++i) {
        list.push_back({heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height});
    }
    if (heads != nullptr) {
        XFree(heads);
    }
    return list;
}

}  // namespace

void read_primary_monitor() {
    State& s = state();
    const monitors::Rect whole{0, 0, DisplayWidth(s.display, s.screen),
                               DisplayHeight(s.display, s.screen)};
    const auto randr = randr_monitors(s.display, s.root);
    // Xinerama is asked only when RandR names no monitor: its answer would not be used.
    s.primary = monitors::primary_monitor(
        randr, randr.empty() ? xinerama_heads(s.display) : std::vector<monitors::Rect>{}, whole);
}

ScreenPlace centred_on_screen(int width, int height) {
    const monitors::Rect& p = state().primary;
    return {p.x + (p.width - width) / 2, p.y + (p.height - height) / 2};
}

}  // namespace x11
}  // namespace tk
