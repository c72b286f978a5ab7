// Xft through dlopen, and what the toolkit does without it.

// The toolkit first: X's headers define None, which the toolkit's enums use as a name.
#include "platform/toolkit.h"

#include "platform/x11_internal.h"
#include "platform/xft.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

namespace tk::x11 {

namespace {

struct Library {
    bool loaded = false;
    std::string failure;  // why not, in the loader's words
    XftFunctions functions;
};

const Library& library() {
    static const Library library = [] {
        Library l;
        // Its soname: the ABI the headers here describe. The handle stays open for the run.
        void* handle = ::dlopen("libXft.so.2", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            l.failure = ::dlerror();
            return l;
        }
        std::string missing;
        auto find = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                ::dlsym(handle, name));
            if (function == nullptr) {
                missing += missing.empty() ? " " : ", ";
                missing += name;
            }
        };
        XftFunctions& f = l.functions;
        find(f.FontOpen, "XftFontOpen");
        find(f.DrawCreate, "XftDrawCreate");
        find(f.DrawDestroy, "XftDrawDestroy");
        find(f.DrawSetClipRectangles, "XftDrawSetClipRectangles");
        find(f.DrawRect, "XftDrawRect");
        find(f.DrawStringUtf8, "XftDrawStringUtf8");
        find(f.ColorAllocValue, "XftColorAllocValue");
        find(f.ColorFree, "XftColorFree");
        find(f.TextExtentsUtf8, "XftTextExtentsUtf8");
        find(f.CharExists, "XftCharExists");
        if (!missing.empty()) {
            l.failure = "libXft.so.2 lacks" + missing;
            return l;
        }
        l.loaded = true;
        return l;
    }();
    return library;
}

// One line, also for a box whose text has several, then the end.
[[noreturn]] void no_text(std::string_view reason, std::string_view what) {
    std::string line = "orvanta: no text can be drawn (";
    line += reason;
    line += "): ";
    line += what;
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::replace(line.begin(), line.end(), '\r', ' ');
    line += '\n';
    std::fputs(line.c_str(), stderr);
    End(1);
}

}  // namespace

bool xft_loaded() {
    const Library& l = library();
    // Said once, by the first window that goes on without its words.
    static bool said = false;
    if (!l.loaded && !said) {
        std::fprintf(stderr, "orvanta: no text can be drawn: %s\n", l.failure.c_str());
        said = true;
    }
    return l.loaded;
}

const XftFunctions& xft() {
    return library().functions;
}

XftFont* text_font(std::string_view what, const std::string& family, double points, bool bold,
                   bool italic) {
    const Library& l = library();
    if (!l.loaded) {
        no_text(l.failure, what);
    }
    // fontconfig finds some face for any name while it has one at all; none is a system
    // without fonts (or one whose only faces cannot be read).
    XftFont* font = open_font(family, points, bold, italic);
    if (font == nullptr) {
        no_text("no font can be opened", what);
    }
    return font;
}

}  // namespace tk::x11

namespace tk {

void require_text(std::string_view what, const Label& label) {
    x11::text_font(what, label.font_name, label.font_size, label.bold, label.italic);
}

}  // namespace tk
