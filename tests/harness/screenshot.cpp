/*
 * Captures screen pixels into a Shot as 0xRRGGBB values and saves or inspects them. screenshot
 * reads the root window, clipped to a window's area when one is given, and converts each pixel
 * through the root visual's masks with channel. panorama_shown samples such a capture on a grid to
 * judge whether a varied picture fills the screen.
 */
#include "tests/harness/xharness.h"
#include "tools/png.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace xh {
namespace {

// Scales one channel of a pixel to 0..255, whatever the visual's mask width.
std::uint32_t channel(unsigned long pixel, unsigned long mask) {
    // A zero mask would loop forever looking for its low bit, so it gives 0. Example: a 5-bit mask
    // 0xF800 shifts by 11 to a max of 31, and a value of 16 gives (16*255+15)/31 = 132, rounded to
    // nearest.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long max = mask >> shift;
    const unsigned long value = (pixel & mask) >> shift;
    return static_cast<std::uint32_t>((value * 255 + max / 2) / max);
}

}  // namespace

Shot screenshot(Display* dpy, Window w) {
    const Window root = DefaultRootWindow(dpy);
    XWindowAttributes ra;
    if (!XGetWindowAttributes(dpy, root, &ra))
        return {};
    // A window is cut out of the root, so the picture is what the screen shows there
    // (GL children of another visual included).
    int x = 0, y = 0, width = ra.width, height = ra.height;
    if (w != 0 && w != root) {
        const Geometry g = geometry(dpy, w);
        // An unmapped window gives an empty Shot rather than whatever covers its area.
        if (!g.viewable)
            return {};
        // The window is clipped to the screen: at x=-10 with width 100 on a 1024-wide root, it
        // gives x=0 and width 90.
        x = std::max(g.x, 0);
        y = std::max(g.y, 0);
        width = std::min(g.x + g.width, ra.width) - x;
        height = std::min(g.y + g.height, ra.height) - y;
        if (width <= 0 || height <= 0)
            return {};
    }
    XImage* image = XGetImage(dpy, root, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return {};
    const Visual* v = ra.visual;
    Shot shot;
    shot.width = width;
    shot.height = height;
    shot.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Pixels are stored row by row, with red in bits 16..23, green in bits 8..15 and blue in bits
    // 0..7.
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            const unsigned long p = XGetPixel(image, col, row);
            shot.pixels[static_cast<size_t>(row) * width + col] = channel(p, v->red_mask) << 16 |
                                                                  channel(p, v->green_mask) << 8 |
                                                                  channel(p, v->blue_mask);
        }
    XDestroyImage(image);
    return shot;
}

bool save_png(const Shot& shot, const std::string& path) {
    return png::write_rgb(path, shot.width, shot.height, shot.pixels);
}

bool panorama_shown(Display* dpy) {
    const Shot shot = screenshot(dpy);
    std::set<std::uint32_t> colours;
    // Every 16th pixel of every 16th row is sampled, skipping rows within 60 of the middle; more
    // than 50 distinct colours count as shown, and an empty Shot counts as not shown.
    for (int y = 0; y < shot.height; y += 16) {
        if (std::abs(y - shot.height / 2) < 60)
            continue;
        for (int x = 0; x < shot.width; x += 16) colours.insert(shot.at(x, y));
    }
    return colours.size() > 50;
}

}  // namespace xh
