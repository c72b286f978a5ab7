// The BMP writer: 24 bits per pixel, uncompressed, bottom row first, no colour table.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <iterator>
#include <limits>
#include <new>
#include <optional>

#include <sys/uio.h>

#include "platform/bmp_pixels.h"
#include "platform/picture.h"

namespace tk {
namespace {

// Stores the low 16 bits little-endian, low byte first: 0x1234 at `at` becomes 0x34 then 0x12.
void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Little-endian 32 bits as two 16-bit halves, low half first: 54 becomes 36 00 00 00.
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    put16(out, at, value & 0xFFFF);
    put16(out, at + 2, value >> 16);
}

}  // namespace

namespace {

// The 14-byte file header followed by the 40-byte info header; the pixel rows start right after
// them, at byte 54.
constexpr std::size_t kHeaders = 14 + 40;

// The two headers; false when pixels of that size cannot be a BMP.
bool bmp_headers(const BmpPixels& pixels, std::uint8_t (&out)[kHeaders]) {
    if (pixels.width <= 0 || pixels.height <= 0) {
        return false;
    }
    // The rows must fill exactly stride × height bytes, and that count plus the 54 header bytes
    // must still fit in the 32-bit bfSize.
    const std::size_t pixel_bytes = pixels.stride() * static_cast<std::size_t>(pixels.height);
    // The size fields are 32 bits wide.
    if (pixel_bytes != pixels.rows.size() ||
        pixel_bytes > std::numeric_limits<std::uint32_t>::max() - kHeaders) {
        return false;
    }
    // Starts all zero, so the reserved bytes 6 to 9 and the colour counts at 46 to 53 stay 0.
    std::vector<std::uint8_t> h(kHeaders, 0);
    h[0] = 'B';
    h[1] = 'M';
    put32(h, 2, static_cast<std::uint32_t>(kHeaders + pixel_bytes));  // bfSize
    put32(h, 10, kHeaders);                                           // bfOffBits
    put32(h, 14, 40);                                                 // biSize
    put32(h, 18, static_cast<std::uint32_t>(pixels.width));           // biWidth
    put32(h, 22, static_cast<std::uint32_t>(pixels.height));  // biHeight: positive, bottom-up
    put16(h, 26, 1);                                          // biPlanes
    put16(h, 28, 24);                                         // biBitCount
    put32(h, 30, 0);                                          // biCompression: BI_RGB
    put32(h, 34, static_cast<std::uint32_t>(pixel_bytes));    // biSizeImage
    put32(h, 38, 3780);                                       // 96 dots per inch
    put32(h, 42, 3780);
    std::copy(h.begin(), h.end(), out);
    return true;
}

// Writes every part even when writev writes less than asked. Suppose it writes 100 bytes of parts
// of 54 and 1000: the first part is skipped, and the second moves on by 46 bytes to 954 left.
// EINTR is retried. A write of 0 bytes becomes io_error instead of looping forever. The caller's
// iovec array is changed in place.
std::error_code write_fully(int fd, iovec* parts, int count) {
    while (count > 0) {
        const ssize_t written = ::writev(fd, parts, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {errno, std::generic_category()};
        }
        if (written == 0) {
            return std::make_error_code(std::errc::io_error);
        }
        auto left = static_cast<std::size_t>(written);
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<std::uint8_t*>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
    return {};
}

}  // namespace

// The size check rejects an rgb buffer shorter or longer than width × height × 3 before any row is
// read.
std::optional<BmpPixels> bmp_pixels_of(const Image& image, std::error_code* error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3) {
        if (error != nullptr) {
            *error = PictureError::undecodable;
        }
        return std::nullopt;
    }
    BmpPixels pixels{image.width, image.height, {}};
    const std::size_t row = static_cast<std::size_t>(image.width) * 3;
    const auto height = static_cast<std::size_t>(image.height);
    // BigBuffer reports a failed mapping with std::bad_alloc; it is turned into no_memory here, so
    // the caller can tell it from undecodable input.
    try {
        pixels.rows = BigBuffer(pixels.stride() * height);
    } catch (const std::bad_alloc&) {
        if (error != nullptr) {
            *error = PictureError::no_memory;
        }
        return std::nullopt;
    }
    // File row y comes from image row height-1-y because the file stores the bottom row first.
    // Each pixel's red and blue swap places because BMP stores blue, green, red. Bytes between row
    // and stride keep the zeros of the fresh buffer.
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* from = image.rgb.data() + (height - 1 - y) * row;
        std::uint8_t* to = pixels.rows.get() + y * pixels.stride();
        for (std::size_t x = 0; x < row; x += 3) {
            to[x] = from[x + 2];
            to[x + 1] = from[x + 1];
            to[x + 2] = from[x];
        }
    }
    return pixels;
}

// An empty vector stands for any failure. It carries no error code.
std::vector<std::uint8_t> encode_bmp(const Image& image) {
    const std::optional<BmpPixels> pixels = bmp_pixels_of(image);
    std::uint8_t headers[kHeaders];
    if (!pixels || !bmp_headers(*pixels, headers)) {
        return {};
    }
    std::vector<std::uint8_t> out(std::begin(headers), std::end(headers));
    out.insert(out.end(), pixels->rows.get(), pixels->rows.get() + pixels->rows.size());
    return out;
}

// One writev sends the local headers and the pixel rows together, without copying them into one
// buffer. Sizes that cannot be a BMP give invalid_argument.
std::error_code write_bmp(int fd, const BmpPixels& pixels) {
    std::uint8_t headers[kHeaders];
    if (!bmp_headers(pixels, headers)) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    iovec parts[] = {{headers, kHeaders}, {pixels.rows.get(), pixels.rows.size()}};
    return write_fully(fd, parts, 2);
}

}  // namespace tk
