// FloodFill and ExtFloodFill: the 4-connected area around the seed, painted
// run by run with the brush as the scan finds it.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "gdi/pixel_quads.h"
#include "gdi/raster.h"

using namespace gdi;

namespace gdi {
namespace {

// One row of the page, read as surface pixel values.
struct Row32 {
  const Surface& s;
  const uint32_t* row = nullptr;
  void select(int y) { row = s.row32(y); }
  uint32_t at(int x) const { return row[x] & 0x00FFFFFF; }
};

struct Row1 {
  const Surface& s;
  int y = 0;
  void select(int row) { y = row; }
  uint32_t at(int x) const { return read_pixel(s, x, y); }
};

// Which pixels a fill has taken, when painting cannot tell: one byte per pixel
// of the clip's bounds holding the number of the fill that took it. The map
// stays with the thread and each fill takes the next number, so a fill neither
// allocates nor clears it (only when the numbers wrap round).
class TakenMap {
 public:
  uint8_t* begin_fill(size_t pixels) {
    if (map_.size() < pixels) {
      map_.assign(pixels, 0);
      fill_ = 0;
    }
    if (++fill_ == 0) {
      std::fill(map_.begin(), map_.end(), uint8_t{0});
      fill_ = 1;
    }
    return map_.data();
  }
  uint8_t fill() const { return fill_; }

 private:
  std::vector<uint8_t> map_;
  uint8_t fill_ = 0;
};

// Sets n bytes to v. Most runs of a maze or a corridor are a few pixels long,
// where a call to memset costs more than the stores.
inline void mark_taken(uint8_t* p, int n, uint8_t v) {
  if (n >= 16) {
    std::memset(p, v, static_cast<size_t>(n));
    return;
  }
  uint64_t w = 0x0101010101010101ull * v;
  if (n >= 8) {
    std::memcpy(p, &w, 8);
    std::memcpy(p + n - 8, &w, 8);
  } else if (n >= 4) {
    uint32_t w4 = static_cast<uint32_t>(w);
    std::memcpy(p, &w4, 4);
    std::memcpy(p + n - 4, &w4, 4);
  } else {
    for (int i = 0; i < n; ++i) p[i] = v;
  }
}

// The area being filled, one row at a time: open(x) tells a pixel that
// belongs to the area and is not painted yet; take() paints a run of them.
// When the brush's colour leaves the area (a solid copy in the border colour,
// or in any colour but the surface colour), painting itself records progress;
// otherwise a map of taken pixels does, so the brush's colour never feeds back
// into the search.
//
// Whether progress is marked, the kind of fill and whether the clip has more
// than one rectangle are template arguments: open() runs for every pixel of
// the area and its neighbours, so it holds no test it does not need.
template <class Row, bool kMarked, bool kBorder, bool kClipped>
class Area {
 public:
  static constexpr bool kWalksCorridors = false;
  Area(const Target& t, const Paint& paint, uint32_t color)
      : t_(t),
        paint_(paint),
        left_(t.bounds.left),
        right_(t.bounds.right),
        row_{t.surface},
        color_(color),
        solid_copy_(!paint.patterned && paint.rop2 == R2_COPYPEN),
        solid_copy_32_(solid_copy_ && t.surface.bpp == 32) {
    if (kMarked) {
      static thread_local TakenMap map;
      width_ = t.bounds.right - t.bounds.left;
      taken_ = map.begin_fill(static_cast<size_t>(width_) * (t.bounds.bottom - t.bounds.top));
      fill_ = map.fill();
    }
  }
  void select(int y) {
    y_ = y;
    row_.select(y);
    if (kMarked) taken_row_ = taken_ + static_cast<ptrdiff_t>(y - t_.bounds.top) * width_ - t_.bounds.left;
  }
  bool open(int x) const {
    if (kClipped && !target_contains(t_, x, y_)) return false;
    const uint32_t v = row_.at(x);
    if ((v == color_) == kBorder) return false;
    // Unmarked, a border fill's own paint closes what it took: the brush's
    // colour is the border's, or the area held none of it before.
    if (!kMarked && kBorder && v == paint_.color) return false;
    // A solid copy leaves its colour on every pixel it takes: a pixel of
    // another colour has not been taken, and the map need not be read.
    if (kMarked && (!solid_copy_ || v == paint_.color) && taken_row_[x] == fill_) return false;
    return true;
  }
  // The searches along the selected row, within the clip's bounds.
  int run_start(int x) const {  // x is open: where its run begins
    while (x > left_ && open(x - 1)) --x;
    return x;
  }
  int run_end(int x) const {  // the first pixel from x on that is not open
    while (x < right_ && open(x)) ++x;
    return x;
  }
  void take(int x0, int x1) {
    if (solid_copy_32_)
      std::fill(t_.surface.row32(y_) + x0, t_.surface.row32(y_) + x1, paint_.color);  // the span writer's copy, inline
    else
      write_span(t_.surface, paint_, y_, x0, x1);
    if (kMarked) mark_taken(taken_row_ + x0, x1 - x0, fill_);
  }

 private:
  const Target& t_;
  const Paint& paint_;
  int left_, right_;
  Row row_;
  uint32_t color_;
  bool solid_copy_;
  bool solid_copy_32_;
  int y_ = 0;
  int width_ = 0;
  uint8_t* taken_ = nullptr;
  uint8_t fill_ = 0;
  uint8_t* taken_row_ = nullptr;
};

// The commonest fill, and the one worth the most care: a solid copy on a
// 32-bit page inside one clip rectangle, whose paint closes what it takes
// (see Area), so no map is kept. It tests and paints four pixels at a time,
// so a corridor row costs a few steps whatever its width.
template <bool kBorder>
class SolidArea32 {
 public:
  static constexpr bool kWalksCorridors = true;
  SolidArea32(const Target& t, const Paint& paint, uint32_t color)
      : s_(t.surface), left_(t.bounds.left), right_(t.bounds.right), color_(color), paint_(paint.color) {}
  void select(int y) { row_ = s_.row32(y); }
  bool open(int x) const { return open_pixel(row_[x]); }

  int run_start(int x) const {
    for (; x - 4 >= left_; x -= 4) {
      Quad m = open_quad(load_quad(row_ + x - 4));
      if (!all_lanes(m)) return x - top_lanes_set(m);
    }
    while (x > left_ && open(x - 1)) --x;
    return x;
  }
  int run_end(int x) const {
    for (; x + 4 <= right_; x += 4) {
      Quad m = open_quad(load_quad(row_ + x));
      if (!all_lanes(m)) return x + first_lane_clear(m);
    }
    while (x < right_ && open(x)) ++x;
    return x;
  }
  bool corridor_row(int x0, int x1) const {
    if ((x0 > left_ && open(x0 - 1)) || (x1 < right_ && open(x1))) return false;
    if (x1 - x0 < 4) {
      for (int x = x0; x < x1; ++x)
        if (!open(x)) return false;
      return true;
    }
    // The first four and the last four (the same pixels twice in a run of
    // fewer than eight), then any between: a corridor of up to eight takes
    // no loop.
    Quad m = open_quad(load_quad(row_ + x0)) & open_quad(load_quad(row_ + x1 - 4));
    for (int x = x0 + 4; x < x1 - 4; x += 4) m &= open_quad(load_quad(row_ + x));
    return all_lanes(m);
  }
  void take(int x0, int x1) {
    if (x1 - x0 < 4) {
      for (int x = x0; x < x1; ++x) row_[x] = paint_;
      return;
    }
    Quad c = splat_quad(paint_);  // in the order corridor_row reads
    store_quad(row_ + x0, c);
    store_quad(row_ + x1 - 4, c);
    for (int x = x0 + 4; x < x1 - 4; x += 4) store_quad(row_ + x, c);
  }

 private:
  // A border fill's paint closes what it took: it is the border's colour,
  // or one the area held none of before (the caller looked).
  bool open_pixel(uint32_t v) const {
    v &= 0x00FFFFFF;
    return kBorder ? v != color_ && v != paint_ : v == color_;
  }
  Quad open_quad(Quad q) const {
    q &= splat_quad(0x00FFFFFF);
    return kBorder ? ~(lanes_equal(q, splat_quad(color_)) | lanes_equal(q, splat_quad(paint_)))
                   : lanes_equal(q, splat_quad(color_));
  }

  const Surface s_;  // a copy: see flood_fill_4
  int left_, right_;
  uint32_t color_, paint_;
  uint32_t* row_ = nullptr;
};

// A run on row y - dy, [x0, x1] inclusive, is painted; row y is searched
// above or below it.
struct Segment {
  int y, x0, x1, dy;
};

// A corridor: while the segment's row holds exactly its parent's run, closed
// at both ends, searching it would find that one run and hand on only the
// next row; so the run is taken and the walk goes on to the next row without
// the stack. A maze or a spiral is mostly such rows. Leaves the segment at
// the first row that is not one, selected, to be searched in full; false
// when the walk left the bounds instead.
//
// Only an area that tests a row a few pixels a step walks: for one that
// tests pixel by pixel, the rows where a walk stops, tested again by the
// full search (a maze's junctions and dead ends, some 5,000 a fill), cost
// more than the walk saves.
template <class AreaT>
[[gnu::always_inline]] inline bool walk_corridor(const RECT& b, Segment& s, AreaT& area) {
  area.select(s.y);
  if constexpr (AreaT::kWalksCorridors) {
    while (area.corridor_row(s.x0, s.x1 + 1)) {
      area.take(s.x0, s.x1 + 1);
      s.y += s.dy;
      if (s.y < b.top || s.y >= b.bottom) return false;
      area.select(s.y);
    }
  }
  return true;
}

// Scanline fill that never searches a row twice over the same columns: each
// run found on a row hands its own extent to the next row, and only the parts
// reaching past its parent back to the row it came from.
//
// Always inlined: in fill_with the four-pixel area is then a local object
// nothing outside points to, and the compiler keeps its fields in registers
// instead of reading them again after every store to the page (a fill's
// stores may alias anything). The spiral and the maze take 4-19 % fewer
// instructions.
template <class AreaT>
[[gnu::always_inline]] inline void flood_fill_4(const RECT& b, int sx, int sy, AreaT& area) {
  std::vector<Segment> stack;
  stack.reserve(256);
  auto push = [&](int y, int x0, int x1, int dy) {
    if (y >= b.top && y < b.bottom) stack.push_back(Segment{y, x0, x1, dy});
  };
  area.select(sy);
  int l = area.run_start(sx), r = area.run_end(sx + 1);
  area.take(l, r);
  push(sy - 1, l, r - 1, -1);
  push(sy + 1, l, r - 1, 1);
  while (!stack.empty()) {
    Segment s = stack.back();
    stack.pop_back();
    if (!walk_corridor(b, s, area)) continue;
    for (int x = s.x0; x <= s.x1;) {
      if (!area.open(x)) {
        ++x;
        continue;
      }
      int run_l = x == s.x0 ? area.run_start(x) : x;
      int run_r = area.run_end(x + 1);
      area.take(run_l, run_r);
      push(s.y + s.dy, run_l, run_r - 1, s.dy);
      if (run_l < s.x0) push(s.y - s.dy, run_l, s.x0 - 1, -s.dy);
      if (run_r - 1 > s.x1) push(s.y - s.dy, s.x1 + 1, run_r - 1, -s.dy);
      x = run_r + 1;  // run_r itself is not open
    }
  }
}

// The pixel-by-pixel areas keep their fill out of line, as it measured
// fastest for them (with the map of taken pixels, inlined, 15 % slower on the
// maze for fewer instructions).
template <class AreaT>
[[gnu::noinline]] void fill_out_of_line(const RECT& b, int sx, int sy, AreaT& area) {
  flood_fill_4(b, sx, sy, area);
}

template <class AreaT>
void fill_with(const Target& t, const Paint& paint, int sx, int sy, uint32_t color) {
  AreaT area(t, paint, color);
  if constexpr (AreaT::kWalksCorridors)
    flood_fill_4(t.bounds, sx, sy, area);
  else
    fill_out_of_line(t.bounds, sx, sy, area);
}

// Whether any pixel the fill may reach (the clip's bounds) has colour c.
// Sixteen pixels are compared a step, without a branch, and the search stops
// at the first row that has it.
bool bounds_hold_colour(const Target& t, uint32_t c) {
  const RECT& b = t.bounds;
  const Quad mask = splat_quad(0x00FFFFFF), colour = splat_quad(c);
  for (int y = b.top; y < b.bottom; ++y) {
    const uint32_t* row = t.surface.row32(y);
    Quad found = splat_quad(0);
    int x = b.left;
    for (; x + 16 <= b.right; x += 16)
      for (int i = 0; i < 16; i += 4) found |= lanes_equal(load_quad(row + x + i) & mask, colour);
    for (; x < b.right; ++x) found[0] |= (row[x] & 0x00FFFFFF) == c;
    if (!no_lane(found)) return true;
  }
  return false;
}

template <class Row, bool kBorder>
void fill_area(const Target& t, const Paint& paint, int sx, int sy, uint32_t color) {
  bool paint_closes = !paint.patterned && paint.rop2 == R2_COPYPEN && (paint.color == color) == kBorder;
  // A solid border fill in another colour than the border's needs no map of
  // taken pixels when the page holds none of the brush's colour where the
  // fill may go: then a pixel of that colour is one the fill has painted. A
  // look over the clip's bounds costs far less than keeping the map.
  if constexpr (kBorder && std::is_same_v<Row, Row32>) {
    if (!paint_closes && !paint.patterned && paint.rop2 == R2_COPYPEN && !bounds_hold_colour(t, paint.color))
      paint_closes = true;
  }
  bool clipped = t.clip.size() > 1;
  if (!paint_closes)
    return clipped ? fill_with<Area<Row, true, kBorder, true>>(t, paint, sx, sy, color)
                   : fill_with<Area<Row, true, kBorder, false>>(t, paint, sx, sy, color);
  if (clipped) return fill_with<Area<Row, false, kBorder, true>>(t, paint, sx, sy, color);
  if constexpr (std::is_same_v<Row, Row32>)
    fill_with<SolidArea32<kBorder>>(t, paint, sx, sy, color);
  else
    fill_with<Area<Row, false, kBorder, false>>(t, paint, sx, sy, color);
}

}  // namespace
}  // namespace gdi

// FLOODFILLBORDER fills up to the border colour; FLOODFILLSURFACE fills the
// area of that colour. A seed outside the bitmap or the clip region, or one
// that already stops the fill, fills nothing and answers FALSE.
BOOL WINAPI ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type) {
  DcObject* dc = dc_from(hdc);
  Target t;
  if (!make_target(dc, t) || (type != FLOODFILLBORDER && type != FLOODFILLSURFACE)) return FALSE;
  int sx, sy;
  if (!t.device_pixel(x, y, sx, sy)) return FALSE;
  const Surface& s = t.surface;
  uint32_t c = surface_color(s, color);
  bool border = type == FLOODFILLBORDER;
  if ((read_pixel(s, sx, sy) == c) == border) return FALSE;
  Paint paint = brush_paint(dc, dc->brush, s);
  if (paint.none) return TRUE;  // a null brush: the area stays as it is
  if (s.bpp == 32)
    border ? fill_area<Row32, true>(t, paint, sx, sy, c) : fill_area<Row32, false>(t, paint, sx, sy, c);
  else
    border ? fill_area<Row1, true>(t, paint, sx, sy, c) : fill_area<Row1, false>(t, paint, sx, sy, c);
  return TRUE;
}

BOOL WINAPI FloodFill(HDC hdc, int x, int y, COLORREF color) { return ExtFloodFill(hdc, x, y, color, FLOODFILLBORDER); }
