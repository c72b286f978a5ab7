// The panorama texture: the chosen picture goes through a BMP file into one OpenGL texture.
#include <GL/gl.h>

#include <string>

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

    resume_next([&] { glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size); });
    resume_next([&] { drive.Kill(file); });
    resume_next([&] { drive.RmDir(folder); });
    resume_next([&] { drive.MkDir(folder); });
    const PanoramaChoice choice = choose_panorama(max_texture_size);
    resume_next([&] { tk::SavePicture(choice.picture->picture(), drive, file); });
    resume_next([&] { choice.banner->SetVisible(true); });
    resume_next([&] { reader.open(drive, file); });
    resume_next([&] {
        bmp = bmp::read([&](void* buffer, std::size_t size) {
            return reader.is_open() ? reader.read(buffer, size) : 0;
        });
    });
    resume_next([&] { reader.close(); });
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
