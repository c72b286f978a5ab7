// orvanta-shot <display> <out.png>: saves what the display's root window shows.
#include "tools/png.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

namespace {

// Scales one colour field of a pixel to 0..255 with rounding. A 5-bit field 0xF800 holding 16
// gives (16·255 + 15) / 31 = 132, while an 8-bit field returns its value unchanged.
unsigned channel(unsigned long pixel, unsigned long mask) {
    // A zero mask would never find a low bit and would divide by zero.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<unsigned>((((pixel & mask) >> shift) * 255 + max / 2) / max);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: orvanta-shot <display> <out.png>\n");
        // Exit code 2 for wrong usage, 1 for every other failure.
        return 2;
    }
    Display* dpy = XOpenDisplay(argv[1]);
    if (!dpy) {
        std::fprintf(stderr, "orvanta-shot: cannot open display %s\n", argv[1]);
        return 1;
    }
    XWindowAttributes a;
    XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &a);
    // Reads the whole root window at its current size as one image.
    XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "orvanta-shot: cannot read the screen of %s\n", argv[1]);
        XCloseDisplay(dpy);
        return 1;
    }
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(a.width) * static_cast<size_t>(a.height));
    // Row by row, top first, the order encode_rgb expects.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            pixels.push_back(channel(p, a.visual->red_mask) << 16 |
                             channel(p, a.visual->green_mask) << 8 |
                             channel(p, a.visual->blue_mask));
        }
    // Both X resources are released before the file is written, whatever the outcome of the write.
    XDestroyImage(image);
    XCloseDisplay(dpy);
    if (!png::write_rgb(argv[2], a.width, a.height, pixels)) {
        std::fprintf(stderr, "orvanta-shot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
