// Curves flattened in destination coordinates: Bezier splines, arcs, pies,
// chords, ellipses and rounded rectangles. Axis-aligned ones that stay near
// the page go to GDI's own ellipse calls instead.
#include "picture/metafile_canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace picture {

void MetafileCanvas::poly_bezier(const std::vector<POINT>& logical, bool from_current) {
  // flattened in destination coordinates, 16 steps per curve
  map();
  std::vector<POINT> ctl = to_device(logical);
  std::vector<POINT> out;
  POINT start;
  size_t i = 0;
  if (from_current) {
    // While a path is being recorded, the current position is the path's own position, not the
    // DC's.
    start = recording_ ? path_position_ : position_device_;
  } else {
    if (ctl.empty()) return;
    start = ctl[0];
    i = 1;
  }
  out.push_back(start);
  // Each curve takes three control points after the end of the one before. Leftover points that do
  // not make a full curve are ignored.
  for (; i + 3 <= ctl.size(); i += 3) {
    const POINT p0 = out.back(), p1 = ctl[i], p2 = ctl[i + 1], p3 = ctl[i + 2];
    for (int k = 1; k <= 16; ++k) {
      double t = k / 16.0, u = 1 - t;
      double x = u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x;
      double y = u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y;
      out.push_back(POINT{round(x), round(y)});
    }
    // Snapping to the exact control point keeps rounding from drifting the start of the next
    // curve.
    out.back() = p3;
  }
  if (recording_) {
    if (!record_points(out.size())) return;
    if (from_current && !path_.empty()) {
      // The first point is skipped because it repeats the end of the subpath being continued.
      path_.back().insert(path_.back().end(), out.begin() + 1, out.end());
    } else {
      path_.push_back(out);
      path_closed_.push_back(false);
    }
    path_position_ = out.back();
    return;
  }
  out_polyline(out);
  // Only the from-current form moves the current position; a plain Bezier leaves it where it was.
  if (from_current) {
    MoveToEx(dc_, out.back().x, out.back().y, nullptr);
    position_device_ = out.back();
  }
}

void MetafileCanvas::flattened_arc(std::vector<POINT>& out, double l, double t, double r, double b, double a0,
                                   double sweep) {
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = std::fabs(r - l) / 2, ry = std::fabs(b - t) / 2;
  // map() here also refreshes map_, which the loop below reads directly.
  const double size = (rx + ry) * map().scale();
  const double wanted = size * std::fabs(sweep) / 4;  // a step per 4 pixels of curve, 4 to 720 of them
  // The negated test also sends NaN to 4 steps. Example: rx = ry = 50, scale 1 and a full turn
  // give a wanted value of about 157, so 158 points are produced.
  const int steps = !(wanted > 4) ? 4 : wanted > 720 ? 720 : static_cast<int>(wanted);
  for (int k = 0; k <= steps; ++k) {
    double a = a0 + sweep * k / steps;
    // Sine is subtracted because the page's y grows downward, so angles run counterclockwise as
    // seen.
    double x = cx + rx * std::cos(a), y = cy - ry * std::sin(a);
    out.push_back(POINT{round(map_.x(x, y)), round(map_.y(x, y))});
  }
}

void MetafileCanvas::round_rect(double l, double t, double r, double b, double w, double h) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  // Corner sizes are clamped to the rectangle, so oversized radii give an ellipse rather than
  // crossing arcs.
  w = std::min(std::fabs(w), r - l);
  h = std::min(std::fabs(h), b - t);
  const double pi = std::numbers::pi;
  std::vector<POINT> pts;
  // The quarter arcs run counterclockwise: top right, top left, bottom left, bottom right. The
  // polygon's straight edges join them.
  flattened_arc(pts, r - w, t, r, t + h, 0, pi / 2);
  flattened_arc(pts, l, t, l + w, t + h, pi / 2, pi / 2);
  flattened_arc(pts, l, b - h, l + w, b, pi, pi / 2);
  flattened_arc(pts, r - w, b - h, r, b, 3 * pi / 2, pi / 2);
  if (recording_) {
    if (!record_points(pts.size())) return;
    path_.push_back(pts);
    path_closed_.push_back(true);
    return;
  }
  out_polygon(pts);
}

void MetafileCanvas::ellipse(double l, double t, double r, double b) {
  const Affine& m = map();
  // GDI's Ellipse is used only for an unrotated figure that is drawn now and lies within the guard
  // box. Any other case is flattened.
  if (!m.axis_aligned() || recording_ || !within_guard(point(l, t), point(r, b))) {
    std::vector<POINT> pts;
    flattened_arc(pts, l, t, r, b, 0, 2 * std::numbers::pi);
    if (recording_) {
      if (!record_points(pts.size())) return;
      path_.push_back(pts);
      path_closed_.push_back(true);
    } else {
      out_polygon(pts);
    }
    return;
  }
  POINT p0 = point(l, t), p1 = point(r, b);
  if (!pay(figure_in_box(p0, p1))) return;
  Ellipse(dc_, std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x), std::max(p0.y, p1.y));
}

void MetafileCanvas::arc(ArcKind kind, double l, double t, double r, double b, double x1, double y1, double x2,
                         double y2) {
  const Affine& m = map();
  // A negative determinant means the map flips the picture, which reverses the apparent direction
  // of the arc.
  const bool mirrored = (m.a * m.d - m.b * m.c) < 0;
  // GDI draws counterclockwise on the device; a mirroring map or the
  // clockwise direction swaps the two radial points
  if (mirrored != state_.arc_clockwise) std::swap(x1, x2), std::swap(y1, y2);
  // Chords are always flattened. Only arcs and pies go to GDI directly.
  if (m.axis_aligned() && kind != ArcKind::Chord && !recording_ && within_guard(point(l, t), point(r, b))) {
    POINT p0 = point(l, t), p1 = point(r, b), s = point(x1, y1), e = point(x2, y2);
    int L = std::min(p0.x, p1.x), T = std::min(p0.y, p1.y), R = std::max(p0.x, p1.x), B = std::max(p0.y, p1.y);
    if (!pay(figure_in_box(p0, p1))) return;
    if (kind == ArcKind::Arc)
      Arc(dc_, L, T, R, B, s.x, s.y, e.x, e.y);
    else
      Pie(dc_, L, T, R, B, s.x, s.y, e.x, e.y);
    return;
  }
  // in logical space, counterclockwise as seen on a y-down page
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = nonzero(std::fabs(r - l) / 2), ry = nonzero(std::fabs(b - t) / 2);
  // Dividing by the radii turns the radial points into angles on the ellipse. The y axis is
  // negated for the y-down page.
  double a0 = std::atan2(-(y1 - cy) / ry, (x1 - cx) / rx), a1 = std::atan2(-(y2 - cy) / ry, (x2 - cx) / rx);
  if (mirrored != state_.arc_clockwise) std::swap(a0, a1);  // back to the recorded order, then sweep the other way
  double sweep = a1 - a0;
  // The sweep is forced strictly negative for clockwise and strictly positive otherwise. Equal
  // angles therefore give a full turn of 2π.
  if (mirrored != state_.arc_clockwise) {
    while (sweep >= 0) sweep -= 2 * std::numbers::pi;
  } else {
    while (sweep <= 0) sweep += 2 * std::numbers::pi;
  }
  std::vector<POINT> pts;
  flattened_arc(pts, l, t, r, b, a0, sweep);
  // A pie closes through the centre, so its polygon gets the centre as a last point.
  if (kind == ArcKind::Pie) pts.push_back(point(cx, cy));
  if (recording_) {
    if (!record_points(pts.size())) return;
    path_.push_back(pts);
    // An arc stays an open subpath; pies and chords are closed.
    path_closed_.push_back(kind != ArcKind::Arc);
    return;
  }
  if (kind == ArcKind::Arc)
    out_polyline(pts);
  else
    out_polygon(pts);
}

}  // namespace picture
