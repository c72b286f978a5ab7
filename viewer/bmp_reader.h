// Reading back the BMP file of the texture step: headers, colour table and pixel bytes, in
// sequence from the first byte, the way the texture step takes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/big_buffer.h"
#include "platform/picture.h"

namespace bmp {

// Every field is read as a signed little-endian integer of its width.
struct FileHeader {
    std::int16_t bfType = 0;
    std::int32_t bfSize = 0;
    std::int16_t bfReserved1 = 0;
    std::int16_t bfReserved2 = 0;
    std::int32_t bfOffBits = 0;  // never used: pixels are read from where the headers end
};

struct InfoHeader {
    std::int32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::int16_t biPlanes = 0;
    std::int16_t biBitCount = 0;
    std::int32_t biCompression = 0;
    std::int32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::int32_t biClrUsed = 0;
    std::int32_t biClrImportant = 0;
};

// Zero-filled bytes in a mapping of their own, given back to the system when freed.
using PixelBuffer = tk::BigBuffer;

struct Contents {
    FileHeader file;
    InfoHeader info;
    bool headers_complete = false;  // all 54 header bytes arrived
    std::int16_t bytes_per_pixel = 0;
    // Zero-filled, width x height x bytes per pixel + 1 bytes; null when it could not be made.
    PixelBuffer pixels;
    std::size_t pixel_buffer_size = 0;
    std::size_t bytes_before_pixels = 0;  // headers and colour table, as far as they arrived
    std::size_t pixel_bytes_read = 0;
};

// Reads up to size bytes into buffer, returning how many arrived (fewer at the end).
using ByteSource = std::function<std::size_t(void* buffer, std::size_t size)>;

Contents read(const ByteSource& source);

// What the file would have given back for these pixels: the headers' sizes, 24 bits a pixel, and
// the rows as they are.
Contents from_pixels(tk::BmpPixels pixels);

// Bytes that glTexImage2D takes for a width x height picture of three bytes a pixel with the
// default unpack alignment of 4; -1 for a negative size or a count beyond 64 bits.
std::int64_t upload_bytes(std::int32_t width, std::int32_t height);

// Whether the pixel buffer holds everything the upload would take from it.
bool upload_fits(const Contents& contents);

// Whether, besides, the file gave all of those bytes: after a file that ends early or a read
// that fails, the rest of the buffer is zero, a black texture.
bool upload_complete(const Contents& contents);

}  // namespace bmp
