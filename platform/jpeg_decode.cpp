// JPEG decoding through libjpeg-turbo. libjpeg reports errors by calling error_exit, which must
// not return; the default one ends the process, so ours jumps back here instead.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <utility>

#include <jpeglib.h>

#include "platform/bmp_pixels.h"
#include "platform/picture.h"

namespace tk {
namespace {

// Larger pictures than this are refused before any pixel memory is taken: a damaged header can
// claim up to 65500 x 65500 pixels.
constexpr std::size_t kMaxPixels = std::size_t{1} << 26;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void on_error(j_common_ptr info) {
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    err->base.format_message(info, err->message);
    std::longjmp(err->jump, 1);
}

// A warning (premature end of data, corrupt entropy data, extraneous bytes) means libjpeg is
// patching up a damaged file with made-up pixels; we want the damage reported instead.
void on_message(j_common_ptr info, int level) {
    if (level < 0) {
        on_error(info);
    }
}

void set_error(std::string* error, const char* text) {
    if (error != nullptr) {
        *error = text;
    }
}

// Where the decoded rows go: storage for that many bytes (std::bad_alloc when there is none).
using PixelStorage = std::function<std::uint8_t*(std::size_t bytes)>;

// Only plain locals here besides the caller's out-parameters: longjmp skips no destructor.
bool run_decoder(jpeg_decompress_struct& cinfo, ErrorManager& err,
                 std::span<const std::uint8_t> jpeg, bool header_only, J_COLOR_SPACE space,
                 const PixelStorage& storage, Image& out) {
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = on_error;
    err.base.emit_message = on_message;
    err.message[0] = '\0';
    if (setjmp(err.jump) != 0) {
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    out.width = static_cast<int>(cinfo.image_width);
    out.height = static_cast<int>(cinfo.image_height);
    if (header_only) {
        return true;
    }
    if (static_cast<std::size_t>(cinfo.image_width) * cinfo.image_height > kMaxPixels) {
        std::snprintf(err.message, sizeof err.message, "picture too large (%u x %u)",
                      cinfo.image_width, cinfo.image_height);
        return false;
    }
    cinfo.out_color_space = space;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3) {
        std::snprintf(err.message, sizeof err.message, "unexpected colour layout");
        return false;
    }
    const std::size_t stride = static_cast<std::size_t>(cinfo.output_width) * 3;
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    std::uint8_t* const pixels = storage(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

// The size and, unless header_only, the pixels into storage; the size in the image.
std::optional<Image> decode(std::span<const std::uint8_t> jpeg, bool header_only,
                            std::string* error, J_COLOR_SPACE space, const PixelStorage& storage) {
    if (jpeg.empty()) {
        set_error(error, "empty JPEG data");
        return std::nullopt;
    }
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    Image image;
    const bool ok = run_decoder(cinfo, err, jpeg, header_only, space, storage, image);
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        set_error(error, err.message[0] != '\0' ? err.message : "unreadable JPEG data");
        return std::nullopt;
    }
    return image;
}

}  // namespace

std::optional<Image> decode_jpeg(std::span<const std::uint8_t> jpeg, std::string* error) {
    std::vector<std::uint8_t> rgb;
    auto image = decode(jpeg, false, error, JCS_RGB, [&](std::size_t bytes) {
        rgb.resize(bytes);
        return rgb.data();
    });
    if (image) {
        image->rgb = std::move(rgb);
    }
    return image;
}

// Blue-green-red pixels, as a BMP stores them: saving the panorama then needs no second pass.
// A fresh mapping is already zero, so the rows are not cleared before the decoder fills them.
std::optional<BmpPixels> decode_jpeg_bgr(std::span<const std::uint8_t> jpeg) {
    BigBuffer rows;
    const auto image = decode(jpeg, false, nullptr, JCS_EXT_BGR, [&](std::size_t bytes) {
        rows = BigBuffer(bytes);
        return rows.get();
    });
    if (!image) {
        return std::nullopt;
    }
    return BmpPixels{image->width, image->height, std::move(rows), true};
}

// The size from the header alone, for Picture::width()/height().
std::optional<Image> read_jpeg_size(std::span<const std::uint8_t> jpeg) {
    return decode(jpeg, true, nullptr, JCS_RGB, nullptr);
}

}  // namespace tk
