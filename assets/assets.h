// The carried pictures, linked into the binary at build time.
#pragma once

#include <cstdint>
#include <span>

namespace assets {

std::span<const std::uint8_t> panorama_2048();  // Foto_Buyuk, baseline JPEG
std::span<const std::uint8_t> panorama_1024();  // Foto_Kucuk, baseline JPEG
std::span<const std::uint8_t> banner_medium();  // Foto_Orta_Mesaj, 610 x 80 baseline JPEG
std::span<const std::uint8_t> banner_low();     // Foto_Dusuk_Mesaj, 610 x 80 baseline JPEG
std::span<const std::uint8_t> key_help();       // 650 x 286 progressive JPEG
std::span<const std::uint8_t> icon();           // 48 x 48, 24-bit, one-image ICO

}  // namespace assets
