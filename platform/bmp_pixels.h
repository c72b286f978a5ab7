// The picture service's way from a held picture into a BMP file: the pixels in a big buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <system_error>

#include "platform/big_buffer.h"

namespace tk {

// Rows top first, three bytes a pixel: blue-green-red when bgr, else red-green-blue.
struct BmpPixels {
    int width = 0;
    int height = 0;
    BigBuffer rows;
    bool bgr = false;
};

// A JPEG decoded straight into the order a BMP stores (jpeg_decode.cpp).
std::optional<BmpPixels> decode_jpeg_bgr(std::span<const std::uint8_t> jpeg);

// Writes the pixels to fd as a BMP file, turning red-green-blue rows around in place
// (bmp_encode.cpp).
std::error_code write_bmp(int fd, BmpPixels& pixels);

}  // namespace tk
