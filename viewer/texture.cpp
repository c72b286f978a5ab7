// The panorama texture: the chosen picture goes through a BMP file into one OpenGL texture.
#include <GL/gl.h>

#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/picture.h"
#include "viewer/Form1.h"
#include "viewer/bmp_reader.h"
#include "viewer/resume_next.h"
#include "viewer/texture_upload.h"

void upload_panorama(const bmp::Contents& bmp) {
    // Never let OpenGL read past the pixel buffer: a short or odd file uploads nothing.
    if (bmp::upload_fits(bmp)) {
        glTexImage2D(GL_TEXTURE_2D, 0, 3, bmp.info.biWidth, bmp.info.biHeight, 0, GL_BGR_EXT,
                     GL_UNSIGNED_BYTE, bmp.pixels.get());
    }
}

Form1::PanoramaChoice Form1::choose_panorama(GLint max_texture_size) {
    if (max_texture_size == 1024) {
        return {&Foto_Kucuk, &Foto_Dusuk_Mesaj};
    }
    return {&Foto_Buyuk, &Foto_Orta_Mesaj};
}

namespace {

// The first step of the round trip through the file that failed, for the one line that says so.
class RoundTrip {
  public:
    RoundTrip(const tk::files::PrivateFolder& drive, const std::string& file)
        : path_(drive.path().empty() ? file + " (no private folder could be used)"
                                     : drive.path() + "/" + file) {}

    void check(const char* step, std::error_code err) {
        if (!err || !failed_.empty()) {
            return;
        }
        if (err.category() == tk::picture_category()) {
            // The picture gave no pixels: no file was made, so the line names the decode.
            failed_ = "decoding the panorama: " + err.message();
        } else {
            failed_ = std::string(step) + " " + path_ + ": " + err.message();
        }
    }
    // The read-back counts only when it gave every byte the upload takes: the rest of the
    // buffer is zero, and the sphere would be black there.
    void check_read(const bmp::Contents& bmp, std::error_code err) {
        if (bmp::upload_complete(bmp) || !failed_.empty()) {
            return;
        }
        std::string cause = "the picture did not come back whole";
        if (err) {
            cause = err.message();
        } else if (bmp::upload_fits(bmp)) {
            const std::size_t upload =
                static_cast<std::size_t>(bmp::upload_bytes(bmp.info.biWidth, bmp.info.biHeight));
            cause = "the file ended after " +
                    std::to_string(bmp.bytes_before_pixels + bmp.pixel_bytes_read) + " of " +
                    std::to_string(bmp.bytes_before_pixels + upload) + " bytes";
        }
        failed_ = "reading " + path_ + ": " + cause;
    }
    bool failed() const { return !failed_.empty(); }
    void report(bool from_decoded) const {
        std::fprintf(stderr, "orvanta: the panorama did not pass through its file (%s); %s\n",
                     failed_.c_str(),
                     from_decoded ? "it is made from the decoded picture" : "it is not shown");
    }

  private:
    std::string path_;
    std::string failed_;
};

}  // namespace

bool Form1::LoadGLTextures() {
    bool result = false;
    GLint max_texture_size = 0;
    const std::string folder = "quorvid";
    const std::string file = "quorvid/zembrola.com";  // a BMP file despite its name
    // Drive C: is a private folder of the user's here, and every step works inside it. One made
    // for this run only goes again when the routine ends.
    const tk::files::PrivateFolder drive(folder);
    tk::files::BinaryReader reader;
    bmp::Contents bmp;
    // The pixels the save decoded: the texture's when the file does not give them back.
    tk::BmpPixels decoded;
    RoundTrip trip(drive, file);

    resume_next([&] { glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size); });
    resume_next([&] { drive.Kill(file); });
    resume_next([&] { drive.RmDir(folder); });
    resume_next([&] { drive.MkDir(folder); });
    const PanoramaChoice choice = choose_panorama(max_texture_size);
    resume_next([&] {
        trip.check("saving", tk::SavePicture(choice.picture->picture(), drive, file, &decoded));
    });
    resume_next([&] { choice.banner->SetVisible(true); });
    resume_next([&] { trip.check("opening", reader.open(drive, file)); });
    resume_next([&] {
        std::size_t delivered = 0;
        bmp = bmp::read([&](void* buffer, std::size_t size) {
            // With the headers of the file just saved in, the pixels come from it: the decoded
            // copy goes before they fill the second buffer, so the start never holds the
            // panorama twice.
            if (delivered >= 14 + 40 && !trip.failed()) {
                decoded.rows.reset();
            }
            const std::size_t got = reader.is_open() ? reader.read(buffer, size) : 0;
            delivered += got;
            return got;
        });
    });
    resume_next([&] { reader.close(); });
    resume_next([&] {
        trip.check_read(bmp, reader.error());
        if (trip.failed()) {
            if (!decoded.rows) {
                // The decoded copy went once the headers were back. The pixels read in part go
                // before the picture is decoded again, so it is still never held twice.
                bmp = bmp::Contents{};
                if (auto again = choice.picture->picture().bmp_pixels()) {
                    decoded = std::move(*again);
                }
            }
            trip.report(static_cast<bool>(decoded.rows));
            if (decoded.rows) {
                bmp = bmp::from_pixels(std::move(decoded));
            }
        }
    });
    resume_next([&] {
        texture_names[0] = 0;
        texture_names[1] = 0;
        glGenTextures(1, &texture_names[0]);
    });
    resume_next([&] { glBindTexture(GL_TEXTURE_2D, texture_names[0]); });
    resume_next([] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR); });
    resume_next([] { glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR); });
    resume_next([&] { upload_panorama(bmp); });
    result = true;
    resume_next([&] { drive.Kill(file); });
    resume_next([&] { drive.RmDir(folder); });
    resume_next([&] { bmp.pixels.reset(); });
    return result;
}
