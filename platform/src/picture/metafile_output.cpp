// Figures handed to GDI. A figure that reaches far past the clip box is cut
// to the guard box first: GDI walks every row of a figure, and what lies
// beyond the guard can never show.
#include "picture/metafile_canvas.h"

#include <algorithm>
#include <cmath>

namespace picture {
namespace {

// How far past the clip box a figure is kept: further than its pen reaches
// (a mitred corner reaches out several widths), so cut edges never show.
LONG guard_margin(int pen_width) { return 6 * static_cast<LONG>(pen_width) + 16; }

// Liang-Barsky: the part of segment a-b inside box (right/bottom included).
bool clip_segment(const RECT& box, double& ax, double& ay, double& bx, double& by) {
  double t0 = 0, t1 = 1;
  const double dx = bx - ax, dy = by - ay;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax - box.left, box.right - ax, ay - box.top, box.bottom - ay};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  const double x0 = ax + t0 * dx, y0 = ay + t0 * dy, x1 = ax + t1 * dx, y1 = ay + t1 * dy;
  ax = x0, ay = y0, bx = x1, by = y1;
  return true;
}

// Sutherland-Hodgman: the polygon cut to the box.
std::vector<POINT> clip_polygon(const std::vector<POINT>& in, const RECT& box) {
  std::vector<std::pair<double, double>> poly;
  for (const POINT& p : in) poly.emplace_back(p.x, p.y);
  for (int edge = 0; edge < 4 && !poly.empty(); ++edge) {
    auto inside = [&](const std::pair<double, double>& p) {
      switch (edge) {
        case 0: return p.first >= box.left;
        case 1: return p.first <= box.right;
        case 2: return p.second >= box.top;
        default: return p.second <= box.bottom;
      }
    };
    auto cross = [&](const std::pair<double, double>& a, const std::pair<double, double>& b) {
      double t;
      switch (edge) {
        case 0: t = (box.left - a.first) / (b.first - a.first); break;
        case 1: t = (box.right - a.first) / (b.first - a.first); break;
        case 2: t = (box.top - a.second) / (b.second - a.second); break;
        default: t = (box.bottom - a.second) / (b.second - a.second); break;
      }
      return std::make_pair(a.first + t * (b.first - a.first), a.second + t * (b.second - a.second));
    };
    std::vector<std::pair<double, double>> out;
    for (size_t i = 0; i < poly.size(); ++i) {
      const auto& cur = poly[i];
      const auto& prev = poly[(i + poly.size() - 1) % poly.size()];
      if (inside(cur)) {
        if (!inside(prev)) out.push_back(cross(prev, cur));
        out.push_back(cur);
      } else if (inside(prev)) {
        out.push_back(cross(prev, cur));
      }
    }
    poly = std::move(out);
  }
  std::vector<POINT> result;
  for (const auto& [x, y] : poly) result.push_back(POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))});
  return result;
}

}  // namespace

void MetafileCanvas::set_guard(int pen_width) {
  const LONG m = guard_margin(pen_width);
  pen_width_ = pen_width;
  guard_ = RECT{clip_box_.left - m, clip_box_.top - m, clip_box_.right + m, clip_box_.bottom + m};
}

uint64_t MetafileCanvas::figure_in_box(POINT a, POINT b) const {
  const POINT corners[4] = {a, POINT{b.x, a.y}, b, POINT{a.x, b.y}};
  return budget_.box(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)) +
         budget_.outline(corners, 4, true, pen_width_) + pattern_units_;
}

bool MetafileCanvas::within_guard(const POINT* pts, size_t n) const {
  for (size_t i = 0; i < n; ++i)
    if (pts[i].x < guard_.left || pts[i].x > guard_.right || pts[i].y < guard_.top || pts[i].y > guard_.bottom)
      return false;
  return true;
}

void MetafileCanvas::out_polyline(const std::vector<POINT>& pts) {
  if (pts.size() < 2) return;
  if (!pay(budget_.outline(pts.data(), pts.size(), false, pen_width_))) return;
  if (within_guard(pts.data(), pts.size())) {
    Polyline(dc_, pts.data(), static_cast<int>(pts.size()));
    return;
  }
  // the visible pieces, each drawn as a polyline of its own
  std::vector<POINT> run;
  auto flush = [&] {
    if (run.size() >= 2) Polyline(dc_, run.data(), static_cast<int>(run.size()));
    run.clear();
  };
  for (size_t i = 1; i < pts.size(); ++i) {
    double ax = pts[i - 1].x, ay = pts[i - 1].y, bx = pts[i].x, by = pts[i].y;
    if (!clip_segment(guard_, ax, ay, bx, by)) {
      flush();
      continue;
    }
    const POINT a{static_cast<LONG>(std::lround(ax)), static_cast<LONG>(std::lround(ay))};
    const POINT b{static_cast<LONG>(std::lround(bx)), static_cast<LONG>(std::lround(by))};
    if (run.empty() || run.back().x != a.x || run.back().y != a.y) {
      flush();
      run.push_back(a);
    }
    run.push_back(b);
  }
  flush();
}

void MetafileCanvas::out_polygon(const std::vector<POINT>& pts) {
  if (pts.size() < 2) return;
  if (!pay(budget_.fill(pts.data(), pts.size()) + budget_.outline(pts.data(), pts.size(), true, pen_width_) +
           pattern_units_))
    return;
  if (within_guard(pts.data(), pts.size())) {
    Polygon(dc_, pts.data(), static_cast<int>(pts.size()));
    return;
  }
  std::vector<POINT> cut = clip_polygon(pts, guard_);
  if (cut.size() >= 3) Polygon(dc_, cut.data(), static_cast<int>(cut.size()));
}


// Several closed rings filled as one figure: one polygon that walks every
// ring and comes back along the same bridges, which cancel out under both
// fill modes; then each ring's outline with the pen.
void MetafileCanvas::fill_device_polygons(const std::vector<std::vector<POINT>>& rings, bool stroke, bool fill) {
  std::vector<const std::vector<POINT>*> usable;
  for (const auto& r : rings)
    if (r.size() >= 2) usable.push_back(&r);
  if (usable.empty()) return;
  if (usable.size() == 1 && stroke && fill) {
    out_polygon(*usable[0]);
    return;
  }
  if (fill) {
    std::vector<std::vector<POINT>> cut;
    for (const auto* r : usable) {
      cut.push_back(within_guard(r->data(), r->size()) ? *r : clip_polygon(*r, guard_));
      if (cut.back().empty()) cut.pop_back();
    }
    std::vector<POINT> walk;
    for (const auto& r : cut) {
      walk.insert(walk.end(), r.begin(), r.end());
      walk.push_back(r.front());
    }
    for (size_t i = cut.size() > 0 ? cut.size() - 1 : 0; i-- > 1;) walk.push_back(cut[i].front());
    if (!pay(budget_.fill(walk.data(), walk.size()) + pattern_units_)) return;
    HGDIOBJ pen = SelectObject(dc_, GetStockObject(NULL_PEN));
    if (walk.size() >= 3) Polygon(dc_, walk.data(), static_cast<int>(walk.size()));
    SelectObject(dc_, pen);
  }
  if (stroke) {
    for (const auto* r : usable) {
      std::vector<POINT> closed(*r);
      closed.push_back(r->front());
      out_polyline(closed);
    }
  }
}

}  // namespace picture
