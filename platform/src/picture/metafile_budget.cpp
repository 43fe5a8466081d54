/*
 * Prices each figure by what it covers within the page rectangle and charges that price against a
 * fixed number of units. Every price is built from overlap, the length of a span that falls inside
 * the page. The segment, outline and fill methods price strokes and fills, and box prices areas.
 * spend takes a price and latches the budget as exhausted at the first price it refuses.
 */
#include "picture/metafile_budget.h"

#include <algorithm>

namespace picture {

namespace {

// The length of [a, b] that lies within [lo, hi].
uint64_t overlap(int64_t a, int64_t b, int64_t lo, int64_t hi) {
  // Endpoints may come in either order. Disjoint or touching spans give 0: for example, [15, 20]
  // against [0, 10] clamps to from 15 and to 10.
  if (a > b) std::swap(a, b);
  const int64_t from = std::max(a, lo), to = std::min(b, hi);
  return to > from ? static_cast<uint64_t>(to - from) : 0;
}

}  // namespace

bool WorkBudget::spend(uint64_t units) {
  // Comparing against the remainder avoids overflowing spent_ + units. The exhausted_ check keeps
  // every later call refused, even a cheap one.
  if (exhausted_ || units > units_ - spent_) {
    exhausted_ = true;
    return false;
  }
  spent_ += units;
  return true;
}

// Example: page 0..100 square, a (10,10), b (60,30), pen 3 gives 50 columns + 20 rows + 1 + 2 × 3
// = 77.
uint64_t WorkBudget::segment(POINT a, POINT b, int pen_width) const {
  const uint64_t reach = static_cast<uint64_t>(std::max(1, pen_width));
  // The page is widened by the pen's reach on each side, so a line just off the page whose ink
  // still reaches onto it is charged.
  return overlap(a.x, b.x, page_.left - static_cast<int64_t>(reach), page_.right + static_cast<int64_t>(reach)) +
         overlap(a.y, b.y, page_.top - static_cast<int64_t>(reach), page_.bottom + static_cast<int64_t>(reach)) + 1 +
         2 * std::min<uint64_t>(reach, static_cast<uint64_t>(std::max<LONG>(0, page_.bottom - page_.top)));
}

uint64_t WorkBudget::outline(const POINT* pts, size_t n, bool closed, int pen_width) const {
  if (n == 0) return 0;
  // The first point is priced as a zero-length segment, which pays for its cap and for a lone
  // point.
  uint64_t units = segment(pts[0], pts[0], pen_width);
  for (size_t i = 1; i < n; ++i) units += segment(pts[i - 1], pts[i], pen_width);
  // A closing segment is charged only for more than two points; two points would retrace the same
  // line.
  if (closed && n > 2) units += segment(pts[n - 1], pts[0], pen_width);
  return units;
}

uint64_t WorkBudget::fill(const POINT* pts, size_t n) const {
  if (n == 0) return 0;
  int64_t left = pts[0].x, right = pts[0].x, top = pts[0].y, bottom = pts[0].y;
  uint64_t rows = 0;
  for (size_t i = 0; i < n; ++i) {
    left = std::min<int64_t>(left, pts[i].x), right = std::max<int64_t>(right, pts[i].x);
    top = std::min<int64_t>(top, pts[i].y), bottom = std::max<int64_t>(bottom, pts[i].y);
    // The modulo includes the closing edge. For the triangle (0,0), (10,0), (0,10) the edges cross
    // 0 + 10 + 10 = 20 rows, adding 80 to a box of 11 × 11 + 1 = 122.
    rows += overlap(pts[i].y, pts[(i + 1) % n].y, page_.top, page_.bottom);
  }
  return box(left, top, right + 1, bottom + 1) + 4 * rows;
}

uint64_t WorkBudget::box(int64_t left, int64_t top, int64_t right, int64_t bottom) const {
  // The + 1 makes even an empty or off-page box cost something, so repeating it cannot be free.
  return overlap(left, right, page_.left, page_.right) * overlap(top, bottom, page_.top, page_.bottom) + 1;
}

}  // namespace picture
