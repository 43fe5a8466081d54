// Drawing a picture into a rectangle of a device context.
#pragma once

#include <windows.h>

#include <functional>

#include "picture/raster_image.h"
#include "picture/sampled_rows.h"

namespace picture {

// A source rectangle in the picture's pixels; a negative size mirrors.
struct SourceRect {
  int64_t x, y, width, height;
};

// The visible part of a destination and the source pixel each of its
// pixels shows: the source rectangle stretched over (x, y, cx, cy) in the
// DC's logical coordinates, nearest pixel (the same pick as StretchBlt),
// clipped by the DC. Source pixels outside the picture show nothing.
struct RenderPlan {
  int64_t left = 0, top = 0;  // logical coordinates of the visible part
  Sampling sampling;          // empty: nothing to draw
  bool outside = false;       // some destination pixel has no source pixel
};
// False when the DC cannot be drawn on.
bool plan_render(HDC dc, int64_t image_width, int64_t image_height, LONG x, LONG y, LONG cx, LONG cy, SourceRect src,
                 RenderPlan& plan);

// Draws a plan: `fill` writes the visible pixels (0x00RRGGBB, rows of
// plan.sampling.width) over a copy of the destination when `see_through`,
// over black otherwise; the result goes to the DC with one BitBlt of `rop`.
bool draw_plan(HDC dc, const RenderPlan& plan, bool see_through, DWORD rop,
               const std::function<void(uint32_t* pixels)>& fill);

// A decoded picture drawn by a plan. Transparent pixels leave the
// destination showing, partly transparent ones are blended. False when the
// DC cannot be drawn on. A raster operation other than SRCCOPY (from a
// metafile's blit records) combines the stretched pixels with the
// destination through BitBlt; transparency then plays no part.
bool render_raster(const RasterImage& image, HDC dc, LONG x, LONG y, LONG cx, LONG cy, SourceRect src,
                   DWORD rop = SRCCOPY);

}  // namespace picture
