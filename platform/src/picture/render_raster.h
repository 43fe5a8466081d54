// Drawing a decoded picture into a rectangle of a device context.
#pragma once

#include <windows.h>

#include "picture/raster_image.h"

namespace picture {

// A source rectangle in the picture's pixels; a negative size mirrors.
struct SourceRect {
  int64_t x, y, width, height;
};

// Stretches the source rectangle of `image` over (x, y, cx, cy) in the DC's
// logical coordinates, nearest pixel (the same pick as StretchBlt), clipped by
// the DC. Transparent pixels leave the destination showing, partly
// transparent ones are blended; source pixels outside the picture draw
// nothing. False when the DC cannot be drawn on. A raster operation other
// than SRCCOPY (from a metafile's blit records) combines the stretched
// pixels with the destination through BitBlt; transparency then plays no part.
bool render_raster(const RasterImage& image, HDC dc, LONG x, LONG y, LONG cx, LONG cy, SourceRect src,
                   DWORD rop = SRCCOPY);

}  // namespace picture
