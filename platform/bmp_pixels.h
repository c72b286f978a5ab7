// The picture service's way from a held picture into a BMP file: the pixels already in the
// file's own layout (BmpPixels), so the file takes them in one write.
#pragma once

#include <optional>
#include <span>
#include <system_error>

#include "platform/picture.h"

namespace tk {

// A JPEG decoded straight into the BMP layout (jpeg_decode.cpp). *error, when given, tells
// undecodable data from no memory for the pixels.
std::optional<BmpPixels> decode_jpeg_bmp(std::span<const std::uint8_t> jpeg,
                                         std::error_code* error = nullptr);

// Red-green-blue pixels, top row first, copied into the BMP layout; nothing for a size that does
// not match the bytes or when no memory can be had, which *error tells apart (bmp_encode.cpp).
std::optional<BmpPixels> bmp_pixels_of(const Image& image, std::error_code* error = nullptr);

// Writes the pixels to fd as a BMP file (bmp_encode.cpp).
std::error_code write_bmp(int fd, const BmpPixels& pixels);

}  // namespace tk
