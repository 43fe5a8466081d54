// FloodFill and ExtFloodFill: the 4-connected area around the seed, found
// first and then painted with the brush, so that the brush's own colour
// never feeds back into the search.
#include <algorithm>

#include "gdi/raster.h"

using namespace gdi;

namespace gdi {
namespace {

// Finds the area as spans: rows are scanned in runs; the rows above and below
// a run are searched for runs of their own. `fillable` tells a pixel of the
// area (clip already checked).
template <class Fillable>
std::vector<Span> flood_fill_4(const Target& t, int sx, int sy, Fillable&& fillable) {
  const RECT b = t.bounds;
  int w = b.right - b.left, h = b.bottom - b.top;
  bool multi_rect = t.clip.size() > 1;
  std::vector<uint8_t> seen(static_cast<size_t>(w) * h, 0);
  auto seen_at = [&](int x, int y) -> uint8_t& { return seen[static_cast<size_t>(y - b.top) * w + (x - b.left)]; };
  auto open = [&](int x, int y) {
    return !seen_at(x, y) && (!multi_rect || target_contains(t, x, y)) && fillable(x, y);
  };
  std::vector<Span> spans;
  std::vector<POINT> stack{POINT{sx, sy}};
  while (!stack.empty()) {
    POINT p = stack.back();
    stack.pop_back();
    int y = p.y;
    if (!open(p.x, y)) continue;
    int x0 = p.x, x1 = p.x + 1;
    while (x0 > b.left && open(x0 - 1, y)) --x0;
    while (x1 < b.right && open(x1, y)) ++x1;
    std::fill_n(&seen_at(x0, y), x1 - x0, uint8_t{1});
    spans.push_back(Span{y, x0, x1});
    for (int ny : {y - 1, y + 1}) {
      if (ny < b.top || ny >= b.bottom) continue;
      bool in_run = false;
      for (int x = x0; x < x1; ++x) {
        bool o = open(x, ny);
        if (o && !in_run) stack.push_back(POINT{x, ny});
        in_run = o;
      }
    }
  }
  return spans;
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
  int64_t dx = int64_t{x} + t.origin.x, dy = int64_t{y} + t.origin.y;
  if (t.empty() || dx < t.bounds.left || dx >= t.bounds.right || dy < t.bounds.top || dy >= t.bounds.bottom ||
      !target_contains(t, static_cast<int>(dx), static_cast<int>(dy)))
    return FALSE;
  int sx = static_cast<int>(dx), sy = static_cast<int>(dy);
  const Surface& s = t.surface;
  uint32_t c = surface_color(s, color);
  bool border = type == FLOODFILLBORDER;
  if ((read_pixel(s, sx, sy) == c) == border) return FALSE;
  std::vector<Span> area;
  if (s.bpp == 32) {
    area = flood_fill_4(t, sx, sy, [&](int px, int py) { return ((s.row32(py)[px] & 0x00FFFFFF) == c) != border; });
  } else {
    area = flood_fill_4(t, sx, sy, [&](int px, int py) { return (read_pixel(s, px, py) == c) != border; });
  }
  paint_spans(t, brush_paint(dc, dc->brush, s), area);
  return TRUE;
}

BOOL WINAPI FloodFill(HDC hdc, int x, int y, COLORREF color) { return ExtFloodFill(hdc, x, y, color, FLOODFILLBORDER); }
