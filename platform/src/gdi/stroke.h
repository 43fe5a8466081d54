// Outlines: turning a path and a pen into spans.
//
// Pixel (x, y) is the point (x, y): a shape covers it when the point lies in
// the shape, with left and top edges in and right and bottom edges out.
// One-pixel pens walk the path pixel by pixel (each step is one unit of the
// dash pattern); wider pens are built from convex pieces (segment bodies,
// caps, joins) whose union is painted once.
#pragma once

#include <vector>

#include "gdi/raster.h"
#include "gdi/span_set.h"

namespace gdi {

struct PointF {
  double x;
  double y;
};

// The pen as the rasteriser sees it.
struct Stroke {
  double width = 1;
  Cap cap = Cap::Flat;  // a one-pixel cosmetic pen behaves as flat: the last point is left out
  Join join = Join::Round;
  std::vector<double> dashes;  // empty: solid
  bool thin() const { return width <= 1; }
  bool solid() const { return dashes.empty(); }
};

Stroke stroke_of(const PenObject* pen);

// Adds the spans of the outline of `points` (device coordinates) to
// `out`. Work outside `box` (the clip's bounds) is skipped, so a figure far
// larger than the page costs what its visible part costs; spans may still
// reach past the box's sides. Thin strokes round the points to whole pixels.
void stroke_polyline(const std::vector<PointF>& points, bool closed, const Stroke& stroke, const RECT& box,
                     SpanSet& out);

// Thin strokes along an ordered chain of pixels (for curves): pixel i is dash
// step i.
void stroke_pixel_chain(const std::vector<POINT>& pixels, bool closed, const Stroke& stroke, SpanSet& out);

// Whether dash step `step` is drawn, for thin strokes (each pixel one unit).
bool dash_covers(const Stroke& stroke, double step);

// Convex pieces, rasterised row by row into spans.
void fill_convex(const PointF* pts, int n, int row_begin, int row_end, SpanSet& out);
void fill_disk(PointF centre, double radius, int row_begin, int row_end, SpanSet& out);

}  // namespace gdi
