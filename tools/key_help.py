#!/usr/bin/env python3
"""Prints the drawing (ImageMagick MVG) of the 650 x 286 key-help picture.

The settings window shows only the top 239 rows and the left 647 columns, so everything a user
must see there sits above row 239, and the English mouse line and both version lines sit below it.
"""

import sys

WIDTH, HEIGHT = 650, 286
SANS = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
SANS_BOLD = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"
ARROWS = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

GREY_CAP = ("#e4e4e4", "#c9c9c9")
TINTS = {
    "green": ("#bfe6b8", "#8fcc85"),
    "red": ("#f4bcbc", "#e08a8a"),
    "blue": ("#c3d4f4", "#8fb0e6"),
    "yellow": ("#f8eca0", "#e8d260"),
}

# (key name, Turkish word, English word, tint); None leaves a gap in the grid.
GROUPS = [
    (
        "Diğer Tuşlar",
        "Other Keys",
        [
            [("F9", "Geri", "Back", None), ("F1", "Yardım", "Help", None)],
            [("F2", "En geniş açı", "Widest angle", None), ("F10", "Çıkış", "Exit", None)],
        ],
    ),
    (
        "Yön Tuşları",
        "Side Keys",
        [
            [None, ("↑", "Yukarı", "Up", None), None],
            [("←", "Sola", "Left", None), ("↓", "Aşağı", "Down", None), ("→", "Sağa", "Right", None)],
        ],
    ),
    (
        "Renk Tuşları",
        "Colour Keys",
        [
            [("F3", "Orijinal", "Original", None), ("F4", "Renk", "Colour", "green"),
             ("F5", "Renk", "Colour", "red")],
            [("F6", "Renk", "Colour", "blue"), ("F7", "Renk", "Colour", "yellow"),
             ("F8", "Az ışık", "Little light", None)],
        ],
    ),
    (
        "Yakınlaştırma Tuşları",
        "Zoom Keys",
        [
            [("Home", "Daralt", "Tighter", None), ("Page Up", "Yakınlaş", "Zoom in", None)],
            [("End", "Genişlet", "Wider", None), ("Page Down", "Uzaklaş", "Zoom out", None)],
        ],
    ),
]

CAP_W, CAP_H, CAP_GAP = 52, 55, 4
FRAME_PAD, GROUP_GAP = 5, 9
FRAME_TOP = 34

out = []


def quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def text(x, y, s, font, size, colour, anchor="middle"):
    out.append(f"push graphic-context font {quote(font)} font-size {size} fill {quote(colour)} "
               f"stroke none text-anchor {anchor} text {x:.1f},{y:.1f} {quote(s)} pop graphic-context")


def rect(x0, y0, x1, y1, radius, fill, stroke, width=1.0):
    out.append(f"push graphic-context fill {quote(fill)} stroke {quote(stroke)} stroke-width {width} "
               f"roundrectangle {x0:.1f},{y0:.1f} {x1:.1f},{y1:.1f} {radius},{radius} pop graphic-context")


def cap(x, y, key):
    name, turkish, english, tint = key
    top, bottom = TINTS[tint] if tint else GREY_CAP
    # A key cap: a darker body with a lighter face, as seen from slightly above.
    rect(x, y, x + CAP_W, y + CAP_H, 5, bottom, "#7d7d7d")
    rect(x + 3, y + 2, x + CAP_W - 3, y + CAP_H - 5, 4, top, "none")
    cx = x + CAP_W / 2
    if name in "↑←↓→":
        text(cx, y + 19, name, ARROWS, 15, "#111111")
    else:
        size = 11.5 if len(name) <= 4 else 9
        text(cx, y + 17, name, SANS_BOLD, size, "#111111")
    word = 9.5 if max(len(turkish), len(english)) <= 8 else 8.5
    text(cx, y + 32, turkish, SANS, word, "#1d1d1d")
    text(cx, y + 44, english, SANS, word, "#4a5a78")


def main():
    out.append(f"viewbox 0 0 {WIDTH} {HEIGHT}")
    out.append("text-antialias 1")
    text(WIDTH / 2 - 1.5, 21, "Orvanta Panorama - Kullanım Tuşları", SANS_BOLD, 16, "#1c3f77")

    widths = [len(rows[0]) * CAP_W + (len(rows[0]) - 1) * CAP_GAP + 2 * FRAME_PAD
              for _, _, rows in GROUPS]
    total = sum(widths) + GROUP_GAP * (len(GROUPS) - 1)
    usable = WIDTH - 3  # the right-most columns stay white
    x = (usable - total) / 2
    frame_h = 2 * CAP_H + CAP_GAP + 2 * FRAME_PAD
    for (turkish, english, rows), w in zip(GROUPS, widths):
        rect(x, FRAME_TOP, x + w, FRAME_TOP + frame_h, 7, "#f6f8fb", "#6f86a8", 1.2)
        for r, row in enumerate(rows):
            for c, key in enumerate(row):
                if key:
                    cap(x + FRAME_PAD + c * (CAP_W + CAP_GAP),
                        FRAME_TOP + FRAME_PAD + r * (CAP_H + CAP_GAP), key)
        names_y = FRAME_TOP + frame_h + 15
        text(x + w / 2, names_y, turkish, SANS_BOLD, 11, "#1c3f77")
        text(x + w / 2, names_y + 13, english, SANS, 10.5, "#4a5a78")
        x += w + GROUP_GAP

    mid = usable / 2
    text(mid, 222, "Fare ile görüntüyü döndürün, tekerlek ile yakınlaşın ve uzaklaşın.",
         SANS, 12, "#222222")
    # Below this point the settings window shows nothing.
    text(mid, 253, "Turn the view with the mouse; zoom in and out with the wheel.", SANS, 12, "#222222")
    text(mid, 268, "Orvanta OpenGL Panorama Uygulaması - Düşük ve Orta Kalite - Sürüm 1.0.0.3",
         SANS, 10, "#8a8a8a")
    text(mid, 281, "Orvanta OpenGL Panorama Application - Low and Medium Quality - Version 1.0.0.3",
         SANS, 10, "#8a8a8a")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
