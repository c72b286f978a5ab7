// Pixel formats and rendering contexts on GLX. A picture box that gets a pixel format gets a GL
// child window of that format's visual; the child takes no input, so pointer and key events go on
// to the box.
#include "platform/x11_platform.h"

#include <GL/glx.h>

#include <algorithm>
#include <climits>

using tk::x11::grab_error_handler;
using tk::x11::release_error_handler;
using tk::x11::state;

namespace {

// True only with a display whose server has the GLX extension; the error and event bases are not
// kept.
bool has_glx() {
    int error_base = 0, event_base = 0;
    return state().display != nullptr &&
           glXQueryExtension(state().display, &error_base, &event_base);
}

// Every framebuffer config of the screen, in the server's order: a format is an index into it.
struct ConfigList {
    // Owned array from glXGetFBConfigs, freed by the destructor. It is null with count 0 when GLX
    // is missing or the query fails.
    GLXFBConfig* configs = nullptr;
    int count = 0;
    ConfigList() {
        if (has_glx()) {
            configs = glXGetFBConfigs(state().display, state().screen, &count);
        }
        if (configs == nullptr) {
            count = 0;
        }
    }
    ~ConfigList() {
        if (configs != nullptr) {
            XFree(configs);
        }
    }
    // Copying is deleted because two copies would both free the same array.
    ConfigList(const ConfigList&) = delete;
    ConfigList& operator=(const ConfigList&) = delete;
    // Formats are 1-based: format 1 is configs[0]. Zero, negative values and values past count
    // give null.
    GLXFBConfig at(int format) const {
        return format >= 1 && format <= count ? configs[format - 1] : nullptr;
    }
    // Returns the 1-based position of the config in this list, or 0 when the config is not in it.
    int format_of(GLXFBConfig config) const {
        for (int i = 0; i < count; ++i) {
            if (configs[i] == config) {
                return i + 1;
            }
        }
        return 0;
    }
};

int attribute(GLXFBConfig config, int name) {
    int value = 0;
    glXGetFBConfigAttrib(state().display, config, name, &value);
    return value;
}

// Turns a total colour depth into a per-channel request of 1 to 8 bits: 24 gives 8, 16 gives 5, 32
// gives 8 and 2 gives 1. Zero or less asks for nothing.
int channel_bits(int colour_bits) {
    return colour_bits <= 0 ? 0 : std::max(1, std::min(8, colour_bits / 3));
}

}  // namespace

// Returns 0 without a context or descriptor, without GLX, or for anything but an OpenGL RGBA
// request. Otherwise it asks GLX for windowable true-colour configs that meet the descriptor's
// minimums and picks the closest. The result is that config's position in the full config list,
// the same numbering DescribePixelFormat and SetPixelFormat use.
int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* pfd) {
    if (hdc == nullptr || pfd == nullptr || !has_glx()) {
        return 0;
    }
    if (!(pfd->dwFlags & PFD_SUPPORT_OPENGL) || pfd->iPixelType != PFD_TYPE_RGBA) {
        return 0;
    }
    const int channel = channel_bits(pfd->cColorBits);
    const int attributes[] = {
        GLX_X_RENDERABLE,
        True,
        GLX_DRAWABLE_TYPE,
        GLX_WINDOW_BIT,
        GLX_RENDER_TYPE,
        GLX_RGBA_BIT,
        GLX_X_VISUAL_TYPE,
        GLX_TRUE_COLOR,
        GLX_DOUBLEBUFFER,
        (pfd->dwFlags & PFD_DOUBLEBUFFER) ? True : static_cast<int>(GLX_DONT_CARE),
        GLX_RED_SIZE,
        channel,
        GLX_GREEN_SIZE,
        channel,
        GLX_BLUE_SIZE,
        channel,
        GLX_ALPHA_SIZE,
        pfd->cAlphaBits,
        GLX_DEPTH_SIZE,
        pfd->cDepthBits,
        GLX_STENCIL_SIZE,
        pfd->cStencilBits,
        None};
    int count = 0;
    GLXFBConfig* matches = glXChooseFBConfig(state().display, state().screen, attributes, &count);
    if (matches == nullptr) {
        return 0;
    }
    // glXChooseFBConfig puts deeper depth buffers first; the closest match is what is wanted.
    GLXFBConfig best = nullptr;
    long best_score = LONG_MAX;
    // Configs without an X visual are skipped, since no window can be made from them. The score
    // ranks surplus depth bits first, then surplus colour, then alpha, stencil, accumulation and
    // samples. Asked for 24 depth bits and 8 per channel, a 24-bit-depth config with 8 spare alpha
    // bits scores 8, while a 32-bit-depth one scores at least 8000000.
    for (int i = 0; i < count; ++i) {
        XVisualInfo* visual = glXGetVisualFromFBConfig(state().display, matches[i]);
        if (visual == nullptr) {
            continue;
        }
        XFree(visual);
        const int depth_extra = attribute(matches[i], GLX_DEPTH_SIZE) - pfd->cDepthBits;
        const int colour_extra = attribute(matches[i], GLX_RED_SIZE) +
                                 attribute(matches[i], GLX_GREEN_SIZE) +
                                 attribute(matches[i], GLX_BLUE_SIZE) - 3 * channel;
        const int other_extra = attribute(matches[i], GLX_ALPHA_SIZE) - pfd->cAlphaBits +
                                attribute(matches[i], GLX_STENCIL_SIZE) - pfd->cStencilBits +
                                attribute(matches[i], GLX_ACCUM_RED_SIZE) +
                                attribute(matches[i], GLX_SAMPLES);
        const long score = 1000000L * depth_extra + 1000L * colour_extra + other_extra;
        if (score < best_score) {
            best_score = score;
            best = matches[i];
        }
    }
    XFree(matches);
    // When no matching config has a visual, there is no format to report.
    if (best == nullptr) {
        return 0;
    }
    const ConfigList all;
    return all.format_of(best);
}

// Returns the number of formats, or 0 when GLX offers none. A null descriptor, or one given too
// few bytes, only asks for that count. A format outside 1..count gives 0.
int DescribePixelFormat(HDC hdc, int format, UINT bytes, PIXELFORMATDESCRIPTOR* pfd) {
    (void)hdc;
    const ConfigList all;
    if (all.count == 0) {
        return 0;
    }
    if (pfd == nullptr || bytes < sizeof(PIXELFORMATDESCRIPTOR)) {
        return all.count;
    }
    GLXFBConfig config = all.at(format);
    if (config == nullptr) {
        return 0;
    }
    *pfd = PIXELFORMATDESCRIPTOR{};
    pfd->nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd->nVersion = 1;
    pfd->dwFlags = PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW;
    if (attribute(config, GLX_DOUBLEBUFFER)) {
        pfd->dwFlags |= PFD_DOUBLEBUFFER;
    }
    pfd->iPixelType = PFD_TYPE_RGBA;
    pfd->cRedBits = static_cast<BYTE>(attribute(config, GLX_RED_SIZE));
    pfd->cGreenBits = static_cast<BYTE>(attribute(config, GLX_GREEN_SIZE));
    pfd->cBlueBits = static_cast<BYTE>(attribute(config, GLX_BLUE_SIZE));
    pfd->cAlphaBits = static_cast<BYTE>(attribute(config, GLX_ALPHA_SIZE));
    // The shifts describe packed pixels with blue lowest, then green, red and alpha. With 8 bits
    // each, green is at 8, red at 16 and alpha at 24.
    pfd->cColorBits = static_cast<BYTE>(pfd->cRedBits + pfd->cGreenBits + pfd->cBlueBits);
    pfd->cBlueShift = 0;
    pfd->cGreenShift = pfd->cBlueBits;
    pfd->cRedShift = static_cast<BYTE>(pfd->cBlueBits + pfd->cGreenBits);
    pfd->cAlphaShift = static_cast<BYTE>(pfd->cColorBits);
    pfd->cDepthBits = static_cast<BYTE>(attribute(config, GLX_DEPTH_SIZE));
    pfd->cStencilBits = static_cast<BYTE>(attribute(config, GLX_STENCIL_SIZE));
    pfd->cAccumRedBits = static_cast<BYTE>(attribute(config, GLX_ACCUM_RED_SIZE));
    pfd->cAccumGreenBits = static_cast<BYTE>(attribute(config, GLX_ACCUM_GREEN_SIZE));
    pfd->cAccumBlueBits = static_cast<BYTE>(attribute(config, GLX_ACCUM_BLUE_SIZE));
    pfd->cAccumAlphaBits = static_cast<BYTE>(attribute(config, GLX_ACCUM_ALPHA_SIZE));
    pfd->cAccumBits = static_cast<BYTE>(pfd->cAccumRedBits + pfd->cAccumGreenBits +
                                        pfd->cAccumBlueBits + pfd->cAccumAlphaBits);
    pfd->cAuxBuffers = static_cast<BYTE>(attribute(config, GLX_AUX_BUFFERS));
    pfd->iLayerType = PFD_MAIN_PLANE;
    return all.count;
}

// Stays 0 until SetPixelFormat succeeds on this context.
int GetPixelFormat(HDC hdc) {
    return hdc == nullptr ? 0 : hdc->format;
}

// Needs a context tied to a picture box and a format within the config list. Once a format is set
// it cannot change: setting the same one again succeeds, and any other fails.
BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* pfd) {
    (void)pfd;
    if (hdc == nullptr || hdc->box == nullptr) {
        return FALSE;
    }
    if (hdc->format != 0) {
        return hdc->format == format ? TRUE : FALSE;  // a window's format is set once
    }
    const ConfigList all;
    GLXFBConfig config = all.at(format);
    if (config == nullptr) {
        return FALSE;
    }
    hdc->format = format;
    hdc->config = config;
    // When the box already has a window, the GL child is made now; if that fails, the format is
    // cleared so a later call can try again. A box without a window keeps only the format and
    // config.
    if (hdc->box->hWnd() != 0) {
        tk::x11::gl_child_create(*hdc->box);
        if (hdc->gl_window == 0) {
            hdc->format = 0;
            hdc->config = nullptr;
            return FALSE;
        }
    }
    return TRUE;
}

// Needs a format already set on the context. The final True asks for direct rendering. X errors
// raised during creation are caught by the grabbed handler and turn into a null result.
HGLRC wglCreateContext(HDC hdc) {
    if (hdc == nullptr || hdc->config == nullptr) {
        return nullptr;
    }
    // On Mesa a context made this way is a compatibility context: GL 1.1, display lists, GLU.
    grab_error_handler();
    GLXContext context =
        glXCreateNewContext(state().display, hdc->config, GLX_RGBA_TYPE, nullptr, True);
    if (release_error_handler() != Success || context == nullptr) {
        return nullptr;
    }
    // The caller owns the returned RenderingContext.
    return new RenderingContext{context};
}

BOOL wglMakeCurrent(HDC hdc, HGLRC context) {
    Display* dpy = state().display;
    if (dpy == nullptr) {
        return FALSE;
    }
    // A null context releases whatever context is current on this thread.
    if (context == nullptr) {
        return glXMakeContextCurrent(dpy, None, None, nullptr) ? TRUE : FALSE;
    }
    // A context can only be bound to a GL child window, which serves as both the draw and the read
    // drawable.
    if (hdc == nullptr || hdc->gl_window == 0) {
        return FALSE;
    }
    grab_error_handler();
    const Bool ok = glXMakeContextCurrent(dpy, hdc->gl_window, hdc->gl_window, context->context);
    return release_error_handler() == Success && ok ? TRUE : FALSE;
}

// Fails when the context has no GL child. Otherwise the swap is issued without checking for X
// errors.
BOOL SwapBuffers(HDC hdc) {
    if (hdc == nullptr || hdc->gl_window == 0) {
        return FALSE;
    }
    glXSwapBuffers(state().display, hdc->gl_window);
    return TRUE;
}

namespace tk::x11 {

// Does nothing unless the box has a context with a config, no GL child yet, and a window of its
// own. The child covers the box's inside from 0,0. It is recorded in gl_windows against the box
// before the box's children are restacked.
void gl_child_create(PictureBox& box) {
    State& s = state();
    DeviceContext* dc = ToolkitAccess::dc(box);
    if (dc == nullptr || dc->config == nullptr || dc->gl_window != 0 || box.hWnd() == 0) {
        return;
    }
    XVisualInfo* visual = glXGetVisualFromFBConfig(s.display, dc->config);
    if (visual == nullptr) {
        return;
    }
    auto& n = ToolkitAccess::native(box);
    // A visual other than the parent's needs its own colormap and border pixel, or BadMatch.
    dc->colormap = XCreateColormap(s.display, s.root, visual->visual, AllocNone);
    XSetWindowAttributes attributes{};
    attributes.colormap = dc->colormap;
    attributes.border_pixel = 0;
    attributes.background_pixmap = None;
    attributes.event_mask = ExposureMask;
    // The border comes off both sides: a box 100 wide with a 2-pixel border gets a child 96 wide,
    // and never less than 1.
    const int w = std::max(1, n.width - 2 * n.border);
    const int h = std::max(1, n.height - 2 * n.border);
    grab_error_handler();
    const ::Window window =
        XCreateWindow(s.display, box.hWnd(), 0, 0, static_cast<unsigned>(w),
                      static_cast<unsigned>(h), 0, visual->depth, InputOutput, visual->visual,
                      CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &attributes);
    XFree(visual);
    // On failure, the colormap made for the child is freed and the context stays without a GL
    // window.
    if (release_error_handler() != Success || window == 0) {
        XFreeColormap(s.display, dc->colormap);
        dc->colormap = 0;
        return;
    }
    XMapWindow(s.display, window);
    dc->gl_window = window;
    s.gl_windows[window] = &box;
    restack_children(box);
}

// Keeps the child at the same inner size that gl_child_create computes, using the same border
// arithmetic.
void gl_child_resize(PictureBox& box) {
    DeviceContext* dc = ToolkitAccess::dc(box);
    if (dc == nullptr || dc->gl_window == 0) {
        return;
    }
    auto& n = ToolkitAccess::native(box);
    const int w = std::max(1, n.width - 2 * n.border);
    const int h = std::max(1, n.height - 2 * n.border);
    XResizeWindow(state().display, dc->gl_window, static_cast<unsigned>(w),
                  static_cast<unsigned>(h));
}

// First unbinds the context if it is drawing to this child, so no context stays current on a
// destroyed window. Then it drops the gl_windows entry, the window and its colormap, and resets
// both handles to 0 so that gl_child_create can run again.
void gl_child_forget(PictureBox& box) {
    State& s = state();
    DeviceContext* dc = ToolkitAccess::dc(box);
    if (dc == nullptr || dc->gl_window == 0) {
        return;
    }
    if (glXGetCurrentDrawable() == dc->gl_window) {
        glXMakeContextCurrent(s.display, None, None, nullptr);
    }
    s.gl_windows.erase(dc->gl_window);
    XDestroyWindow(s.display, dc->gl_window);  // gone already when a foreign parent died
    if (dc->colormap != 0) {
        XFreeColormap(s.display, dc->colormap);
    }
    dc->gl_window = 0;
    dc->colormap = 0;
}

}  // namespace tk::x11
