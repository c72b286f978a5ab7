// The window icon: an ICO file whose first image is a BMP-style 24-bit (or 32-bit) bitmap.
#include <cstddef>

#include "platform/picture.h"

namespace tk {
namespace {

std::uint32_t u16(std::span<const std::uint8_t> d, std::size_t at) {
    return d[at] | (d[at + 1] << 8);
}

std::uint32_t u32(std::span<const std::uint8_t> d, std::size_t at) {
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (std::uint32_t{d[at + 3]} << 24);
}

std::optional<Image> fail(std::string* error, const char* text) {
    if (error != nullptr) {
        *error = text;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Image> decode_ico(std::span<const std::uint8_t> ico, std::string* error) {
    constexpr std::size_t kDirSize = 6, kEntrySize = 16, kInfoSize = 40;
    if (ico.size() < kDirSize + kEntrySize || u16(ico, 0) != 0 || u16(ico, 2) != 1 ||
        u16(ico, 4) == 0) {
        return fail(error, "not an ICO file");
    }
    const std::size_t size = u32(ico, kDirSize + 8);
    const std::size_t offset = u32(ico, kDirSize + 12);
    if (offset > ico.size() || size > ico.size() - offset || size < kInfoSize) {
        return fail(error, "ICO image lies outside the file");
    }
    const auto bmp = ico.subspan(offset, size);
    // An icon stored as PNG starts with its signature instead of an information header.
    if (u32(bmp, 0) < kInfoSize || u32(bmp, 0) > 124) {
        return fail(error, "ICO image is not a bitmap (compressed icons are not read)");
    }
    const auto width = static_cast<std::int32_t>(u32(bmp, 4));
    // The stored height counts the colour rows and the AND mask rows together.
    const auto height2 = static_cast<std::int32_t>(u32(bmp, 8));
    const std::uint32_t bits = u16(bmp, 14);
    const std::uint32_t compression = u32(bmp, 16);
    if (width <= 0 || width > 256 || height2 <= 0 || height2 > 512 || height2 % 2 != 0) {
        return fail(error, "ICO image has an unusable size");
    }
    if ((bits != 24 && bits != 32) || compression != 0) {
        return fail(error, "ICO image is not 24 or 32 bits per pixel");
    }
    const int height = height2 / 2;
    const std::size_t pixel_bytes = bits / 8;
    const std::size_t stride =
        (static_cast<std::size_t>(width) * pixel_bytes + 3) & ~std::size_t{3};
    const std::size_t start = u32(bmp, 0);
    if (start > bmp.size() || stride * height > bmp.size() - start) {
        return fail(error, "ICO image is truncated");
    }
    Image image;
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom row first, pixels as blue, green, red (, alpha).
        const std::uint8_t* src = bmp.data() + start + stride * (height - 1 - y);
        std::uint8_t* dst = image.rgb.data() + static_cast<std::size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x, src += pixel_bytes, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    return image;
}

}  // namespace tk
