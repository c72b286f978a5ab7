// What a control draws itself: a picture box's picture, unscaled from the top-left corner and cut
// off at the edge, and the labels it holds, in Xft.
#include "platform/x11_platform.h"

#include <bit>
#include <cmath>

namespace tk::x11 {

namespace {

// Fits an 8-bit value into the visual's field for one channel. For red mask 0xF800: shift 11 and 5
// bits, so 200 becomes 200>>3 = 25, shifted to 0xC800. Fields wider than 8 bits shift left
// instead. A zero mask gives 0.
unsigned long scale_channel(unsigned value, unsigned long mask) {
    if (mask == 0) {
        return 0;
    }
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long v = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8)
                                      : static_cast<unsigned long>(value) >> (8 - bits);
    return (v << shift) & mask;
}

// Puts together a server pixel from the three 8-bit channels through the visual's masks. The
// visual comes from the shared state.
unsigned long rgb_pixel(unsigned r, unsigned g, unsigned b) {
    const Visual* v = state().visual;
    return scale_channel(r, v->red_mask) | scale_channel(g, v->green_mask) |
           scale_channel(b, v->blue_mask);
}

// The picture as a server-side pixmap, made once when the box is first drawn.
bool make_picture_pixmap(PictureBox& box) {
    // The pixmap is cached in the box's native data. Once made, later paints reuse it without
    // decoding again. An empty or undecodable picture gives false, and only the labels are drawn.
    State& s = state();
    auto& n = ToolkitAccess::native(box);
    if (n.picture != 0) {
        return true;
    }
    if (box.picture().empty()) {
        return false;
    }
    auto image = box.picture().decode();
    if (!image || image->width <= 0 || image->height <= 0) {
        return false;
    }
    const int w = image->width;
    const int h = image->height;
    // The image is made without data and then given a malloc'd buffer of bytes_per_line × h.
    // XDestroyImage frees that buffer along with the image.
    XImage* ximage =
        XCreateImage(s.display, s.visual, static_cast<unsigned>(s.depth), ZPixmap, 0, nullptr,
                     static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
    if (ximage == nullptr) {
        return false;
    }
    ximage->data = static_cast<char*>(
        std::malloc(static_cast<size_t>(ximage->bytes_per_line) * static_cast<size_t>(h)));
    if (ximage->data == nullptr) {
        XDestroyImage(ximage);
        return false;
    }
    const std::uint8_t* p = image->rgb.data();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x, p += 3) {
            // XPutPixel places each pixel in the server's byte order and bits per pixel, whatever
            // the depth.
            XPutPixel(ximage, x, y, rgb_pixel(p[0], p[1], p[2]));
        }
    }
    n.picture = XCreatePixmap(s.display, box.hWnd(), static_cast<unsigned>(w),
                              static_cast<unsigned>(h), static_cast<unsigned>(s.depth));
    GC gc = XCreateGC(s.display, n.picture, 0, nullptr);
    XPutImage(s.display, n.picture, gc, ximage, 0, 0, 0, 0, static_cast<unsigned>(w),
              static_cast<unsigned>(h));
    XFreeGC(s.display, gc);
    XDestroyImage(ximage);
    // The size is kept for XCopyArea in paint_control, since the decoded image is gone after this.
    n.picture_width = w;
    n.picture_height = h;
    return true;
}

XftFont* label_font(const Label& label) {
    return open_font(label.font_name, label.font_size, label.bold, label.italic);
}

// Measures first, so an auto-size label has its current width and height before they become the
// clip. Positions are in the container's scale mode and converted to pixels.
void draw_label(Label& label, ::Window w) {
    State& s = state();
    if (!label.visible || label.caption.empty()) {
        return;
    }
    measure_label(label);
    XftFont* font = label_font(label);
    if (font == nullptr) {
        return;
    }
    Control& container = label.container();
    const ScaleMode unit = container.scale_mode();
    const int x = to_pixels(label.left, unit);
    const int y = to_pixels(label.top, unit);
    const int width = std::max(0, to_pixels(label.width, unit));
    const int height = std::max(0, to_pixels(label.height, unit));
    XftDraw* draw = xft().DrawCreate(s.display, w, s.visual, s.colormap);
    if (draw == nullptr) {
        return;
    }
    // Cuts off anything drawn past the label's box, the background included.
    XRectangle clip{static_cast<short>(x), static_cast<short>(y),
                    static_cast<unsigned short>(width), static_cast<unsigned short>(height)};
    xft().DrawSetClipRectangles(draw, 0, 0, &clip, 1);
    if (!label.transparent) {
        XftColor back = xft_color(label.back_color);
        xft().DrawRect(draw, &back, x, y, static_cast<unsigned>(width),
                       static_cast<unsigned>(height));
        xft().ColorFree(s.display, s.visual, s.colormap, &back);
    }
    XftColor fore = xft_color(label.fore_color);
    // Lines break at '\n'; each starts at the label's left edge.
    int line_y = y + font->ascent;
    size_t start = 0;
    // `<=` lets a caption ending in '\n' draw one more empty line. The loop stops once start
    // passes the end.
    while (start <= label.caption.size()) {
        size_t end = label.caption.find('\n', start);
        if (end == std::string::npos) {
            end = label.caption.size();
        }
        xft().DrawStringUtf8(draw, &fore, font, x, line_y,
                             reinterpret_cast<const FcChar8*>(label.caption.data() + start),
                             static_cast<int>(end - start));
        line_y += font->height;
        start = end + 1;
    }
    xft().ColorFree(s.display, s.visual, s.colormap, &fore);
    xft().DrawDestroy(draw);
}

}  // namespace

// Spreads 8 bits to 16 by multiplying by 0x101, so 0xFF becomes 0xFFFF and 0x80 becomes 0x8080.
// The colour is fully opaque. Callers free it with ColorFree.
XftColor xft_color(Display* dpy, Visual* visual, Colormap colormap, std::uint8_t red,
                   std::uint8_t green, std::uint8_t blue) {
    XRenderColor rc{};
    rc.red = static_cast<unsigned short>(red * 0x101);
    rc.green = static_cast<unsigned short>(green * 0x101);
    rc.blue = static_cast<unsigned short>(blue * 0x101);
    rc.alpha = 0xFFFF;
    XftColor color{};
    xft().ColorAllocValue(dpy, visual, colormap, &rc, &color);
    return color;
}

// Red is in the low byte, so 0x0000FF is pure red.
XftColor xft_color(std::uint32_t bgr) {
    return xft_color(state().display, state().visual, state().colormap, bgr & 0xFF,
                     (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// Returns the advance (xOff), the distance to where the next text would start, not the width of
// the inked pixels.
int text_width(Display* dpy, XftFont* font, std::string_view text) {
    XGlyphInfo extents{};
    xft().TextExtentsUtf8(dpy, font, reinterpret_cast<const FcChar8*>(text.data()),
                          static_cast<int>(text.size()), &extents);
    return extents.xOff;
}

namespace {

// Breaks a long UTF-8 word at code point boundaries.
std::vector<std::string> split_word(Display* dpy, XftFont* font, const std::string& word,
                                    int width) {
    // Bytes of the form 10xxxxxx stay with the byte before them, so no code point is cut. A piece
    // is closed only when adding the next code point goes past width and the piece is not empty. A
    // single code point wider than width still becomes a piece of its own.
    std::vector<std::string> pieces;
    std::string current;
    for (size_t i = 0; i < word.size();) {
        size_t len = 1;
        while (i + len < word.size() &&
               (static_cast<unsigned char>(word[i + len]) & 0xC0) == 0x80) {
            ++len;
        }
        const std::string next = current + word.substr(i, len);
        if (!current.empty() && text_width(dpy, font, next) > width) {
            pieces.push_back(current);
            current = word.substr(i, len);
        } else {
            current = next;
        }
        i += len;
    }
    if (!current.empty()) {
        pieces.push_back(current);
    }
    return pieces;
}

}  // namespace

// Each '\n' starts a new paragraph, and a trailing '\r' is dropped from it. Words are split at
// single spaces, so two spaces in a row give an empty word. Every paragraph yields at least one
// line, even an empty one: empty text gives one empty line.
std::vector<std::string> wrap_text(Display* dpy, XftFont* font, const std::string& text,
                                   int width) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string paragraph = text.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') {
            paragraph.pop_back();
        }
        std::string line;
        size_t pos = 0;
        while (pos <= paragraph.size()) {
            size_t blank = paragraph.find(' ', pos);
            if (blank == std::string::npos) {
                blank = paragraph.size();
            }
            const std::string word = paragraph.substr(pos, blank - pos);
            const std::string joined = line.empty() ? word : line + " " + word;
            if (text_width(dpy, font, joined) <= width) {
                line = joined;
            } else {
                // A word that does not fit ends the current line and is split. All pieces but the
                // last become lines; the last piece starts the next line.
                if (!line.empty()) {
                    lines.push_back(line);
                }
                line.clear();
                for (const std::string& piece : split_word(dpy, font, word, width)) {
                    if (!line.empty()) {
                        lines.push_back(line);
                    }
                    line = piece;
                }
            }
            pos = blank + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

unsigned long pixel_of(std::uint32_t bgr) {
    return rgb_pixel(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// Only for auto-size labels with an open display. Width is the widest line's advance and height is
// line count × font height, both converted back to the container's units.
void measure_label(Label& label) {
    if (!label.auto_size || state().display == nullptr) {
        return;
    }
    XftFont* font = label_font(label);
    if (font == nullptr) {
        return;
    }
    int width = 0;
    int lines = 0;
    size_t start = 0;
    while (start <= label.caption.size()) {
        size_t end = label.caption.find('\n', start);
        if (end == std::string::npos) {
            end = label.caption.size();
        }
        width =
            std::max(width, text_width(state().display, font,
                                       std::string_view(label.caption).substr(start, end - start)));
        ++lines;
        start = end + 1;
    }
    const ScaleMode unit = label.container().scale_mode();
    label.width = from_pixels(width, unit);
    label.height = from_pixels(lines * font->height, unit);
}

// Frees the cached pixmap so the next paint builds it again from the current picture. Without a
// display only the handle and size are cleared.
void forget_picture(Control& control) {
    auto& n = ToolkitAccess::native(control);
    if (n.picture != 0 && state().display != nullptr) {
        XFreePixmap(state().display, n.picture);
    }
    n.picture = 0;
    n.picture_width = n.picture_height = 0;
}

// The picture is drawn first so the labels lie on top of it. A box whose picture cannot be made
// still draws its labels.
void paint_control(Control& control) {
    State& s = state();
    const ::Window w = control.hWnd();
    if (w == 0) {
        return;
    }
    if (auto* box = dynamic_cast<PictureBox*>(&control);
        box != nullptr && make_picture_pixmap(*box)) {
        auto& n = ToolkitAccess::native(control);
        GC gc = XCreateGC(s.display, w, 0, nullptr);
        // The window itself cuts off what does not fit inside the border.
        XCopyArea(s.display, n.picture, w, gc, 0, 0, static_cast<unsigned>(n.picture_width),
                  static_cast<unsigned>(n.picture_height), 0, 0);
        XFreeGC(s.display, gc);
    }
    for (Label* label : ToolkitAccess::labels(control)) {
        draw_label(*label, w);
    }
}

}  // namespace tk::x11
