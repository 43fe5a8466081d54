// JPEG through libjpeg-turbo, decoded straight into 32-bit BGRX rows.
#pragma once

#include "picture/raster_image.h"

namespace picture {

// The picture's upright size from its header (a photo whose Exif
// orientation turns it a quarter has width and height swapped); false when
// it is no JPEG libjpeg takes.
bool read_jpeg_size(Bytes file, int& width, int& height);

// Decodes at the smallest of libjpeg's scales (n/8) that still gives at least
// min_width x min_height pixels upright (0 x 0: full size): a photo drawn
// small costs a fraction of a full decode. Then turns it upright as its Exif
// orientation says, as picture viewers do. Baseline, progressive, greyscale
// and CMYK.
bool decode_jpeg(Bytes file, int min_width, int min_height, RasterImage& out);

// The Exif orientation (1 to 8; 1 when there is none or it makes no sense)
// in the body of an APP1 segment.
int exif_orientation(Bytes app1);

}  // namespace picture
