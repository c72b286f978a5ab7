// The BMP writer: 24 bits per pixel, uncompressed, bottom row first, no colour table.
#include <cstddef>
#include <limits>

#include "platform/picture.h"

namespace tk {
namespace {

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    put16(out, at, value & 0xFFFF);
    put16(out, at + 2, value >> 16);
}

}  // namespace

std::vector<std::uint8_t> encode_bmp(const Image& image) {
    constexpr std::size_t kHeaders = 14 + 40;
    if (image.width <= 0 || image.height <= 0) {
        return {};
    }
    const auto width = static_cast<std::size_t>(image.width);
    const auto height = static_cast<std::size_t>(image.height);
    if (image.rgb.size() != width * height * 3) {
        return {};
    }
    const std::size_t stride = (width * 3 + 3) & ~std::size_t{3};
    const std::size_t pixel_bytes = stride * height;
    // The size fields are 32 bits wide.
    if (pixel_bytes > std::numeric_limits<std::uint32_t>::max() - kHeaders) {
        return {};
    }

    std::vector<std::uint8_t> out(kHeaders + pixel_bytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, static_cast<std::uint32_t>(out.size()));    // bfSize
    put32(out, 10, kHeaders);                                 // bfOffBits
    put32(out, 14, 40);                                       // biSize
    put32(out, 18, static_cast<std::uint32_t>(width));        // biWidth
    put32(out, 22, static_cast<std::uint32_t>(height));       // biHeight: positive, bottom-up
    put16(out, 26, 1);                                        // biPlanes
    put16(out, 28, 24);                                       // biBitCount
    put32(out, 30, 0);                                        // biCompression: BI_RGB
    put32(out, 34, static_cast<std::uint32_t>(pixel_bytes));  // biSizeImage
    put32(out, 38, 3780);                                     // 96 dots per inch
    put32(out, 42, 3780);

    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* src = image.rgb.data() + (height - 1 - y) * width * 3;
        std::uint8_t* dst = out.data() + kHeaders + y * stride;
        for (std::size_t x = 0; x < width; ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    return out;
}

}  // namespace tk
