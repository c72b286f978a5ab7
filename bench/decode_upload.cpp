/*
 * Decodes the carried panorama and uploads it as one linear-filtered RGB texture, with the decoded
 * pixels freed at the inner block's end, before the return.
 */
#include "decode_upload.h"

#include "assets/assets.h"
#include "platform/picture.h"

GLuint decode_and_upload_panorama() {
    GLuint name = 0;
    {
        const auto image = tk::decode_jpeg(assets::panorama_2048());
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        // Rows of three-byte pixels need not be multiples of four bytes, so unpacking alignment
        // drops to 1 for the upload and goes back to the default 4 afterwards.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, 3, image->width, image->height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     image->rgb.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glFinish();
    }
    return name;
}
