// LineTo and Polyline.
#include "gdi/figure.h"
#include "gdi/stroke_scan.h"

namespace gdi {

std::vector<PointF> to_device(const Target& t, const POINT* pts, int n) {
  std::vector<PointF> out;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    out.push_back(PointF{static_cast<double>(pts[i].x) + t.origin.x, static_cast<double>(pts[i].y) + t.origin.y});
  return out;
}

void paint_outline(const Target& t, const DcObject* dc, const std::vector<PointF>& pts, bool closed) {
  Paint pen = pen_paint(dc, t.surface);
  if (pen.none) return;
  std::vector<Span> spans;
  stroke_polyline(pts, closed, stroke_of(dc->pen), t.bounds.top, t.bounds.bottom, spans);
  normalize_spans(spans);
  paint_spans(t, pen, spans);
}

namespace {

// One segment of a solid pen: its pixels or rows come in order and never
// repeat, so they go straight to the span writer.
void paint_segment_fast(const Target& t, const DcObject* dc, PointF a, PointF b) {
  Paint pen = pen_paint(dc, t.surface);
  if (pen.none) return;
  Stroke s = stroke_of(dc->pen);
  if (s.thin()) {
    int64_t x0 = static_cast<int64_t>(a.x), y0 = static_cast<int64_t>(a.y);
    int64_t x1 = static_cast<int64_t>(b.x), y1 = static_cast<int64_t>(b.y);
    int64_t n = std::max(std::llabs(x1 - x0), std::llabs(y1 - y0));
    int64_t last = s.cap == Cap::Flat ? n - 1 : n;
    // Runs of pixels on one row are merged before they are written.
    int run_y = 0, run_x0 = 0, run_x1 = 0;
    bool open = false;
    walk_line(x0, y0, x1, y1, 0, last, t.bounds, [&](int64_t x, int64_t y, int64_t) {
      int xi = static_cast<int>(x), yi = static_cast<int>(y);
      if (open && yi == run_y && (xi == run_x1 || xi == run_x0 - 1)) {
        if (xi == run_x1) ++run_x1; else --run_x0;
        return;
      }
      if (open) paint_span(t, pen, run_y, run_x0, run_x1);
      run_y = yi, run_x0 = xi, run_x1 = xi + 1, open = true;
    });
    if (open) paint_span(t, pen, run_y, run_x0, run_x1);
    return;
  }
  // A wide segment with square or flat ends is one convex quadrilateral.
  double hw = s.width / 2, dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  if (len == 0 || s.cap == Cap::Round) return paint_outline(t, dc, {a, b}, false);
  dx /= len, dy /= len;
  double ext = s.cap == Cap::Square ? hw : 0;
  PointF p0{a.x - dx * ext, a.y - dy * ext}, p1{b.x + dx * ext, b.y + dy * ext};
  PointF n{-dy * hw, dx * hw};
  PointF quad[4] = {{p0.x + n.x, p0.y + n.y}, {p1.x + n.x, p1.y + n.y}, {p1.x - n.x, p1.y - n.y}, {p0.x - n.x, p0.y - n.y}};
  scan_convex(quad, 4, t.bounds.top, t.bounds.bottom, [&](int y, int x0, int x1) { paint_span(t, pen, y, x0, x1); });
}

}  // namespace
}  // namespace gdi

using namespace gdi;

// Draws from the current position to (x, y) and moves the position there.
BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  DcObject* dc = dc_from(hdc);
  Target t;
  if (!make_target(dc, t)) return FALSE;
  POINT from = dc->position;
  dc->position = POINT{x, y};
  if (t.empty()) return TRUE;
  PointF a{static_cast<double>(from.x) + t.origin.x, static_cast<double>(from.y) + t.origin.y};
  PointF b{static_cast<double>(x) + t.origin.x, static_cast<double>(y) + t.origin.y};
  if (dc->pen->dashes.empty())
    paint_segment_fast(t, dc, a, b);
  else
    paint_outline(t, dc, {a, b}, false);
  return TRUE;
}

// Connected segments, one figure (the dash pattern runs on across corners);
// the current position is neither used nor moved.
BOOL WINAPI Polyline(HDC hdc, CONST POINT* pts, int n) {
  DcObject* dc = dc_from(hdc);
  Target t;
  if (!make_target(dc, t) || !pts || n < 2) return FALSE;
  if (t.empty()) return TRUE;
  paint_outline(t, dc, to_device(t, pts, n), false);
  return TRUE;
}
