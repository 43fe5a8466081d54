// LineTo and Polyline.
#include "gdi/figure.h"
#include "gdi/stroke_scan.h"

namespace gdi {

std::vector<PointF> to_device(const Target& t, const POINT* pts, int n) {
  std::vector<PointF> out;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    out.push_back(PointF{t.device_x(static_cast<double>(pts[i].x)), t.device_y(static_cast<double>(pts[i].y))});
  return out;
}

void paint_outline(const Target& t, const DcObject* dc, const std::vector<PointF>& pts, bool closed) {
  Paint pen = pen_paint(dc, t.surface);
  if (pen.none) return;
  SpanSet spans(t.bounds);
  stroke_polyline(pts, closed, stroke_of(dc->pen), t.bounds, spans);
  paint_spans(t, pen, spans.take());
}

namespace {

// A solid pen paints its own colour and nothing else (a dashed one may fill
// its gaps with the background colour).
bool solid_pen_paints_zero_on_zero(const DcObject* dc) {
  return dc && !dc->pen->null_pen && dc->pen->dashes.empty() && paints_zero_on_zero(dc, dc->pen->color, dc->rop2);
}

// The rectangle of half-width hw around p0-p1, row by row. Its rows are the
// overlap of two bands, each between a pair of parallel edges, so a row costs
// a few additions instead of a walk along its edges.
template <class Emit>
void scan_band(PointF p0, PointF p1, double hw, int row_begin, int row_end, Emit&& emit) {
  double dx = p1.x - p0.x, dy = p1.y - p0.y, len = std::hypot(dx, dy);
  dx /= len, dy /= len;
  double nx = -dy * hw, ny = dx * hw;
  PointF c[4] = {{p0.x + nx, p0.y + ny}, {p1.x + nx, p1.y + ny}, {p1.x - nx, p1.y - ny}, {p0.x - nx, p0.y - ny}};
  double ymin = c[0].y, ymax = c[0].y;
  for (const PointF& q : c) ymin = std::min(ymin, q.y), ymax = std::max(ymax, q.y);
  int y0 = std::max(ceil_int(ymin), row_begin), y1 = std::min(ceil_int(ymax), row_end);
  if (y0 >= y1) return;
  // Band along the segment: edges c0-c1 and c3-c2 (direction d). Band
  // across it: edges c0-c3 and c1-c2 (direction n). A band whose edges are
  // horizontal only limits the rows, which ymin/ymax already do.
  constexpr double kOpen = 1e18;
  double a_lo = -kOpen, a_hi = kOpen, a_step = 0, b_lo = -kOpen, b_hi = kOpen, b_step = 0;
  if (dy != 0) {
    a_step = dx / dy;
    double u = c[0].x + (y0 - c[0].y) * a_step, v = c[3].x + (y0 - c[3].y) * a_step;
    a_lo = std::min(u, v), a_hi = std::max(u, v);
  }
  if (ny != 0) {
    b_step = nx / ny;
    double u = c[0].x + (y0 - c[0].y) * b_step, v = c[1].x + (y0 - c[1].y) * b_step;
    b_lo = std::min(u, v), b_hi = std::max(u, v);
  }
  for (int y = y0; y < y1; ++y) {
    int x0 = ceil_int(std::max(a_lo, b_lo)), x1 = ceil_int(std::min(a_hi, b_hi));
    if (x0 < x1) emit(y, x0, x1);
    a_lo += a_step, a_hi += a_step, b_lo += b_step, b_hi += b_step;
  }
}

// A one-pixel solid segment on a 32-bit page clipped to one rectangle (the
// clip's bounds, which walk_line keeps to): each step is one pixel, written
// where it lies, with no runs gathered for the span writer.
template <class Write>
void walk_thin_segment_32(const Target& t, const Stroke& s, PointF a, PointF b, Write write) {
  int64_t x0 = static_cast<int64_t>(a.x), y0 = static_cast<int64_t>(a.y);
  int64_t x1 = static_cast<int64_t>(b.x), y1 = static_cast<int64_t>(b.y);
  int64_t n = std::max(std::llabs(x1 - x0), std::llabs(y1 - y0));
  int64_t last = s.cap == Cap::Flat ? n - 1 : n;
  uint8_t* const bits = t.surface.bits;
  const ptrdiff_t stride = t.surface.stride;
  walk_line(x0, y0, x1, y1, 0, last, t.bounds, [&](int64_t x, int64_t y, int64_t) {
    write(reinterpret_cast<uint32_t*>(bits + static_cast<ptrdiff_t>(y) * stride) + x);
  });
}

void paint_thin_segment_32(const Target& t, const Paint& pen, const Stroke& s, PointF a, PointF b) {
  const uint32_t c = pen.color;
  switch (pen.rop2) {
    case R2_COPYPEN:
      return walk_thin_segment_32(t, s, a, b, [c](uint32_t* p) { *p = c; });
    case R2_XORPEN:
      return walk_thin_segment_32(t, s, a, b, [c](uint32_t* p) { *p ^= c; });
    default:
      return walk_thin_segment_32(t, s, a, b,
                                  [c, rop2 = pen.rop2](uint32_t* p) { *p = rop2_apply(rop2, c, *p) & 0x00FFFFFF; });
  }
}

// One segment of a solid pen: its pixels or rows come in order and never
// repeat, so they go straight to the span writer.
void paint_segment_fast(const Target& t, const DcObject* dc, PointF a, PointF b) {
  Paint pen = pen_paint(dc, t.surface);
  if (pen.none) return;
  SpanPainter paint(t, pen);
  Stroke s = stroke_of(dc->pen);
  if (s.thin() && t.clip.size() == 1 && t.surface.bpp == 32) return paint_thin_segment_32(t, pen, s, a, b);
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
        if (xi == run_x1)
          ++run_x1;
        else
          --run_x0;
        return;
      }
      if (open) paint(run_y, run_x0, run_x1);
      run_y = yi, run_x0 = xi, run_x1 = xi + 1, open = true;
    });
    if (open) paint(run_y, run_x0, run_x1);
    return;
  }
  // A wide segment with square or flat ends is one convex quadrilateral.
  double hw = s.width / 2, dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  if (len == 0 || s.cap == Cap::Round) return paint_outline(t, dc, {a, b}, false);
  dx /= len, dy /= len;
  double ext = s.cap == Cap::Square ? hw : 0;
  PointF p0{a.x - dx * ext, a.y - dy * ext}, p1{b.x + dx * ext, b.y + dy * ext};
  scan_band(p0, p1, hw, t.bounds.top, t.bounds.bottom, paint);
}

}  // namespace
}  // namespace gdi

using namespace gdi;

// Draws from the current position to (x, y) and moves the position there.
BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  DcObject* dc = dc_from(hdc);
  if (solid_pen_paints_zero_on_zero(dc)) {
    dc->position = POINT{x, y};
    return TRUE;
  }
  Target t;
  if (!make_target(dc, t)) return FALSE;
  POINT from = dc->position;
  dc->position = POINT{x, y};
  if (t.empty()) return TRUE;
  PointF a{t.device_x(static_cast<double>(from.x)), t.device_y(static_cast<double>(from.y))};
  PointF b{t.device_x(static_cast<double>(x)), t.device_y(static_cast<double>(y))};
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
  if (pts && n >= 2 && solid_pen_paints_zero_on_zero(dc)) return TRUE;
  Target t;
  if (!make_target(dc, t) || !pts || n < 2) return FALSE;
  if (t.empty()) return TRUE;
  paint_outline(t, dc, to_device(t, pts, n), false);
  return TRUE;
}
