// Lines, polygons, rectangles, pixels and pictures: mapped to the destination,
// then recorded into the path being built or drawn.
#include "picture/metafile_canvas.h"

#include <algorithm>

#include "picture/render_raster.h"

namespace picture {

// This reads map_ as it stands, so callers run map() first.
std::vector<POINT> MetafileCanvas::to_device(const std::vector<POINT>& logical) const {
  std::vector<POINT> out(logical.size());
  for (size_t i = 0; i < logical.size(); ++i)
    out[i] = POINT{round(map_.x(logical[i].x, logical[i].y)), round(map_.y(logical[i].x, logical[i].y))};
  return out;
}

void MetafileCanvas::move_to(double x, double y) {
  POINT p = point(x, y);
  if (recording_) {
    if (!record_points(1)) return;
    // A move while recording starts a new one-point subpath.
    path_.push_back({p});
    path_closed_.push_back(false);
    path_position_ = p;
    return;
  }
  MoveToEx(dc_, p.x, p.y, nullptr);
  position_device_ = p;
}

void MetafileCanvas::line_to(double x, double y) {
  POINT p = point(x, y);
  if (recording_) {
    if (!record_points(1)) return;
    // A line with no subpath yet starts one at the path's current position.
    if (path_.empty()) {
      path_.push_back({path_position_});
      path_closed_.push_back(false);
    }
    path_.back().push_back(p);
    path_position_ = p;
    return;
  }
  const POINT from = position_device_;
  // The position moves even when the budget refuses the line, so later lines start from the right
  // place.
  position_device_ = p;
  if (within_guard(from, p)) {
    const POINT segment[2] = {from, p};
    // The DC's own current position is the line's start, so only the end point is passed. The line
    // is priced as a two-point open outline.
    if (pay(budget_.outline(segment, 2, false, pen_width_))) LineTo(dc_, p.x, p.y);
    return;
  }
  out_polyline({from, p});
  // out_polyline does not move the DC's position, so it is set here to match position_device_.
  MoveToEx(dc_, p.x, p.y, nullptr);
}

void MetafileCanvas::polyline(const std::vector<POINT>& logical, bool from_current) {
  map();
  std::vector<POINT> pts = to_device(logical);
  if (recording_) {
    if (!record_points(pts.size())) return;
    if (from_current) {
      if (path_.empty()) path_.push_back({path_position_}), path_closed_.push_back(false);
      path_.back().insert(path_.back().end(), pts.begin(), pts.end());
    } else if (!pts.empty()) {
      path_.push_back(pts);
      path_closed_.push_back(false);
    }
    if (!pts.empty()) path_position_ = pts.back();
    return;
  }
  // The from-current form draws from the current position through all the given points.
  if (from_current) pts.insert(pts.begin(), position_device_);
  out_polyline(pts);
  if (from_current && !pts.empty()) {
    MoveToEx(dc_, pts.back().x, pts.back().y, nullptr);
    position_device_ = pts.back();
  }
}

void MetafileCanvas::polygon(const std::vector<POINT>& logical) {
  map();
  std::vector<POINT> pts = to_device(logical);
  if (recording_) {
    if (!record_points(pts.size())) return;
    path_.push_back(pts);
    path_closed_.push_back(true);
    return;
  }
  out_polygon(pts);
}

void MetafileCanvas::poly_polygon(const std::vector<POINT>& logical, const std::vector<size_t>& counts) {
  map();
  std::vector<POINT> all = to_device(logical);
  std::vector<std::vector<POINT>> rings;
  size_t at = 0;
  for (size_t n : counts) {
    // Written as a subtraction so at + n cannot overflow. A count that runs past the points ends
    // the split, and the points left over are dropped.
    if (n > all.size() - at) break;
    rings.emplace_back(all.begin() + static_cast<ptrdiff_t>(at), all.begin() + static_cast<ptrdiff_t>(at + n));
    at += n;
  }
  if (recording_) {
    // The path is charged for every mapped point, including any left over after the counts run
    // out.
    if (!record_points(all.size())) return;
    for (auto& r : rings) {
      path_.push_back(std::move(r));
      path_closed_.push_back(true);
    }
    return;
  }
  fill_device_polygons(rings, true, true);
}

void MetafileCanvas::poly_polyline(const std::vector<POINT>& logical, const std::vector<size_t>& counts) {
  size_t at = 0;
  for (size_t n : counts) {
    if (n > logical.size() - at) break;
    // Each piece is its own polyline, never joined to the current position, and each is paid for
    // separately.
    polyline(std::vector<POINT>(logical.begin() + static_cast<ptrdiff_t>(at), logical.begin() + static_cast<ptrdiff_t>(at + n)));
    at += n;
  }
}

void MetafileCanvas::rectangle(double l, double t, double r, double b) {
  const Affine& m = map();
  if (!m.axis_aligned() || recording_ || !within_guard(point(l, t), point(r, b))) {
    // The logical corners go through polygon, so the map places each corner and a rotated
    // rectangle comes out as a rotated quadrilateral.
    polygon({POINT{round(l), round(t)}, POINT{round(r), round(t)}, POINT{round(r), round(b)}, POINT{round(l), round(b)}});
    return;
  }
  POINT p0 = point(l, t), p1 = point(r, b);
  if (!pay(figure_in_box(p0, p1))) return;
  Rectangle(dc_, std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x), std::max(p0.y, p1.y));
}

void MetafileCanvas::set_pixel(double x, double y, COLORREF c) {
  POINT p = point(x, y);
  if (!pay(1)) return;
  SetPixelV(dc_, p.x, p.y, c & 0x00FFFFFF);
}

void MetafileCanvas::draw_image(const RasterImage& image, double x, double y, double cx, double cy, int64_t sx,
                                int64_t sy, int64_t sw, int64_t sh, DWORD rop) {
  POINT p0 = point(x, y), p1 = point(x + cx, y + cy);
  // The price is the destination area plus every source pixel. For example, a 100 × 100 image onto
  // a 200 × 50 box on the page costs 10001 + 10000.
  const uint64_t source = static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height);
  if (!pay(budget_.box(std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x), std::max(p0.y, p1.y)) + source))
    return;
  render_raster(image, dc_, p0.x, p0.y, p1.x - p0.x, p1.y - p0.y, SourceRect{sx, sy, sw, sh}, rop);
}

void MetafileCanvas::pat_blt(double x, double y, double cx, double cy, DWORD rop) {
  POINT p0 = point(x, y), p1 = point(x + cx, y + cy);
  if (!pay(budget_.box(std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x), std::max(p0.y, p1.y)) +
           pattern_units_))
    return;
  // PatBlt gets the top-left corner and absolute sizes, so a rectangle given with reversed corners
  // still covers the same area.
  PatBlt(dc_, std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::abs(p1.x - p0.x), std::abs(p1.y - p0.y), rop);
}

}  // namespace picture
