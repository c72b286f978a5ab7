/*
 * Hands out each picture linked into the binary as a read-only byte span, with no copying or
 * allocation. For each picture, a start symbol and an end symbol from assembly bracket its bytes,
 * and the private helper turns that pair into a span whose length is the difference between them.
 */
#include "assets/assets.h"

#include <cstddef>

// Start and end of each picture, laid down by pictures.S.
extern "C" {
// Declares both symbols for each name with C linkage, so the names match the assembly labels
// unmangled.
#define ORVANTA_CARRIED(name)                           \
    extern const std::uint8_t orvanta_##name##_start[]; \
    extern const std::uint8_t orvanta_##name##_end[];
ORVANTA_CARRIED(panorama_2048)
ORVANTA_CARRIED(panorama_1024)
ORVANTA_CARRIED(banner_medium)
ORVANTA_CARRIED(banner_low)
ORVANTA_CARRIED(key_help)
ORVANTA_CARRIED(icon)
#undef ORVANTA_CARRIED
}

namespace assets {

namespace {

// Length is end minus start: a start at offset 0 and an end at offset 4096 give a 4096-byte span;
// end must not lie before start.
std::span<const std::uint8_t> between(const std::uint8_t* start, const std::uint8_t* end) {
    return {start, static_cast<std::size_t>(end - start)};
}

}  // namespace

std::span<const std::uint8_t> panorama_2048() {
    return between(orvanta_panorama_2048_start, orvanta_panorama_2048_end);
}
std::span<const std::uint8_t> panorama_1024() {
    return between(orvanta_panorama_1024_start, orvanta_panorama_1024_end);
}
std::span<const std::uint8_t> banner_medium() {
    return between(orvanta_banner_medium_start, orvanta_banner_medium_end);
}
std::span<const std::uint8_t> banner_low() {
    return between(orvanta_banner_low_start, orvanta_banner_low_end);
}
std::span<const std::uint8_t> key_help() {
    return between(orvanta_key_help_start, orvanta_key_help_end);
}
std::span<const std::uint8_t> icon() {
    return between(orvanta_icon_start, orvanta_icon_end);
}

}  // namespace assets
