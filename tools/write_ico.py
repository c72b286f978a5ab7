#!/usr/bin/env python3
"""write_ico.py IN.png OUT.ico: one-image icon file, 24-bit colour with a transparency mask.

ImageMagick does not promise a 24-bit single-image icon, so the file is laid out here: ICONDIR,
one ICONDIRENTRY, a BITMAPINFOHEADER with the height doubled, the colour rows bottom-up, then the
1-bit AND mask (1 = transparent), every row padded to 4 bytes.
"""

import struct
import sys
import zlib


def read_png_rgba(path):
    """Decodes an 8-bit, non-interlaced RGB or RGBA PNG into rows of (r, g, b, a)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    at, packed = 8, []
    while at < len(data):
        size, name = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + size]
        at += size + 12
        if name == b"IHDR":
            width, height, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif name == b"IDAT":
            packed.append(body)
        elif name == b"IEND":
            break
    if depth != 8 or kind not in (2, 6) or interlace:
        sys.exit(f"{path}: need an 8-bit non-interlaced RGB or RGBA PNG")
    step = 4 if kind == 6 else 3
    stride = width * step
    raw = zlib.decompress(b"".join(packed))
    rows, prior = [], bytearray(stride)
    for y in range(height):
        kind_of_filter = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - step] if i >= step else 0
            b = prior[i]
            c = prior[i - step] if i >= step else 0
            if kind_of_filter == 1:
                row[i] = (row[i] + a) & 255
            elif kind_of_filter == 2:
                row[i] = (row[i] + b) & 255
            elif kind_of_filter == 3:
                row[i] = (row[i] + ((a + b) >> 1)) & 255
            elif kind_of_filter == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(row[x * step:x * step + 3]) + ((row[x * step + 3],) if step == 4 else (255,))
                     for x in range(width)])
        prior = row
    return width, height, rows


def ico(width, height, rows):
    xor_stride = (width * 3 + 3) & ~3
    and_stride = ((width + 31) // 32) * 4
    xor, mask = bytearray(), bytearray()
    for row in reversed(rows):  # bitmaps run bottom-up
        line = bytearray()
        bits = bytearray(and_stride)
        for x, (r, g, b, a) in enumerate(row):
            opaque = a >= 128
            line += bytes((b, g, r)) if opaque else b"\0\0\0"
            if not opaque:
                bits[x // 8] |= 0x80 >> (x % 8)
        xor += line.ljust(xor_stride, b"\0")
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 24, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 24, len(image), 6 + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: write_ico.py IN.png OUT.ico")
    width, height, rows = read_png_rgba(sys.argv[1])
    with open(sys.argv[2], "wb") as f:
        f.write(ico(width, height, rows))


if __name__ == "__main__":
    main()
