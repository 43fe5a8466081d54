// BitBlt, StretchBlt and PatBlt: ternary raster operations of pattern (the
// DC's brush), source and destination, with conversion between monochrome and
// colour bitmaps.
#include <algorithm>
#include <cstring>

#include "gdi/raster.h"

using namespace gdi;

namespace {

bool uses_source(DWORD rop) { return (((rop >> 2) ^ rop) & 0x00330000) != 0; }
bool uses_pattern(DWORD rop) { return (((rop >> 4) ^ rop) & 0x000F0000) != 0; }

// Truth table in bits 16..23, indexed by pattern*4 + source*2 + destination.
uint32_t rop3_apply(unsigned table, uint32_t p, uint32_t s, uint32_t d) {
  switch (table) {
    case 0xCC:
      return s;
    case 0x66:
      return s ^ d;
    case 0xEE:
      return s | d;
    case 0x88:
      return s & d;
    case 0x33:
      return ~s;
    case 0xF0:
      return p;
    case 0x00:
      return 0;
    case 0xFF:
      return ~0u;
    default:
      break;
  }
  uint32_t r = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!(table & (1u << i))) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

// Raster operations without a source are brush spans with a binary operation.
bool rop3_as_rop2(DWORD rop, int& rop2, bool& use_brush) {
  use_brush = true;
  switch (rop) {
    case PATCOPY:
      rop2 = R2_COPYPEN;
      return true;
    case PATINVERT:
      rop2 = R2_XORPEN;
      return true;
    case BLACKNESS:
      rop2 = R2_BLACK;
      use_brush = false;
      return true;
    case WHITENESS:
      rop2 = R2_WHITE;
      use_brush = false;
      return true;
    case DSTINVERT:
      rop2 = R2_NOT;
      use_brush = false;
      return true;
    default:
      return false;
  }
}

// Pixel of the source converted into the destination's format: monochrome to
// colour takes the destination's text colour for 0 and background colour
// for 1; colour to monochrome gives 1 where the source has its DC's
// background colour.
struct SourceReader {
  Surface src;
  int dst_bpp = 32;
  uint32_t zero_color = 0, one_color = 0, src_bk = 0;
  uint32_t get(int x, int y) const {
    uint32_t v = read_pixel(src, x, y);
    if (src.bpp == dst_bpp) return v;
    if (src.bpp == 1) return v ? one_color : zero_color;
    return v == src_bk ? 1u : 0u;
  }
};

uint32_t pattern_at(const Paint& p, int x, int y) {
  if (p.none) return 0;
  if (!p.patterned) return p.color;
  return p.pattern[static_cast<size_t>(y % p.pattern_height) * p.pattern_width + x % p.pattern_width];
}

void write_pixel(const Surface& s, int x, int y, uint32_t v) {
  if (s.bpp == 32) {
    s.row32(y)[x] = v & 0x00FFFFFF;
    return;
  }
  uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
  if (v & 1)
    s.row8(y)[x >> 3] |= bit;
  else
    s.row8(y)[x >> 3] &= static_cast<uint8_t>(~bit);
}

// A snapshot of a bitmap, for blits whose source and destination overlap.
struct SurfaceCopy {
  std::vector<uint8_t> bytes;
  Surface surface;
  explicit SurfaceCopy(const Surface& s)
      : bytes(s.bits, s.bits + static_cast<size_t>(s.stride) * s.height), surface(s) {
    surface.bits = bytes.data();
  }
};

// Source index under the centre of destination index i, for a stretch of n
// source pixels over m destination pixels.
int64_t scale_index(int64_t i, int64_t n, int64_t m, bool mirror) {
  int64_t k = static_cast<int64_t>((static_cast<__int128>(2 * i + 1) * n) / (2 * m));
  return mirror ? n - 1 - k : k;
}

// The general blit: every destination pixel of the rectangle takes the source
// pixel under its centre (nearest neighbour); negative sizes mirror.
BOOL blit(HDC hdst, int64_t xd, int64_t yd, int64_t wd, int64_t hd, HDC hsrc, int64_t xs, int64_t ys, int64_t ws,
          int64_t hs, DWORD rop) {
  DcObject* dc = dc_from(hdst);
  Target t;
  if (!make_target(dc, t)) return FALSE;
  bool need_src = uses_source(rop);
  DcObject* sdc = need_src ? dc_from(hsrc) : nullptr;
  if (need_src && (!sdc || !sdc->memory || !sdc->bitmap)) return FALSE;
  if (wd == 0 || hd == 0 || (need_src && (ws == 0 || hs == 0))) return TRUE;
  if (t.empty()) return TRUE;

  int rop2;
  bool with_brush;
  if (!need_src && rop3_as_rop2(rop, rop2, with_brush)) {
    Paint paint;
    if (with_brush) paint = brush_paint(dc, dc->brush, t.surface);
    paint.rop2 = rop2;
    if (!with_brush) paint.none = false;
    if (wd < 0) {
      xd += wd;
      wd = -wd;
    }
    if (hd < 0) {
      yd += hd;
      hd = -hd;
    }
    int64_t x0 = std::max<int64_t>(int64_t{xd} + t.origin.x, t.bounds.left);
    int64_t x1 = std::min<int64_t>(int64_t{xd} + t.origin.x + wd, t.bounds.right);
    int64_t y0 = std::max<int64_t>(int64_t{yd} + t.origin.y, t.bounds.top);
    int64_t y1 = std::min<int64_t>(int64_t{yd} + t.origin.y + hd, t.bounds.bottom);
    if (x0 < x1)
      for (int64_t y = y0; y < y1; ++y)
        paint_span(t, paint, static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1));
    return TRUE;
  }

  if (!need_src) {
    ws = wd;
    hs = hd;
    xs = 0;
    ys = 0;
  }
  bool mirror_x = (wd < 0) != (ws < 0), mirror_y = (hd < 0) != (hs < 0);
  if (wd < 0) {
    xd += wd;
    wd = -wd;
  }
  if (hd < 0) {
    yd += hd;
    hd = -hd;
  }
  if (ws < 0) {
    xs += ws;
    ws = -ws;
  }
  if (hs < 0) {
    ys += hs;
    hs = -hs;
  }

  SourceReader reader;
  std::unique_ptr<SurfaceCopy> snapshot;
  if (need_src) {
    reader.src = surface_of(sdc->bitmap);
    if (sdc->bitmap == dc->bitmap) {
      snapshot = std::make_unique<SurfaceCopy>(reader.src);
      reader.src = snapshot->surface;
    }
    reader.dst_bpp = t.surface.bpp;
    reader.zero_color = surface_color(t.surface, dc->text_color);
    reader.one_color = surface_color(t.surface, dc->bk_color);
    reader.src_bk = surface_color(reader.src, sdc->bk_color);
    xs += sdc->viewport_org.x;
    ys += sdc->viewport_org.y;
  }
  Paint pattern = uses_pattern(rop) ? brush_paint(dc, dc->brush, t.surface) : Paint{};
  unsigned table = (rop >> 16) & 0xFF;
  int64_t dev_x = int64_t{xd} + t.origin.x, dev_y = int64_t{yd} + t.origin.y;
  bool identity = ws == wd && hs == hd && !mirror_x && !mirror_y;

  for (const RECT& r : t.clip) {
    int64_t x0 = std::max<int64_t>(dev_x, r.left), x1 = std::min<int64_t>(dev_x + wd, r.right);
    int64_t y0 = std::max<int64_t>(dev_y, r.top), y1 = std::min<int64_t>(dev_y + hd, r.bottom);
    if (identity && need_src) {  // the source's edges limit the copy too
      x0 = std::max<int64_t>(x0, dev_x - xs);
      x1 = std::min<int64_t>(x1, dev_x - xs + reader.src.width);
      y0 = std::max<int64_t>(y0, dev_y - ys);
      y1 = std::min<int64_t>(y1, dev_y - ys + reader.src.height);
    }
    if (x0 >= x1 || y0 >= y1) continue;
    for (int64_t y = y0; y < y1; ++y) {
      int64_t j = y - dev_y;
      int64_t sy = identity ? ys + j : ys + scale_index(j, hs, hd, mirror_y);
      if (need_src && (sy < 0 || sy >= reader.src.height)) continue;
      if (identity && need_src && table == 0xCC && reader.src.bpp == 32 && t.surface.bpp == 32) {
        std::memcpy(t.surface.row32(static_cast<int>(y)) + x0,
                    reader.src.row32(static_cast<int>(sy)) + (xs + (x0 - dev_x)), static_cast<size_t>(x1 - x0) * 4);
        continue;
      }
      for (int64_t x = x0; x < x1; ++x) {
        int64_t i = x - dev_x;
        uint32_t s = 0;
        if (need_src) {
          int64_t sx = identity ? xs + i : xs + scale_index(i, ws, wd, mirror_x);
          if (sx < 0 || sx >= reader.src.width) continue;
          s = reader.get(static_cast<int>(sx), static_cast<int>(sy));
        }
        int px = static_cast<int>(x), py = static_cast<int>(y);
        uint32_t d = read_pixel(t.surface, px, py);
        uint32_t p = pattern_at(pattern, px, py);
        write_pixel(t.surface, px, py, rop3_apply(table, p, s, d));
      }
    }
  }
  return TRUE;
}

}  // namespace

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  if (cx < 0 || cy < 0) return dc_from(hdc) ? TRUE : FALSE;
  return blit(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop) {
  return blit(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop);
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  if (uses_source(rop)) return FALSE;
  return blit(hdc, x, y, w, h, nullptr, 0, 0, w, h, rop);
}
