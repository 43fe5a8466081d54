// JPEG through libjpeg-turbo, decoded straight into 32-bit BGRX rows.
#pragma once

#include "picture/raster_image.h"

namespace picture {

// The picture's size from its header; false when it is no JPEG libjpeg takes.
bool read_jpeg_size(Bytes file, int& width, int& height);

// Decodes at the smallest of libjpeg's scales (n/8) that still gives at least
// min_width x min_height pixels (0 x 0: full size): a photo drawn small costs
// a fraction of a full decode. Baseline, progressive, greyscale and CMYK.
bool decode_jpeg(Bytes file, int min_width, int min_height, RasterImage& out);

}  // namespace picture
