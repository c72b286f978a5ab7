// Xft, opened the first time a font is asked for. The viewer draws no text on its way to its
// first frame, and linking Xft (with fontconfig, FreeType and libpng under it) cost every start a
// few milliseconds and half a megabyte.
#pragma once

#include <X11/Xft/Xft.h>

namespace tk::x11 {

// The Xft functions the toolkit calls.
struct XftFunctions {
    decltype(&::XftFontOpen) FontOpen = nullptr;
    decltype(&::XftDrawCreate) DrawCreate = nullptr;
    decltype(&::XftDrawDestroy) DrawDestroy = nullptr;
    decltype(&::XftDrawSetClipRectangles) DrawSetClipRectangles = nullptr;
    decltype(&::XftDrawRect) DrawRect = nullptr;
    decltype(&::XftDrawStringUtf8) DrawStringUtf8 = nullptr;
    decltype(&::XftColorAllocValue) ColorAllocValue = nullptr;
    decltype(&::XftColorFree) ColorFree = nullptr;
    decltype(&::XftTextExtentsUtf8) TextExtentsUtf8 = nullptr;
    decltype(&::XftCharExists) CharExists = nullptr;
};

// Opens libXft once. False when it cannot be had: then no font opens, and every caller without a
// font draws no text. The first false says why in one line on stderr; the windows that are
// nothing without their words ask text_font instead, which says it with what they would show.
bool xft_loaded();

// The functions, for callers that hold a font: xft_loaded() has given true for it.
const XftFunctions& xft();

}  // namespace tk::x11
