// Coverage spans: a solid colour laid over the page weighted per pixel, the
// writer text uses for its anti-aliased glyphs.
#include <algorithm>

#include "gdi/raster.h"

namespace gdi {

namespace {


// B, G and R of a pixel in three 16-bit lanes of one word, and back.
inline uint64_t spread(uint32_t p) {
  return (p & 0xFF) | static_cast<uint64_t>(p & 0xFF00) << 8 | static_cast<uint64_t>(p & 0xFF0000) << 16;
}
inline uint32_t gather(uint64_t lanes) {
  return static_cast<uint32_t>((lanes & 0xFF) | (lanes >> 8 & 0xFF00) | (lanes >> 16 & 0xFF0000));
}

// Each channel becomes (d * (255 - a) + c * a + 127) / 255, rounded down:
// the colour weighted by the coverage, to the nearest, halves away from the
// page's value. The three channels are worked out at once in 16-bit lanes
// (no lane passes 65,407), the division by 255 as (v + 1 + v / 256) / 256,
// exact for v below 65,535.
void cover_row32(uint32_t* row, uint32_t color, int x0, int x1, const uint8_t* coverage) {
  constexpr uint64_t kOnes = 0x000100010001ull, kLow = 0x00FF00FF00FFull;
  const uint64_t ink = spread(color);
  for (int x = x0; x < x1; ++x) {
    const uint32_t a = coverage[x - x0];
    if (a == 0) continue;
    if (a == 255) {
      row[x] = color;
      continue;
    }
    const uint32_t d = row[x];
    uint64_t v = spread(d) * (255 - a) + ink * a + 127 * kOnes;
    v = ((v + kOnes + ((v >> 8) & kLow)) >> 8) & kLow;
    row[x] = gather(v) | (d & 0xFF000000u);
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
