// The span writer, span lists and the drawing prologue.
#include "gdi/raster.h"

#include <algorithm>
#include <cstring>

#include "gdi/rect_list.h"

namespace gdi {

// On a 1-bit surface any nonzero pixel reads as white and zero as black; other surfaces convert
// the pixel value back to a COLORREF.
COLORREF colorref_of(const Surface& s, uint32_t pixel) {
  if (s.bpp == 1) return pixel ? RGB(255, 255, 255) : RGB(0, 0, 0);
  return colorref_from_pixel(pixel);
}

// Only the colour is set, so rop2 keeps Paint's default R2_COPYPEN and the DC's raster operation
// is ignored.
Paint solid_copy(const Surface& s, COLORREF c) {
  Paint p;
  p.color = surface_color(s, c);
  return p;
}

// A pen is never patterned here. `none` lets paint_spans skip the whole figure when the pen is
// null or the DC's rop2 is R2_NOP.
Paint pen_paint(const DcObject* dc, const Surface& s) {
  Paint p;
  p.rop2 = dc->rop2;
  p.none = dc->pen->null_pen || dc->rop2 == R2_NOP;
  p.color = surface_color(s, dc->pen->color);
  return p;
}

namespace {

// One 8x8 cell per hatch style; true where the hatch line is. Rows run from
// the top, aligned to the bitmap's origin. Windows draws the horizontal line
// on row 3 and the vertical one on column 4 of the cell.
constexpr int kHatchRow = 3, kHatchColumn = 4;
// x and y are cell coordinates 0-7. For example, HS_BDIAGONAL at x=2 is set only on row 5, since
// 2+5 == 7. An unknown style sets no bit, so the cell is all gap.
bool hatch_bit(int style, int x, int y) {
  switch (style) {
    case HS_HORIZONTAL:
      return y == kHatchRow;
    case HS_VERTICAL:
      return x == kHatchColumn;
    case HS_FDIAGONAL:
      return x == y;  // falling to the right: "\"
    case HS_BDIAGONAL:
      return x + y == 7;  // rising to the right: "/"
    case HS_CROSS:
      return x == kHatchColumn || y == kHatchRow;
    case HS_DIAGCROSS:
      return x == y || x + y == 7;
    default:
      return false;
  }
}

}  // namespace

// Hatch gaps take the background colour but are opaque only in OPAQUE mode; in any other mode
// fill_span_pattern leaves the page under them. Brush styles other than solid, hatched and pattern
// paint nothing.
Paint brush_paint(const DcObject* dc, const BrushObject* b, const Surface& s) {
  Paint p;
  p.rop2 = dc->rop2;
  p.none = b->style == BS_NULL || dc->rop2 == R2_NOP;
  switch (b->style) {
    case BS_SOLID:
      p.color = surface_color(s, b->color);
      break;
    case BS_HATCHED: {
      p.patterned = true;
      p.pattern_width = p.pattern_height = 8;
      uint32_t line = surface_color(s, b->color), gap = surface_color(s, dc->bk_color);
      bool opaque_gaps = dc->bk_mode == OPAQUE;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          bool on = hatch_bit(b->hatch, x, y);
          p.pattern.push_back(on ? line : gap);
          p.opaque.push_back(on || opaque_gaps);
        }
      break;
    }
    case BS_PATTERN: {
      p.patterned = true;
      p.pattern_width = b->pattern_width;
      p.pattern_height = b->pattern_height;
      // Monochrome patterns take their colours from the DC at drawing time:
      // 0 bits the text colour, 1 bits the background colour.
      uint32_t zero = surface_color(s, dc->text_color), one = surface_color(s, dc->bk_color);
      // A 1-bit pattern picks text or background colour per bit. Other patterns are used as stored
      // pixel values, reduced to one bit on a monochrome surface. Every pattern pixel is opaque.
      for (uint32_t v : b->pattern) {
        if (b->pattern_bpp == 1)
          p.pattern.push_back(v ? one : zero);
        else
          p.pattern.push_back(s.bpp == 1 ? mono_from_colorref(colorref_from_pixel(v)) : v);
        p.opaque.push_back(1);
      }
      // An empty pattern paints nothing, so the writers never index an empty pattern.
      if (p.pattern.empty()) p.none = true;
      break;
    }
    default:
      p.none = true;
  }
  return p;
}

namespace {

void fill_span_copy(uint32_t* d, int n, uint32_t c) { std::fill_n(d, n, c); }

void fill_span_xor(uint32_t* d, int n, uint32_t c) {
  for (int i = 0; i < n; ++i) d[i] ^= c;
}

// The result is masked to 24 bits because rop2_apply's complements set the fourth byte. For
// example, R2_NOTCOPYPEN with pen 0 gives 0xFFFFFFFF, which is stored as 0x00FFFFFF.
void fill_span_rop(uint32_t* d, int n, uint32_t c, int rop2) {
  for (int i = 0; i < n; ++i) d[i] = rop2_apply(rop2, c, d[i]) & 0x00FFFFFF;
}

// The pattern is tiled from the surface origin: row y % height, column x % width. With width 8,
// x=13 uses column 5. Cells marked transparent keep the page pixel.
void fill_span_pattern(const Paint& p, uint32_t* row, int y, int x0, int x1) {
  const uint32_t* prow = &p.pattern[static_cast<size_t>(y % p.pattern_height) * p.pattern_width];
  const uint8_t* mrow = &p.opaque[static_cast<size_t>(y % p.pattern_height) * p.pattern_width];
  for (int x = x0; x < x1; ++x) {
    int px = x % p.pattern_width;
    if (!mrow[px]) continue;
    uint32_t c = prow[px];
    row[x] = p.rop2 == R2_COPYPEN ? c : rop2_apply(p.rop2, c, row[x]) & 0x00FFFFFF;
  }
}

// Each pixel is read as one bit, with the high bit first. It is combined through rop2_apply even
// for R2_COPYPEN, and only the low bit of the result is written.
void fill_span_mono(const Surface& s, const Paint& p, int y, int x0, int x1) {
  uint8_t* row = s.row8(y);
  for (int x = x0; x < x1; ++x) {
    uint32_t c = p.color;
    if (p.patterned) {
      size_t i = static_cast<size_t>(y % p.pattern_height) * p.pattern_width + x % p.pattern_width;
      if (!p.opaque[i]) continue;
      c = p.pattern[i];
    }
    uint32_t d = (row[x >> 3] >> (7 - (x & 7))) & 1;
    write_mono_bit(row, x, rop2_apply(p.rop2, c, d));
  }
}

}  // namespace

// Monochrome is handled first because its rows hold bits, not 32-bit words. A 32-bit surface then
// takes the pattern path, a plain copy, XOR, or the general raster operation.
void write_span(const Surface& s, const Paint& p, int y, int x0, int x1) {
  if (p.none || x0 >= x1) return;
  if (s.bpp == 1) return fill_span_mono(s, p, y, x0, x1);
  uint32_t* row = s.row32(y);
  if (p.patterned) return fill_span_pattern(p, row, y, x0, x1);
  switch (p.rop2) {
    case R2_COPYPEN:
      return fill_span_copy(row + x0, x1 - x0, p.color);
    case R2_XORPEN:
      return fill_span_xor(row + x0, x1 - x0, p.color);
    default:
      return fill_span_rop(row + x0, x1 - x0, p.color, p.rop2);
  }
}

// Only the low bit of each value is written.
void write_pixels_mono(const Surface& s, int y, int x0, const uint32_t* values, int n) {
  uint8_t* row = s.row8(y);
  for (int i = 0; i < n; ++i) write_mono_bit(row, x0 + i, values[i]);
}

// The offset is added in 64 bits, then the box is clamped to the clip's bounds, not to each clip
// rectangle. Example: with origin.x 10, left -20 and right 5 give -10 and 15, and -10 is clamped
// to bounds.left 0.
bool Target::device_box(int64_t left, int64_t top, int64_t right, int64_t bottom, RECT& out) const {
  left = std::max<int64_t>(device_x(left), bounds.left);
  right = std::min<int64_t>(device_x(right), bounds.right);
  top = std::max<int64_t>(device_y(top), bounds.top);
  bottom = std::min<int64_t>(device_y(bottom), bounds.bottom);
  if (left >= right || top >= bottom) return false;
  out = RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right), static_cast<LONG>(bottom)};
  return true;
}

// Each DC clip rectangle is cut to the page and dropped if nothing is left, so a clip wholly off
// the page leaves the target empty.
void clip_target(const DcObject* dc, Target& t) {
  RECT page{0, 0, t.surface.width, t.surface.height};
  for (const RECT& r : dc->clip) {
    RECT c{std::max(r.left, page.left), std::max(r.top, page.top), std::min(r.right, page.right),
           std::min(r.bottom, page.bottom)};
    if (c.left < c.right && c.top < c.bottom) t.clip.push_back(c);
  }
  t.bounds = bounding_box(t.clip);
}

// Each clip rectangle that holds row y receives its own overlap with [x0, x1).
void paint_span(const Target& t, const Paint& paint, int y, int x0, int x1) {
  for (const RECT& r : t.clip) {
    if (y < r.top || y >= r.bottom) continue;
    int a = std::max<int>(x0, r.left), b = std::min<int>(x1, r.right);
    if (a < b) write_span(t.surface, paint, y, a, b);
  }
}

// Sorts by row and then by x0, then compacts in place. Empty spans are dropped, and spans that
// overlap or touch on a row merge: [2,5) and [5,8) become [2,8).
void normalize_spans(std::vector<Span>& spans) {
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
  size_t out = 0;
  for (const Span& s : spans) {
    if (s.x0 >= s.x1) continue;
    if (out > 0 && spans[out - 1].y == s.y && s.x0 <= spans[out - 1].x1) {
      spans[out - 1].x1 = std::max(spans[out - 1].x1, s.x1);
    } else {
      spans[out++] = s;
    }
  }
  spans.resize(out);
}

// j only moves forward because both lists are sorted. The inner loop leaves j in place, so a later
// span of `a` on the same row can meet the same spans of `b`. Example: [0,10) minus [3,5) and
// [7,12) gives [0,3) and [5,7).
std::vector<Span> subtract_spans(const std::vector<Span>& a, const std::vector<Span>& b) {
  std::vector<Span> out;
  size_t j = 0;
  for (const Span& s : a) {
    while (j < b.size() && (b[j].y < s.y || (b[j].y == s.y && b[j].x1 <= s.x0))) ++j;
    int x = s.x0;
    for (size_t k = j; k < b.size() && b[k].y == s.y && b[k].x0 < s.x1; ++k) {
      if (b[k].x0 > x) out.push_back(Span{s.y, x, b[k].x0});
      x = std::max(x, b[k].x1);
    }
    if (x < s.x1) out.push_back(Span{s.y, x, s.x1});
  }
  return out;
}

// A paint that changes nothing is rejected once here rather than per span.
void paint_spans(const Target& t, const Paint& paint, const std::vector<Span>& spans) {
  if (paint.none) return;
  for (const Span& s : spans) paint_span(t, paint, s.y, s.x0, s.x1);
}

bool Target::contains(int x, int y) const { return rects_contain(clip, x, y); }

bool target_contains(const Target& t, int x, int y) { return t.contains(x, y); }

// Monochrome rows are read high bit first; 32-bit pixels have their fourth byte masked off.
uint32_t read_pixel(const Surface& s, int x, int y) {
  if (s.bpp == 1) return (s.row8(y)[x >> 3] >> (7 - (x & 7))) & 1;
  return s.row32(y)[x] & 0x00FFFFFF;
}

}  // namespace gdi
