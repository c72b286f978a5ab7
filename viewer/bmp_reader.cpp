// The texture step's BMP reader.
#include "viewer/bmp_reader.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "viewer/resume_next.h"

namespace bmp {

namespace {

// Pulls header fields off a ByteSource in the order they are asked for. It counts every byte that
// arrives, even those of a field cut short, so that read can compare the count with the 54 header
// bytes.
class FieldReader {
  public:
    explicit FieldReader(const ByteSource& source) : source_(source) {}

    // Assembles the field little-endian: bytes 0x42 0x4D give 0x4D42 for a 16-bit field. If fewer
    // than sizeof(Int) bytes arrive, the field keeps its earlier value.
    template <class Int>
    void get(Int& field) {
        std::uint8_t bytes[sizeof(Int)] = {};
        const std::size_t got = fill(bytes, sizeof bytes);
        std::uint64_t value = 0;
        for (std::size_t k = 0; k < sizeof bytes; ++k) {
            value |= static_cast<std::uint64_t>(bytes[k]) << (8 * k);
        }
        if (got == sizeof bytes) {
            field = static_cast<Int>(value);
        }
    }

    // Reads until size bytes arrived or the source ends.
    std::size_t fill(void* buffer, std::size_t size) {
        auto* at = static_cast<std::uint8_t*>(buffer);
        std::size_t total = 0;
        while (total < size) {
            // A source may hand over fewer bytes than asked, so the loop asks again for the rest.
            // A zero return counts as the end of the data.
            const std::size_t got = source_(at + total, size - total);
            if (got == 0) {
                break;
            }
            total += got;
        }
        bytes_ += total;
        return total;
    }

    std::size_t bytes() const { return bytes_; }

  private:
    const ByteSource& source_;
    std::size_t bytes_ = 0;
};

// A product of 32-bit integers; leaving the range is an overflow.
std::int32_t times(std::int32_t a, std::int32_t b) {
    // The product is formed in 64 bits so the range check sees it whole. For example, 70000 x
    // 70000 = 4.9e9 throws rather than wrapping.
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    if (product < std::numeric_limits<std::int32_t>::min() ||
        product > std::numeric_limits<std::int32_t>::max()) {
        throw std::overflow_error("pixel count overflows 32 bits");
    }
    return static_cast<std::int32_t>(product);
}

}  // namespace

Contents read(const ByteSource& source) {
    Contents c;
    FieldReader in(source);

    resume_next([&] {
        in.get(c.file.bfType);
        in.get(c.file.bfSize);
        in.get(c.file.bfReserved1);
        in.get(c.file.bfReserved2);
        in.get(c.file.bfOffBits);
    });
    resume_next([&] {
        in.get(c.info.biSize);
        in.get(c.info.biWidth);
        in.get(c.info.biHeight);
        in.get(c.info.biPlanes);
        in.get(c.info.biBitCount);
        in.get(c.info.biCompression);
        in.get(c.info.biSizeImage);
        in.get(c.info.biXPelsPerMeter);
        in.get(c.info.biYPelsPerMeter);
        in.get(c.info.biClrUsed);
        in.get(c.info.biClrImportant);
    });
    // Only exactly 14 + 40 bytes count; a file that ends inside either header leaves this false.
    c.headers_complete = in.bytes() == 14 + 40;

    resume_next([&] {
        if (c.info.biBitCount < 24) {
            // biClrUsed + 1 RGBQUADs that nothing uses; a negative count is an error.
            if (c.info.biClrUsed < 0) {
                throw std::out_of_range("colour table with a negative size");
            }
            // A file with biClrUsed 0 still skips one 4-byte entry. With 255 it skips 1024 bytes,
            // in chunks of at most 4096.
            std::int64_t left = (static_cast<std::int64_t>(c.info.biClrUsed) + 1) * 4;
            std::uint8_t chunk[4096];
            while (left > 0) {
                const auto want = static_cast<std::size_t>(
                    left < static_cast<std::int64_t>(sizeof chunk) ? left : sizeof chunk);
                const std::size_t got = in.fill(chunk, want);
                left -= static_cast<std::int64_t>(got);
                // A short fill means the source has ended, so there is nothing left to skip.
                if (got < want) {
                    break;
                }
            }
        }
    });

    resume_next([&] {
        // Rounds to the nearest whole byte, ties to even. So 24 bits give 3 and 32 give 4, while 4
        // bits (0.5) and 1 bit (0.125) both give 0 and leave no room for pixels.
        c.bytes_per_pixel = static_cast<std::int16_t>(std::nearbyint(c.info.biBitCount / 8.0));
    });

    resume_next([&] {
        // For example, 256 x 256 x 3 = 196608, so the buffer is 196609 bytes. A negative height
        // makes the product negative and throws, which leaves pixels null.
        const std::int32_t last_index =
            times(times(c.info.biWidth, c.info.biHeight), c.bytes_per_pixel);
        if (last_index < 0) {
            throw std::out_of_range("pixel buffer with a negative size");
        }
        const std::size_t size = static_cast<std::size_t>(last_index) + 1;
        c.pixels = PixelBuffer(size);
        c.pixel_buffer_size = size;
    });

    // Taken before the pixel read, so it counts the headers and the colour table that arrived,
    // whatever the pixel step does.
    c.bytes_before_pixels = in.bytes();
    resume_next([&] {
        if (c.pixels) {
            // Fills the whole buffer, including its extra byte, or as much as the source still
            // holds.
            c.pixel_bytes_read = in.fill(c.pixels.get(), c.pixel_buffer_size);
        }
    });
    return c;
}

// The header sizes and 24 bits match a file with no colour table, which is why bytes_before_pixels
// is 54.
Contents from_pixels(tk::BmpPixels pixels) {
    Contents c;
    c.info.biSize = 40;
    c.info.biWidth = pixels.width;
    c.info.biHeight = pixels.height;
    c.info.biPlanes = 1;
    c.info.biBitCount = 24;
    c.headers_complete = true;
    c.bytes_before_pixels = 14 + 40;
    c.bytes_per_pixel = 3;
    c.pixel_buffer_size = pixels.rows.size();
    c.pixel_bytes_read = pixels.rows.size();
    c.pixels = std::move(pixels.rows);
    return c;
}

std::int64_t upload_bytes(std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0) {
        return -1;
    }
    if (width == 0 || height == 0) {
        return 0;
    }
    // Any width times three, rounded up to a word, fits; the rows before the last may not.
    const std::int64_t row = static_cast<std::int64_t>(width) * 3;
    // Rows are padded to 4 bytes: width 5 gives row 15 and stride 16, so height 3 needs 2 x 16 +
    // 15 = 47 bytes.
    const std::int64_t stride = (row + 3) / 4 * 4;
    std::int64_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<std::int64_t>(height) - 1, stride, &bytes) ||
        __builtin_add_overflow(bytes, row, &bytes)) {
        return -1;
    }
    return bytes;
}

bool upload_fits(const Contents& contents) {
    const std::int64_t need = upload_bytes(contents.info.biWidth, contents.info.biHeight);
    // For example, a 5 x 3 file gets a buffer of 5 x 3 x 3 + 1 = 46 bytes, which is short of 47
    // and fails. A 4 x 3 file needs 36 of its 37 and fits.
    return contents.headers_complete && contents.pixels && need >= 0 &&
           static_cast<std::uint64_t>(need) <= contents.pixel_buffer_size;
}

bool upload_complete(const Contents& contents) {
    // Only reached once upload_fits holds, so upload_bytes is non-negative here and the unsigned
    // cast keeps its value.
    return upload_fits(contents) &&
           static_cast<std::uint64_t>(upload_bytes(
               contents.info.biWidth, contents.info.biHeight)) <= contents.pixel_bytes_read;
}

}  // namespace bmp
