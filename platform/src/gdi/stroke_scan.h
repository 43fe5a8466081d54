// Row scanners shared by the figure files: convex polygons, disks and the
// pixel walk of one-pixel lines. Each hands rows to an emit(y, x0, x1) or
// pixels to an emit(x, y, step) callback; nothing here writes pixels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gdi/stroke.h"

namespace gdi {

constexpr double kCoordLimit = 1 << 29;

// Smallest integer >= v, for v within the coordinate range. Values within
// rounding noise of a whole number count as that number, so an edge through a
// pixel's point decides the same way whichever way it was computed.
inline int ceil_int(double v) {
  v = std::clamp(v - 1e-7, -kCoordLimit, kCoordLimit);
  int i = static_cast<int>(v);
  return i + (v > i);
}

// Rows of a convex polygon, scanning its two chains from the top vertex down.
template <class Emit>
void scan_convex(const PointF* p, int n, int row_begin, int row_end, Emit&& emit) {
  if (n < 3) return;
  int top = 0, bottom = 0;
  for (int i = 1; i < n; ++i) {
    if (p[i].y < p[top].y) top = i;
    if (p[i].y > p[bottom].y) bottom = i;
  }
  int y0 = std::max(ceil_int(p[top].y), row_begin), y1 = std::min(ceil_int(p[bottom].y), row_end);
  if (y0 >= y1) return;
  // One side of the polygon, walked downwards edge by edge; the edge in use
  // holds the row: from.y <= y < to.y.
  struct Chain {
    const PointF* p;
    int n, step, bottom;
    int from, to;
    double slope = 0;
    Chain(const PointF* pts, int count, int top, int dir, int bot)
        : p(pts), n(count), step(dir), bottom(bot), from(top), to(top) {}
    bool advance_to(double y) {
      if (to != from && p[to].y > y) return true;
      for (;;) {
        if (to != from) from = to;
        if (from == bottom) return false;
        to = from + step;
        if (to < 0) to += n;
        if (to >= n) to -= n;
        if (p[to].y > y) {
          slope = (p[to].x - p[from].x) / (p[to].y - p[from].y);
          return true;
        }
      }
    }
    double x_at(double y) const { return p[from].x + (y - p[from].y) * slope; }
  };
  Chain a{p, n, top, 1, bottom}, b{p, n, top, -1, bottom};
  for (int y = y0; y < y1; ++y) {
    if (!a.advance_to(y) || !b.advance_to(y)) break;
    double xa = a.x_at(y), xb = b.x_at(y);
    if (xa > xb) std::swap(xa, xb);
    int x0 = ceil_int(xa), x1 = ceil_int(xb);
    if (x0 < x1) emit(y, x0, x1);
  }
}

template <class Emit>
void scan_disk(PointF c, double r, int row_begin, int row_end, Emit&& emit) {
  if (r <= 0) return;
  int y0 = std::max(ceil_int(c.y - r), row_begin), y1 = std::min(ceil_int(c.y + r), row_end);
  for (int y = y0; y < y1; ++y) {
    double dy = y - c.y, h2 = r * r - dy * dy;
    if (h2 <= 0) continue;
    double h = std::sqrt(h2);
    int x0 = ceil_int(c.x - h), x1 = ceil_int(c.x + h);
    if (x0 < x1) emit(y, x0, x1);
  }
}

// The pixels of the line (x0,y0)-(x1,y1) for steps k in [k_first, k_last]:
// step k moves one pixel along the major axis; the other coordinate is the
// nearest pixel to the line there. A line passing exactly halfway between two
// pixels lights the upper one when it runs mostly across and the left one
// when it runs mostly down, whichever way it is drawn (GDI's diamond rule for
// cosmetic lines). Steps whose pixel falls outside `box` are skipped without
// being walked.
template <class Emit>
void walk_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t k_first, int64_t k_last, const RECT& box,
               Emit&& emit) {
  int64_t dx = x1 - x0, dy = y1 - y0;
  int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  bool x_major = adx >= ady;
  int64_t n = x_major ? adx : ady, minor = x_major ? ady : adx;
  int64_t m0 = x_major ? x0 : y0, s = x_major ? sx : sy;
  int64_t lo = x_major ? box.left : box.top, hi = (x_major ? box.right : box.bottom) - 1;
  int64_t klo = s > 0 ? lo - m0 : m0 - hi, khi = s > 0 ? hi - m0 : m0 - lo;
  k_first = std::max(k_first, klo);
  k_last = std::min({k_last, khi, n});
  if (k_first > k_last) return;
  if (n == 0) {
    if (x0 >= box.left && x0 < box.right && y0 >= box.top && y0 < box.bottom) emit(x0, y0, int64_t{0});
    return;
  }
  // The minor offset is k * minor / n rounded to nearest; a tie rounds
  // towards the smaller coordinate, which is a step back when the line
  // advances along the minor axis in the positive direction.
  int64_t minor_sign = x_major ? sy : sx;
  int64_t den = 2 * n;
  __int128 num = static_cast<__int128>(2) * k_first * minor + n - (minor_sign > 0 ? 1 : 0);
  int64_t q = static_cast<int64_t>(num / den), r = static_cast<int64_t>(num % den);
  int64_t step_minor = 2 * minor;
  for (int64_t k = k_first; k <= k_last; ++k) {
    int64_t x = x_major ? x0 + sx * k : x0 + sx * q;
    int64_t y = x_major ? y0 + sy * q : y0 + sy * k;
    if (x >= box.left && x < box.right && y >= box.top && y < box.bottom) emit(x, y, k);
    r += step_minor;
    if (r >= den) {
      r -= den;
      ++q;
    }
  }
}

}  // namespace gdi
