// The BMP writer: 24 bits per pixel, uncompressed, bottom row first, no colour table.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <limits>
#include <utility>

#include <sys/uio.h>

#include "platform/bmp_pixels.h"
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

namespace {

constexpr std::size_t kHeaders = 14 + 40;

// The two headers, and the length of a padded row; false when width x height pixels of three
// bytes, given in that many bytes, cannot be a BMP.
bool bmp_headers(int image_width, int image_height, std::size_t bytes,
                 std::uint8_t (&out)[kHeaders], std::size_t& stride) {
    if (image_width <= 0 || image_height <= 0) {
        return false;
    }
    const auto width = static_cast<std::size_t>(image_width);
    const auto height = static_cast<std::size_t>(image_height);
    if (bytes != width * height * 3) {
        return false;
    }
    stride = (width * 3 + 3) & ~std::size_t{3};
    const std::size_t pixel_bytes = stride * height;
    // The size fields are 32 bits wide.
    if (pixel_bytes > std::numeric_limits<std::uint32_t>::max() - kHeaders) {
        return false;
    }
    std::vector<std::uint8_t> h(kHeaders, 0);
    h[0] = 'B';
    h[1] = 'M';
    put32(h, 2, static_cast<std::uint32_t>(kHeaders + pixel_bytes));  // bfSize
    put32(h, 10, kHeaders);                                           // bfOffBits
    put32(h, 14, 40);                                                 // biSize
    put32(h, 18, static_cast<std::uint32_t>(width));                  // biWidth
    put32(h, 22, static_cast<std::uint32_t>(height));       // biHeight: positive, bottom-up
    put16(h, 26, 1);                                        // biPlanes
    put16(h, 28, 24);                                       // biBitCount
    put32(h, 30, 0);                                        // biCompression: BI_RGB
    put32(h, 34, static_cast<std::uint32_t>(pixel_bytes));  // biSizeImage
    put32(h, 38, 3780);                                     // 96 dots per inch
    put32(h, 42, 3780);
    std::copy(h.begin(), h.end(), out);
    return true;
}

void rgb_to_bgr(std::uint8_t* row, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x, row += 3) {
        std::swap(row[0], row[2]);
    }
}

std::error_code write_fully(int fd, iovec* parts, int count) {
    while (count > 0) {
        const ssize_t written = ::writev(fd, parts, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {errno, std::generic_category()};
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

std::vector<std::uint8_t> encode_bmp(const Image& image) {
    std::uint8_t headers[kHeaders];
    std::size_t stride = 0;
    if (!bmp_headers(image.width, image.height, image.rgb.size(), headers, stride)) {
        return {};
    }
    const auto width = static_cast<std::size_t>(image.width);
    const auto height = static_cast<std::size_t>(image.height);
    std::vector<std::uint8_t> out(kHeaders + stride * height, 0);
    std::copy(std::begin(headers), std::end(headers), out.begin());
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* dst = out.data() + kHeaders + y * stride;
        std::copy_n(image.rgb.data() + (height - 1 - y) * width * 3, width * 3, dst);
        rgb_to_bgr(dst, width);
    }
    return out;
}

// Red-green-blue pixels are turned around in place: the panorama is 12 MB, and a second copy of
// it costs more than the whole write.
std::error_code write_bmp(int fd, BmpPixels& image) {
    std::uint8_t headers[kHeaders];
    std::size_t stride = 0;
    if (!bmp_headers(image.width, image.height, image.rows.size(), headers, stride)) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    const auto width = static_cast<std::size_t>(image.width);
    const auto height = static_cast<std::size_t>(image.height);
    static std::uint8_t padding[3] = {0, 0, 0};
    const std::size_t pad = stride - width * 3;

    iovec first{headers, kHeaders};
    if (std::error_code e = write_fully(fd, &first, 1)) {
        return e;
    }
    constexpr std::size_t kRowsAtOnce = 256;  // two iovecs a row stay below IOV_MAX
    std::vector<iovec> parts;
    parts.reserve(2 * kRowsAtOnce);
    for (std::size_t y = 0; y < height;) {
        parts.clear();
        for (std::size_t n = 0; n < kRowsAtOnce && y < height; ++n, ++y) {
            std::uint8_t* row = image.rows.get() + (height - 1 - y) * width * 3;
            if (!image.bgr) {
                rgb_to_bgr(row, width);
            }
            parts.push_back({row, width * 3});
            if (pad != 0) {
                parts.push_back({padding, pad});
            }
        }
        if (std::error_code e = write_fully(fd, parts.data(), static_cast<int>(parts.size()))) {
            return e;
        }
    }
    return {};
}

}  // namespace tk
