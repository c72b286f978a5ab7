// The picture service: decoding the carried JPEG pictures and saving a held picture as a BMP file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/big_buffer.h"
#include "platform/files.h"

namespace tk {

// Decoded pixels, top row first, three bytes a pixel in the order red, green, blue.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// A picture's pixels the way a 24-bit BMP file stores them after its headers: blue-green-red, the
// bottom row first, each row padded to four bytes.
struct BmpPixels {
    int width = 0;
    int height = 0;
    BigBuffer rows;  // stride() x height bytes
    std::size_t stride() const {
        return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    }
};

// Why a picture gives no pixels to save.
enum class PictureError {
    empty = 1,    // the holder has no picture
    undecodable,  // its data cannot be decoded, or does not match its size
    no_memory,    // no memory for its pixels
};
const std::error_category& picture_category();
std::error_code make_error_code(PictureError error);

// What a picture box holds. A carried JPEG is kept encoded (the bytes live in the binary) and is
// decoded when it is drawn or saved, so a hidden holder costs no pixel memory.
class Picture {
  public:
    Picture() = default;
    static Picture from_jpeg(std::span<const std::uint8_t> jpeg);  // bytes must outlive it
    static Picture from_image(Image image);

    bool empty() const { return std::holds_alternative<std::monostate>(source_); }
    // Decodes (or copies) the pixels; an error text for a corrupt or truncated JPEG.
    std::optional<Image> decode(std::string* error = nullptr) const;
    // The pixels the way SavePicture writes them, decoded afresh; a PictureError when there are
    // none.
    std::optional<BmpPixels> bmp_pixels(std::error_code* error = nullptr) const;
    // Size without decoding the pixels; 0 x 0 when empty or unreadable.
    int width() const;
    int height() const;

  private:
    std::variant<std::monostate, std::span<const std::uint8_t>, Image> source_;
};

// Baseline and progressive JPEG through libjpeg-turbo. Never crashes on bad data.
std::optional<Image> decode_jpeg(std::span<const std::uint8_t> jpeg, std::string* error = nullptr);

// The one image of a 24-bit ICO file (its AND mask is not needed: the icon is opaque).
std::optional<Image> decode_ico(std::span<const std::uint8_t> ico, std::string* error = nullptr);

// An uncompressed 24-bit bottom-up BMP: 14-byte file header, 40-byte information header, pixels
// from byte 54, rows padded to four bytes.
std::vector<std::uint8_t> encode_bmp(const Image& image);

// Saves the picture's pixels as a BMP file. The file is created without following a link at path.
// A picture without pixels fails with a PictureError, before any file is made.
std::error_code SavePicture(const Picture& picture, const std::string& path);
// The same into a new file of the private folder: never one that is there, mode 0600. A file
// that cannot be written in full is removed again. The pixels that were saved, or were to be, go
// to *saved when it is given, so that the caller can go on without the file.
std::error_code SavePicture(const Picture& picture, const files::PrivateFolder& folder,
                            const std::string& name, BmpPixels* saved = nullptr);

}  // namespace tk

template <>
struct std::is_error_code_enum<tk::PictureError> : std::true_type {};
