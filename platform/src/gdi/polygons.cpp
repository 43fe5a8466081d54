// Polygon and Rectangle: interiors by scanlines, outlines by the stroker.
#include <algorithm>

#include "gdi/figure.h"
#include "gdi/stroke_scan.h"

namespace gdi {

void paint_figure(const Target& t, const DcObject* dc, std::vector<Span> interior, std::vector<Span> outline) {
  Paint pen = pen_paint(dc, t.surface);
  Paint brush = brush_paint(dc, dc->brush, t.surface);
  normalize_spans(interior);
  if (pen.none) return paint_spans(t, brush, interior);
  normalize_spans(outline);
  paint_spans(t, brush, subtract_spans(interior, outline));
  paint_spans(t, pen, outline);
}

namespace {

// Rows of a polygon's interior: pixel (x, y) is inside when the point is, by
// the alternate (even-odd) or winding rule; left edges in, right edges out.
// Edges enter an active list at their first row and leave it after their
// last, so a row costs the edges that cross it, not every edge. Spans are cut
// to the box, so a row holds at most half its width of them however many
// edges cross it outside.
void scan_polygon(const std::vector<PointF>& p, bool winding, const RECT& box, std::vector<Span>& out) {
  const int row_begin = box.top, row_end = box.bottom;
  if (p.size() < 3) return;
  double ymin = p[0].y, ymax = p[0].y;
  for (const PointF& q : p) {
    ymin = std::min(ymin, q.y);
    ymax = std::max(ymax, q.y);
  }
  const int y0 = std::max(ceil_int(ymin), row_begin), y1 = std::min(ceil_int(ymax), row_end);
  if (y0 >= y1) return;
  // An edge crosses the rows y with low <= y < high (its two ends' y, in
  // either order); its x there is taken from the edge as drawn, a to b.
  struct Edge {
    uint32_t from;   // the edge runs from p[from] to the next point
    int first, end;  // rows [first, end), within [y0, y1)
  };
  auto row_at_or_after = [](double v) { return static_cast<int>(std::clamp(std::ceil(v), -kCoordLimit, kCoordLimit)); };
  std::vector<Edge> edges;
  for (size_t i = 0; i < p.size(); ++i) {
    const PointF &a = p[i], &b = p[(i + 1) % p.size()];
    if (a.y == b.y) continue;
    const int first = std::max(row_at_or_after(std::min(a.y, b.y)), y0);
    const int end = std::min(row_at_or_after(std::max(a.y, b.y)), y1);
    if (first < end) edges.push_back(Edge{static_cast<uint32_t>(i), first, end});
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& e, const Edge& f) { return e.first < f.first; });
  struct Crossing {
    double x;
    int dir;
  };
  std::vector<const Edge*> active;
  std::vector<Crossing> xs;
  size_t next = 0;
  for (int y = y0; y < y1; ++y) {
    if (active.empty() && next < edges.size() && edges[next].first > y) y = edges[next].first;  // skip empty rows
    if (active.empty() && next == edges.size()) break;
    std::erase_if(active, [y](const Edge* e) { return e->end <= y; });
    while (next < edges.size() && edges[next].first <= y) active.push_back(&edges[next++]);
    xs.clear();
    for (const Edge* e : active) {
      const PointF &a = p[e->from], &b = p[(e->from + 1) % p.size()];
      xs.push_back(Crossing{a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), a.y < b.y ? 1 : -1});
    }
    std::sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    int count = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      count = winding ? count + xs[i].dir : count + 1;
      bool inside = winding ? count != 0 : (count & 1) != 0;
      if (!inside) continue;
      int x0 = std::max<int>(ceil_int(xs[i].x), box.left), x1 = std::min<int>(ceil_int(xs[i + 1].x), box.right);
      if (x0 < x1) out.push_back(Span{y, x0, x1});
    }
  }
}

}  // namespace
}  // namespace gdi

using namespace gdi;

// The outline runs through the points and closes itself; the interior is
// filled by the DC's polygon fill mode (alternate by default).
BOOL WINAPI Polygon(HDC hdc, CONST POINT* pts, int n) {
  DcObject* dc = dc_from(hdc);
  Target t;
  if (!make_target(dc, t) || !pts || n < 2) return FALSE;
  if (t.empty()) return TRUE;
  std::vector<PointF> p = to_device(t, pts, n);
  std::vector<Span> interior;
  scan_polygon(p, dc->poly_fill_mode == WINDING, t.bounds, interior);
  SpanSet outline(t.bounds);
  if (!dc->pen->null_pen) stroke_polyline(p, true, stroke_of(dc->pen), t.bounds, outline);
  paint_figure(t, dc, std::move(interior), outline.take());
  return TRUE;
}

// The pen runs along left..right-1 and top..bottom-1; the interior is what
// lies inside that path, so with no pen the figure is one pixel smaller.
BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  DcObject* dc = dc_from(hdc);
  Target t;
  if (!make_target(dc, t)) return FALSE;
  if (t.empty()) return TRUE;
  double l = t.device_x(static_cast<double>(std::min(left, right))),
         r = t.device_x(static_cast<double>(std::max(left, right))) - 1;
  double tp = t.device_y(static_cast<double>(std::min(top, bottom))),
         b = t.device_y(static_cast<double>(std::max(top, bottom))) - 1;
  if (r < l || b < tp) return TRUE;  // an empty box draws nothing
  std::vector<Span> interior;
  SpanSet outline(t.bounds);
  int y0 = std::max(ceil_int(tp), static_cast<int>(t.bounds.top)),
      y1 = std::min(ceil_int(b), static_cast<int>(t.bounds.bottom));
  int x0 = std::max(ceil_int(l), static_cast<int>(t.bounds.left) - 1),
      x1 = std::min(ceil_int(r), static_cast<int>(t.bounds.right) + 1);
  if (x0 < x1)
    for (int y = y0; y < y1; ++y) interior.push_back(Span{y, x0, x1});
  if (!dc->pen->null_pen)
    stroke_polyline({{l, tp}, {r, tp}, {r, b}, {l, b}}, true, stroke_of(dc->pen), t.bounds, outline);
  paint_figure(t, dc, std::move(interior), outline.take());
  return TRUE;
}
