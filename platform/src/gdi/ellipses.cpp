// Ellipse, Arc and Pie. The path is the ellipse through the centres of the
// box's outer pixels: centre ((l + r - 1) / 2, (t + b - 1) / 2), radii
// ((r - l - 1) / 2, (b - t - 1) / 2); a solid pen paints the ring between
// the path grown and shrunk by half its width, the interior is what lies
// inside the path. Radials and the angles of Arc and Pie are measured about
// the centre of the box, ((l + r) / 2, (t + b) / 2), as GDI defines them.
#include <algorithm>
#include <cmath>

#include "gdi/figure.h"
#include "gdi/stroke_scan.h"

namespace gdi {
namespace {

constexpr double kTwoPi = 6.283185307179586;

struct EllipsePath {
  double cx = 0, cy = 0, a = 0, b = 0;
  double bx = 0, by = 0;  // centre of the box
  bool empty = true;
};

EllipsePath path_of(const Target& t, int left, int top, int right, int bottom) {
  EllipsePath e;
  double l = t.device_x(static_cast<double>(std::min(left, right))),
         r = t.device_x(static_cast<double>(std::max(left, right)));
  double tp = t.device_y(static_cast<double>(std::min(top, bottom))),
         b = t.device_y(static_cast<double>(std::max(top, bottom)));
  if (r - l < 1 || b - tp < 1) return e;
  e.cx = (l + r - 1) / 2;
  e.cy = (tp + b - 1) / 2;
  e.a = (r - l - 1) / 2;
  e.b = (b - tp - 1) / 2;
  e.bx = (l + r) / 2;
  e.by = (tp + b) / 2;
  e.empty = false;
  return e;
}

// Pixels whose point lies inside the ellipse of radii (a, b) about (cx, cy).
bool row_interval(const EllipsePath& e, double a, double b, int y, int& x0, int& x1) {
  if (a <= 0 || b <= 0) return false;
  double dy = (y - e.cy) / b, q = 1 - dy * dy;
  if (q <= 0) return false;
  double h = a * std::sqrt(q);
  x0 = ceil_int(e.cx - h);
  x1 = ceil_int(e.cx + h);
  return x0 < x1;
}

void interior_spans(const EllipsePath& e, const Target& t, std::vector<Span>& out) {
  int y0 = std::max(ceil_int(e.cy - e.b), static_cast<int>(t.bounds.top));
  int y1 = std::min(ceil_int(e.cy + e.b), static_cast<int>(t.bounds.bottom));
  int x0, x1;
  for (int y = y0; y < y1; ++y)
    if (row_interval(e, e.a, e.b, y, x0, x1)) out.push_back(Span{y, x0, x1});
}

// The ring a solid pen of width w paints.
void ring_spans(const EllipsePath& e, double w, const Target& t, std::vector<Span>& out) {
  double hw = w / 2, ao = e.a + hw, bo = e.b + hw, ai = e.a - hw, bi = e.b - hw;
  int y0 = std::max(ceil_int(e.cy - bo), static_cast<int>(t.bounds.top));
  int y1 = std::min(ceil_int(e.cy + bo), static_cast<int>(t.bounds.bottom));
  for (int y = y0; y < y1; ++y) {
    int o0, o1, i0, i1;
    if (!row_interval(e, ao, bo, y, o0, o1)) continue;
    if (!row_interval(e, ai, bi, y, i0, i1)) {
      out.push_back(Span{y, o0, o1});
      continue;
    }
    if (o0 < i0) out.push_back(Span{y, o0, i0});
    if (i1 < o1) out.push_back(Span{y, i1, o1});
  }
}

// Angle of a point about the box's centre, counter-clockwise from three
// o'clock (y grows downwards), in [0, 2pi).
double angle_of(const EllipsePath& e, double x, double y) {
  double a = std::atan2(-(y - e.by), x - e.bx);
  return a < 0 ? a + kTwoPi : a;
}

// The part of the plane between two radials, counter-clockwise from the
// start one. Membership is decided by cross products with the radials as
// given, so a pixel exactly on a radial is always in.
struct Wedge {
  double start = 0;
  double sweep = kTwoPi;  // counter-clockwise from start
  bool full = true;
  double sx = 1, sy = 0, ex = 1, ey = 0;  // radial directions, y up
  bool contains(const EllipsePath& e, double x, double y) const {
    if (full) return true;
    double px = x - e.bx, py = -(y - e.by);
    double after_start = sx * py - sy * px, before_end = px * ey - py * ex;
    if (sweep <= kTwoPi / 2) return after_start >= 0 && before_end >= 0;
    return !(after_start < 0 && before_end < 0);
  }
  // How far past the start radial an angle lies, for ordering dash steps.
  double offset(double angle) const { return std::fmod(angle - start + 2 * kTwoPi, kTwoPi); }
};

// The radials run from the box's centre through the two points; when they
// coincide the wedge is the whole ellipse. A radial through the centre itself
// points to three o'clock.
Wedge wedge_of(const EllipsePath& e, const Target& t, int xs, int ys, int xe, int ye) {
  double sx = t.device_x(static_cast<double>(xs)) - e.bx, sy = -(t.device_y(static_cast<double>(ys)) - e.by);
  double ex = t.device_x(static_cast<double>(xe)) - e.bx, ey = -(t.device_y(static_cast<double>(ye)) - e.by);
  if (sx == 0 && sy == 0) sx = 1;
  if (ex == 0 && ey == 0) ex = 1;
  Wedge w;
  w.sx = sx, w.sy = sy, w.ex = ex, w.ey = ey;
  w.start = std::atan2(sy, sx);
  if (w.start < 0) w.start += kTwoPi;
  w.full = sx * ey - sy * ex == 0 && sx * ex + sy * ey > 0;
  if (!w.full) {
    double end = std::atan2(ey, ex);
    w.sweep = std::fmod(end - w.start + 2 * kTwoPi, kTwoPi);
  }
  return w;
}

// Where the radial at `angle` from the box's centre meets the path.
PointF point_on_radial(const EllipsePath& e, double angle) {
  double ux = std::cos(angle), uy = -std::sin(angle);
  if (e.a <= 0 || e.b <= 0) return PointF{e.cx, e.cy};
  // |(o + t u - c) / (a, b)|^2 = 1, solved for t > 0.
  double ox = (e.bx - e.cx) / e.a, oy = (e.by - e.cy) / e.b, vx = ux / e.a, vy = uy / e.b;
  double qa = vx * vx + vy * vy, qb = 2 * (ox * vx + oy * vy), qc = ox * ox + oy * oy - 1;
  double disc = std::max(0.0, qb * qb - 4 * qa * qc);
  double t = (-qb + std::sqrt(disc)) / (2 * qa);
  return PointF{e.bx + t * ux, e.by + t * uy};
}

// The path from the start radial through the sweep, as short segments.
std::vector<PointF> flatten(const EllipsePath& e, double start, double sweep) {
  // Parametric angles of the two ends about the path's own centre.
  auto param = [&](PointF p) {
    double v = std::atan2(-(p.y - e.cy) / std::max(e.b, 1e-9), (p.x - e.cx) / std::max(e.a, 1e-9));
    return v < 0 ? v + kTwoPi : v;
  };
  PointF first = point_on_radial(e, start), last = point_on_radial(e, start + sweep);
  double t0 = param(first), t1 = param(last);
  double span = sweep >= kTwoPi ? kTwoPi : std::fmod(t1 - t0 + 2 * kTwoPi, kTwoPi);
  int steps = std::clamp(static_cast<int>(std::ceil(span * std::max(e.a, e.b) / 2)), 8, 4096);
  std::vector<PointF> pts{first};
  for (int i = 1; i < steps; ++i) {
    double t = t0 + span * i / steps;
    pts.push_back(PointF{e.cx + e.a * std::cos(t), e.cy - e.b * std::sin(t)});
  }
  pts.push_back(sweep >= kTwoPi ? first : last);
  return pts;
}

// The one-pixel ring's pixels inside the wedge; for dashes, ordered from
// the start radial (each pixel one dash step).
std::vector<POINT> thin_arc_pixels(const EllipsePath& e, const Wedge& w, const Target& t, bool ordered) {
  std::vector<Span> ring;
  ring_spans(e, 1, t, ring);
  std::vector<std::pair<double, POINT>> keyed;
  for (const Span& s : ring)
    for (int x = std::max<int>(s.x0, t.bounds.left); x < std::min<int>(s.x1, t.bounds.right); ++x)
      if (w.contains(e, x, s.y)) keyed.push_back({ordered ? w.offset(angle_of(e, x, s.y)) : 0, POINT{x, s.y}});
  if (ordered)
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<POINT> out;
  out.reserve(keyed.size());
  for (const auto& k : keyed) out.push_back(k.second);
  return out;
}

// The outline of the wedge's arc with the DC's pen.
void arc_outline(const EllipsePath& e, const Wedge& w, const DcObject* dc, const Target& t, SpanSet& out) {
  Stroke s = stroke_of(dc->pen);
  if (w.full && s.solid()) {
    std::vector<Span> ring;
    ring_spans(e, s.width, t, ring);
    for (const Span& r : ring) out.add(r);
    return;
  }
  if (s.thin()) {
    std::vector<POINT> px = thin_arc_pixels(e, w, t, !s.solid());
    return stroke_pixel_chain(px, w.full, s, out);
  }
  stroke_polyline(flatten(e, w.start, w.sweep), w.full, s, t.bounds, out);
}

struct Prologue {
  DcObject* dc = nullptr;
  Target t;
  EllipsePath e;
  bool ok = false;
  bool draw = false;
  Prologue(HDC hdc, int l, int tp, int r, int b) {
    dc = dc_from(hdc);
    ok = make_target(dc, t);
    if (!ok || t.empty()) return;
    e = path_of(t, l, tp, r, b);
    draw = !e.empty;
  }
};

}  // namespace
}  // namespace gdi

using namespace gdi;

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  Prologue p(hdc, left, top, right, bottom);
  if (!p.ok) return FALSE;
  if (!p.draw) return TRUE;
  std::vector<Span> interior;
  interior_spans(p.e, p.t, interior);
  SpanSet outline(p.t.bounds);
  if (!p.dc->pen->null_pen) arc_outline(p.e, Wedge{}, p.dc, p.t, outline);
  paint_figure(p.t, p.dc, std::move(interior), outline.take());
  return TRUE;
}

BOOL WINAPI Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  Prologue p(hdc, x1, y1, x2, y2);
  if (!p.ok) return FALSE;
  if (!p.draw || p.dc->pen->null_pen) return TRUE;
  Wedge w = wedge_of(p.e, p.t, x3, y3, x4, y4);
  SpanSet outline(p.t.bounds);
  arc_outline(p.e, w, p.dc, p.t, outline);
  paint_spans(p.t, pen_paint(p.dc, p.t.surface), outline.take());
  return TRUE;
}

// The wedge: the arc, then back to the centre and out along the start
// radial. When the radials coincide it is the whole ellipse with one radial.
BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2) {
  Prologue p(hdc, left, top, right, bottom);
  if (!p.ok) return FALSE;
  if (!p.draw) return TRUE;
  Wedge w = wedge_of(p.e, p.t, xr1, yr1, xr2, yr2);
  std::vector<Span> interior;
  SpanSet outline(p.t.bounds);
  {
    std::vector<Span> all;
    interior_spans(p.e, p.t, all);
    for (const Span& s : all) {
      int x0 = std::max<int>(s.x0, p.t.bounds.left), x1 = std::min<int>(s.x1, p.t.bounds.right);
      int run = x0;
      for (int x = x0; x <= x1; ++x) {
        bool in = x < x1 && w.contains(p.e, x, s.y);
        if (!in) {
          if (run < x) interior.push_back(Span{s.y, run, x});
          run = x + 1;
        }
      }
    }
  }
  if (!p.dc->pen->null_pen) {
    Stroke s = stroke_of(p.dc->pen);
    PointF centre{p.e.bx, p.e.by};
    std::vector<PointF> arc = flatten(p.e, w.start, w.sweep);
    if (s.thin() && s.solid()) {
      // Ring pixels of the wedge and the two radials as one-pixel lines.
      for (const POINT& q : thin_arc_pixels(p.e, w, p.t, false)) outline.add(q.y, q.x, q.x + 1);
      stroke_polyline({arc.back(), centre, arc.front()}, false, Stroke{1, Cap::Square, Join::Round, {}}, p.t.bounds, outline);
    } else {
      std::vector<PointF> path{centre};
      path.insert(path.end(), arc.begin(), arc.end());
      stroke_polyline(path, true, s, p.t.bounds, outline);
    }
  }
  paint_figure(p.t, p.dc, std::move(interior), outline.take());
  return TRUE;
}
