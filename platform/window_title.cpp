// The title of a top-level window, as window managers and FindWindowA read it.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <optional>

#include "platform/x11_internal.h"

namespace tk::x11 {

namespace {

// The text in ISO 8859-1 when every character is one of its own, as WM_NAME's STRING type holds
// it; nothing for other or malformed text.
std::optional<std::string> latin1_of(const std::string& utf8) {
    std::string latin1;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte != 0 && byte < 0x80) {
            latin1 += static_cast<char>(byte);
            continue;
        }
        // U+0080 to U+00FF take two bytes, C2 or C3 and a continuation byte.
        if ((byte != 0xC2 && byte != 0xC3) || i + 1 == utf8.size()) {
            return std::nullopt;
        }
        const auto next = static_cast<unsigned char>(utf8[++i]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        latin1 += static_cast<char>(((byte & 0x03) << 6) | (next & 0x3F));
    }
    return latin1;
}

}  // namespace

void set_window_title(Display* dpy, ::Window window, const std::string& title) {
    // Latin-1 text needs none of Xlib's locale machinery, which the conversion below loads from
    // files on first use: a millisecond or more of every start. Xlib also makes such text STRING.
    if (const std::optional<std::string> latin1 = latin1_of(title)) {
        XChangeProperty(dpy, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1->data()),
                        static_cast<int>(latin1->size()));
    } else {
        XTextProperty name{};
        char* text = const_cast<char*>(title.c_str());
        if (Xutf8TextListToTextProperty(dpy, &text, 1, XStdICCTextStyle, &name) == Success) {
            XSetWMName(dpy, window, &name);
            XFree(name.value);
        }
    }
    XChangeProperty(dpy, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
}

}  // namespace tk::x11
