// What a picture box holds, and saving it as a BMP file.
#include <cerrno>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "platform/bmp_pixels.h"
#include "platform/picture.h"

namespace tk {

std::optional<Image> read_jpeg_size(std::span<const std::uint8_t> jpeg);  // jpeg_decode.cpp

// Only the span is kept, so no pixels are held until decode or bmp_pixels is called.
Picture Picture::from_jpeg(std::span<const std::uint8_t> jpeg) {
    Picture picture;
    picture.source_ = jpeg;
    return picture;
}

Picture Picture::from_image(Image image) {
    Picture picture;
    picture.source_ = std::move(image);
    return picture;
}

// An Image source is copied on every call; a holder with nothing in it gives only the error text.
std::optional<Image> Picture::decode(std::string* error) const {
    if (const auto* jpeg = std::get_if<std::span<const std::uint8_t>>(&source_)) {
        return decode_jpeg(*jpeg, error);
    }
    if (const auto* image = std::get_if<Image>(&source_)) {
        return *image;
    }
    if (error != nullptr) {
        *error = "no picture";
    }
    return std::nullopt;
}

// The JPEG header is read again on each call, and a size it cannot read gives 0, so a caller that
// wants both sides reads it twice.
int Picture::width() const {
    if (const auto* jpeg = std::get_if<std::span<const std::uint8_t>>(&source_)) {
        const auto size = read_jpeg_size(*jpeg);
        return size ? size->width : 0;
    }
    if (const auto* image = std::get_if<Image>(&source_)) {
        return image->width;
    }
    return 0;
}

int Picture::height() const {
    if (const auto* jpeg = std::get_if<std::span<const std::uint8_t>>(&source_)) {
        const auto size = read_jpeg_size(*jpeg);
        return size ? size->height : 0;
    }
    if (const auto* image = std::get_if<Image>(&source_)) {
        return image->height;
    }
    return 0;
}

// A carried JPEG is decoded straight into the layout the file wants.
std::optional<BmpPixels> Picture::bmp_pixels(std::error_code* error) const {
    // Each call builds a fresh buffer; nothing is cached in the Picture.
    if (const auto* jpeg = std::get_if<std::span<const std::uint8_t>>(&source_)) {
        return decode_jpeg_bmp(*jpeg, error);
    }
    if (const auto* image = std::get_if<Image>(&source_)) {
        return bmp_pixels_of(*image, error);
    }
    if (error != nullptr) {
        *error = PictureError::empty;
    }
    return std::nullopt;
}

namespace {

// Must be called right after the failing call, before anything else can change errno.
std::error_code last_error() {
    return {errno, std::generic_category()};
}

class PictureCategory : public std::error_category {
  public:
    const char* name() const noexcept override { return "picture"; }
    // Maps each PictureError to its text; a value outside the enum, such as 7, falls through to
    // "picture error 7".
    std::string message(int value) const override {
        switch (static_cast<PictureError>(value)) {
            case PictureError::empty:
                return "no picture";
            case PictureError::undecodable:
                return "undecodable picture data";
            case PictureError::no_memory:
                return "no memory for the picture's pixels";
        }
        return "picture error " + std::to_string(value);
    }
};

}  // namespace

const std::error_category& picture_category() {
    // One shared instance, because error codes compare equal only when their category is the same
    // object.
    static const PictureCategory category;
    return category;
}

std::error_code make_error_code(PictureError error) {
    return {static_cast<int>(error), picture_category()};
}

std::error_code SavePicture(const Picture& picture, const std::string& path) {
    std::error_code failed;
    // The pixels are made before the open, so an empty or undecodable picture leaves no file
    // behind.
    const auto pixels = picture.bmp_pixels(&failed);
    if (!pixels) {
        return failed;
    }
    // O_NOFOLLOW: a link planted at the path makes the open fail rather than write elsewhere.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return last_error();
    }
    std::error_code result = write_bmp(fd, *pixels);
    // A failed close is reported only when the write succeeded, so the first error is the one
    // returned.
    if (::close(fd) != 0 && !result) {
        result = last_error();
    }
    return result;
}

std::error_code SavePicture(const Picture& picture, const files::PrivateFolder& folder,
                            const std::string& name, BmpPixels* saved) {
    std::error_code failed;
    auto pixels = picture.bmp_pixels(&failed);
    if (!pixels) {
        return failed;
    }
    // The folder passes the new file's descriptor to the writer and returns what it returns.
    const std::error_code result =
        folder.create(name, [&](int fd) { return write_bmp(fd, *pixels); });
    // The pixels are handed on even when the save failed, so the caller can still show them.
    if (saved != nullptr) {
        *saved = std::move(*pixels);
    }
    return result;
}

}  // namespace tk
