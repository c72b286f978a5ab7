// Xft through dlopen, and what the toolkit does without it.

// The toolkit first: X's headers define None, which the toolkit's enums use as a name.
#include "platform/toolkit.h"

#include "platform/xft.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <type_traits>

namespace tk::x11 {

namespace {

struct Library {
    bool loaded = false;
    XftFunctions functions;
};

const Library& library() {
    static const Library library = [] {
        Library l;
        // Its soname: the ABI the headers here describe. The handle stays open for the run.
        void* handle = ::dlopen("libXft.so.2", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            std::fprintf(stderr, "orvanta: no text can be drawn: %s\n", ::dlerror());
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
            std::fprintf(stderr, "orvanta: no text can be drawn: libXft.so.2 lacks%s\n",
                         missing.c_str());
            return l;
        }
        l.loaded = true;
        return l;
    }();
    return library;
}

}  // namespace

bool xft_loaded() {
    return library().loaded;
}

const XftFunctions& xft() {
    return library().functions;
}

}  // namespace tk::x11

namespace tk {

void require_text() {
    if (!x11::xft_loaded()) {
        End(1);
    }
}

}  // namespace tk
