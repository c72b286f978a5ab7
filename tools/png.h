// A small PNG writer: 8-bit RGB, zlib "stored" blocks, no dependencies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace png {

// pixels are 0xRRGGBB, top row first, width * height of them; empty on bad sizes.
std::vector<std::uint8_t> encode_rgb(int width, int height,
                                     const std::vector<std::uint32_t>& pixels);
// Writes the file; false when the sizes are wrong or the file cannot be written.
bool write_rgb(const std::string& path, int width, int height,
               const std::vector<std::uint32_t>& pixels);

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);
std::uint32_t adler32(const std::uint8_t* data, std::size_t size);

}  // namespace png
