// JPEG decoding through libjpeg-turbo. libjpeg reports errors by calling error_exit, which must
// not return; the default one ends the process, so ours jumps back here instead.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <functional>
#include <utility>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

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
    bool no_memory;  // the pixels' storage could not be had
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

// Where the decoded rows go: storage for that many bytes, or std::bad_alloc.
using PixelStorage = std::function<std::uint8_t*(std::size_t bytes)>;

// How the rows are laid out in the storage.
struct Layout {
    J_COLOR_SPACE space = JCS_RGB;
    bool bottom_up = false;         // the last scanline first, as a BMP file stores them
    std::size_t row_alignment = 1;  // each row padded to a multiple of this
};

// Only plain locals here besides the caller's out-parameters: longjmp skips no destructor.
bool run_decoder(jpeg_decompress_struct& cinfo, ErrorManager& err,
                 std::span<const std::uint8_t> jpeg, bool header_only, const Layout& layout,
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
    cinfo.out_color_space = layout.space;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3) {
        std::snprintf(err.message, sizeof err.message, "unexpected colour layout");
        return false;
    }
    const std::size_t align = layout.row_alignment;
    const std::size_t stride =
        (static_cast<std::size_t>(cinfo.output_width) * 3 + align - 1) / align * align;
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    std::uint8_t* pixels = nullptr;
    try {
        pixels = storage(stride * cinfo.output_height);
    } catch (const std::exception&) {
        std::snprintf(err.message, sizeof err.message, "no memory for %u x %u pixels",
                      cinfo.output_width, cinfo.output_height);
        err.no_memory = true;
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION row_index = layout.bottom_up
                                         ? cinfo.output_height - 1 - cinfo.output_scanline
                                         : cinfo.output_scanline;
        JSAMPROW row = pixels + stride * row_index;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

// libjpeg's state, freed however the decoding ends.
struct Decompressor {
    jpeg_decompress_struct cinfo{};
    Decompressor() = default;
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
    ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
};

// The size and, unless header_only, the pixels into storage; the size in the image. A decode
// that fails for want of memory, for the pixels or for libjpeg's own state, sets *no_memory.
std::optional<Image> decode(std::span<const std::uint8_t> jpeg, bool header_only,
                            std::string* error, const Layout& layout, const PixelStorage& storage,
                            bool* no_memory = nullptr) {
    if (jpeg.empty()) {
        set_error(error, "empty JPEG data");
        return std::nullopt;
    }
    ErrorManager err{};
    Image image;
    bool ok = false;
    {
        Decompressor decompressor;
        ok = run_decoder(decompressor.cinfo, err, jpeg, header_only, layout, storage, image);
    }
    if (!ok) {
        set_error(error, err.message[0] != '\0' ? err.message : "unreadable JPEG data");
        if (no_memory != nullptr) {
            *no_memory = err.no_memory || err.base.msg_code == JERR_OUT_OF_MEMORY;
        }
        return std::nullopt;
    }
    return image;
}

}  // namespace

std::optional<Image> decode_jpeg(std::span<const std::uint8_t> jpeg, std::string* error) {
    std::vector<std::uint8_t> rgb;
    auto image = decode(jpeg, false, error, Layout{}, [&](std::size_t bytes) {
        rgb.resize(bytes);
        return rgb.data();
    });
    if (image) {
        image->rgb = std::move(rgb);
    }
    return image;
}

// Saving the panorama then needs no second pass over its pixels. A fresh mapping is already
// zero, so neither the rows nor their padding are cleared first.
std::optional<BmpPixels> decode_jpeg_bmp(std::span<const std::uint8_t> jpeg,
                                         std::error_code* error) {
    BigBuffer rows;
    bool no_memory = false;
    const auto image = decode(
        jpeg, false, nullptr, Layout{JCS_EXT_BGR, true, 4},
        [&](std::size_t bytes) {
            rows = BigBuffer(bytes);
            return rows.get();
        },
        &no_memory);
    if (!image) {
        if (error != nullptr) {
            *error = no_memory ? PictureError::no_memory : PictureError::undecodable;
        }
        return std::nullopt;
    }
    return BmpPixels{image->width, image->height, std::move(rows)};
}

// The size from the header alone, for Picture::width()/height().
std::optional<Image> read_jpeg_size(std::span<const std::uint8_t> jpeg) {
    return decode(jpeg, true, nullptr, Layout{}, nullptr);
}

}  // namespace tk
