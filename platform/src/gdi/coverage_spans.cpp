// Coverage spans: a solid colour laid over the page weighted per pixel, the
// writer text uses for its anti-aliased glyphs.
#include <algorithm>

#include "gdi/raster.h"

namespace gdi {

namespace {


void cover_row32(uint32_t* row, uint32_t color, int x0, int x1, const uint8_t* coverage) {
  for (int x = x0; x < x1; ++x) {
    uint32_t a = coverage[x - x0];
    if (a == 0) continue;
    if (a == 255) {
      row[x] = color;
      continue;
    }
    uint32_t d = row[x];
    uint32_t r = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      int32_t dc = static_cast<int32_t>((d >> shift) & 0xFF), cc = static_cast<int32_t>((color >> shift) & 0xFF);
      int32_t v = dc + ((cc - dc) * static_cast<int32_t>(a) + (cc >= dc ? 127 : -127)) / 255;
      r |= static_cast<uint32_t>(v) << shift;
    }
    row[x] = r | (d & 0xFF000000u);
  }
}

}  // namespace

void paint_coverage_span(const Target& t, uint32_t color, int y, int x0, const uint8_t* coverage, int n) {
  if (y < t.bounds.top || y >= t.bounds.bottom) return;
  for (const RECT& r : t.clip) {
    if (y < r.top || y >= r.bottom) continue;
    int a = std::max<int>(x0, r.left), b = std::min<int>(x0 + n, r.right);
    if (a >= b) continue;
    if (t.surface.bpp == 32) {
      cover_row32(t.surface.row32(y), color, a, b, coverage + (a - x0));
      continue;
    }
    // A monochrome page takes the colour where coverage is half or more.
    Paint p;
    p.color = color;
    for (int x = a; x < b;) {
      if (coverage[x - x0] < 128) {
        ++x;
        continue;
      }
      int e = x;
      while (e < b && coverage[e - x0] >= 128) ++e;
      write_span(t.surface, p, y, x, e);
      x = e;
    }
  }
}

}  // namespace gdi
