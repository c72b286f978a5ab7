// Level 0 of the bound 2-D texture from the pixel bytes of the texture step's BMP file.
#pragma once

#include "viewer/bmp_reader.h"

// Uploads width x height blue-green-red pixels, bottom row first, with three components. Does
// nothing when the pixel buffer holds less than the upload would take from it.
void upload_panorama(const bmp::Contents& bmp);
