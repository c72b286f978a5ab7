/*
 * Builds a PNG file in memory from 0xRRGGBB pixels and can write it to disk. encode_rgb turns each
 * row into a filter byte plus RGB triples and wraps them in zlib_stored. It then frames the
 * signature, IHDR, IDAT and IEND through chunk, which length-prefixes each chunk and appends its
 * CRC. put32 gives every multi-byte field big-endian order, and crc32 and adler32 supply the two
 * checksums the format needs.
 */
#include "tools/png.h"

#include <array>
#include <cstdio>

namespace png {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& out, std::uint32_t v) {
    // Most significant byte first: 13 becomes 00 00 00 0D.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void chunk(Bytes& out, const char type[4], const Bytes& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, hence the offset taken after the
    // length is written.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(out.data() + start, out.size() - start));
}

// A zlib stream of uncompressed ("stored") deflate blocks: pictures stay small enough.
Bytes zlib_stored(const Bytes& raw) {
    // Deflate with a 32K window, plus a check value that makes the two bytes a multiple of 31
    // (0x7801 = 30721 = 31 × 991).
    Bytes out = {0x78, 0x01};
    std::size_t at = 0;
    // The do-while makes empty input still emit one final, empty block.
    do {
        // A stored block holds at most 65535 bytes, so 70000 bytes become 65535 then 4465, and
        // only the second is flagged last.
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        const bool last = at + n == raw.size();
        out.push_back(last ? 1 : 0);
        // The length goes little-endian, followed by its one's complement, as deflate stored
        // blocks require.
        out.push_back(static_cast<std::uint8_t>(n & 0xFF));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.push_back(static_cast<std::uint8_t>(~n & 0xFF));
        out.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xFF));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                   raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    put32(out, adler32(raw.data(), raw.size()));
    return out;
}

}  // namespace

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
    // Built once on the first call from the reflected polynomial 0xEDB88320, then reused.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The inversions on entry and exit let a previous result be passed as crc to continue over
    // more data.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::uint32_t adler32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t a = 1, b = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Reducing by 65521 at every byte keeps both sums below 2^16, so nothing overflows 32
        // bits.
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

std::vector<std::uint8_t> encode_rgb(int width, int height,
                                     const std::vector<std::uint32_t>& pixels) {
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return {};
    Bytes raw;
    // Each row is one filter byte plus three bytes per pixel: width 2 gives 7 bytes a row.
    raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            raw.push_back(static_cast<std::uint8_t>(p >> 16));
            raw.push_back(static_cast<std::uint8_t>(p >> 8));
            raw.push_back(static_cast<std::uint8_t>(p));
        }
    }
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", zlib_stored(raw));
    chunk(out, "IEND", {});
    return out;
}

bool write_rgb(const std::string& path, int width, int height,
               const std::vector<std::uint32_t>& pixels) {
    const Bytes data = encode_rgb(width, height, pixels);
    if (data.empty())
        return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose is checked too, since buffered bytes can still fail to reach the file there.
    return std::fclose(f) == 0 && written;
}

}  // namespace png
