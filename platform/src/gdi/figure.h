// Helpers shared by the figure files (lines, polygons, ellipses).
#pragma once

#include <vector>

#include "gdi/raster.h"
#include "gdi/stroke.h"

namespace gdi {

// Logical points to device points.
std::vector<PointF> to_device(const Target& t, const POINT* pts, int n);

// Strokes the path with the DC's pen, each pixel painted once.
void paint_outline(const Target& t, const DcObject* dc, const std::vector<PointF>& pts, bool closed);

// Paints a closed figure: the interior spans with the brush where the pen
// does not paint, then the pen spans; each pixel once, so XOR twice restores.
void paint_figure(const Target& t, const DcObject* dc, std::vector<Span> interior, std::vector<Span> outline);

}  // namespace gdi
