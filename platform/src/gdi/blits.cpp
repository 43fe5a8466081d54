// BitBlt, StretchBlt and PatBlt: ternary raster operations of pattern (the
// DC's brush), source and destination, with conversion between monochrome and
// colour bitmaps.
#include <algorithm>
#include <cstring>
#include <memory>

#include "gdi/gdi_backend.h"
#include "gdi/raster.h"
#include "gdi/zero_rows.h"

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

// Makes a size positive by moving the start to the other end; true when it
// was negative.
bool flip_negative(int64_t& start, int64_t& size) {
  if (size >= 0) return false;
  start += size;
  size = -size;
  return true;
}

// Raster operations without a source: the brush (or black, white, the
// inverse of the page) over the rectangle, as brush spans.
BOOL blit_brush(const Target& t, const DcObject* dc, int64_t xd, int64_t yd, int64_t wd, int64_t hd, int rop2,
                bool with_brush) {
  Paint paint;
  if (with_brush) paint = brush_paint(dc, dc->brush, t.surface);
  paint.rop2 = rop2;
  if (!with_brush) paint.none = false;
  flip_negative(xd, wd);
  flip_negative(yd, hd);
  RECT box;
  if (!t.device_box(xd, yd, xd + wd, yd + hd, box)) return TRUE;
  for (LONG y = box.top; y < box.bottom; ++y) paint_span(t, paint, y, box.left, box.right);
  return TRUE;
}

// Where a blit reads and writes, sizes positive: destination in device
// coordinates, source in its bitmap's pixels.
struct BlitArea {
  int64_t dev_x, dev_y, wd, hd;
  int64_t xs, ys, ws, hs;
  bool mirror_x, mirror_y;
  bool one_to_one() const { return ws == wd && hs == hd && !mirror_x && !mirror_y; }
};

// SRCCOPY between two 32-bit surfaces without stretching: whole rows at
// once. A DIB's fourth byte may hold anything; a page keeps it 0.
// `onto_zero`: the destination was still all zero, so zero rows need no
// writing; `source_calloc`: the source's pixels came from calloc, so the rows
// of it never touched are known zero without reading them.
void copy_rows_32(const Target& t, const Surface& src, const BlitArea& a, const RECT& box, bool clear_x,
                  bool onto_zero, bool source_calloc) {
  const int n = box.right - box.left;
  auto source_row = [&](LONG y) {
    return src.row32(static_cast<int>(a.ys + (y - a.dev_y))) + (a.xs + (box.left - a.dev_x));
  };
  if (onto_zero && !clear_x) {
    const UntouchedRows untouched =
        source_calloc && src.stride > 0
            ? UntouchedRows(source_row(box.top), static_cast<size_t>(src.stride), static_cast<size_t>(n) * 4,
                            box.bottom - box.top)
            : UntouchedRows();
    for (LONG y = box.top; y < box.bottom; ++y)
      if (!untouched.untouched(y - box.top))
        copy_row_onto_zero(t.surface.row32(y) + box.left, source_row(y), static_cast<size_t>(n));
    return;
  }
  for (LONG y = box.top; y < box.bottom; ++y) {
    const uint32_t* from = source_row(y);
    if (!clear_x) {
      write_pixels(t.surface, y, box.left, from, n);
      continue;
    }
    uint32_t* to = t.surface.row32(y) + box.left;
    for (int i = 0; i < n; ++i) to[i] = from[i] & 0x00FFFFFF;
  }
}

// Every other blit: each destination pixel takes the source pixel under its
// centre (nearest neighbour), combined with the brush and the page by the
// operation's truth table. Pixels whose source falls outside the source
// bitmap are left alone.
void blit_rows_general(const Target& t, const SourceReader* reader, const Paint& pattern, unsigned table,
                       const BlitArea& a, const RECT& box) {
  const size_t width = static_cast<size_t>(box.right - box.left);
  std::vector<uint32_t> row(width);
  // The source column under each destination column, worked out once for
  // the box instead of once a pixel; -1 where it falls outside the source.
  std::vector<int64_t> columns;
  if (reader) {
    columns.resize(width);
    for (size_t k = 0; k < width; ++k) {
      int64_t i = box.left + static_cast<int64_t>(k) - a.dev_x;
      int64_t sx = a.one_to_one() ? a.xs + i : a.xs + scale_index(i, a.ws, a.wd, a.mirror_x);
      columns[k] = sx < 0 || sx >= reader->src.width ? -1 : sx;
    }
  }
  // The page is read only when the operation's result depends on it.
  const bool reads_destination = (((table >> 1) ^ table) & 0x55) != 0;
  for (LONG y = box.top; y < box.bottom; ++y) {
    int64_t j = y - a.dev_y;
    int64_t sy = a.one_to_one() ? a.ys + j : a.ys + scale_index(j, a.hs, a.hd, a.mirror_y);
    if (reader && (sy < 0 || sy >= reader->src.height)) continue;
    int run_start = box.left, n = 0;
    auto flush = [&] {
      write_pixels(t.surface, y, run_start, row.data(), n);
      n = 0;
    };
    for (LONG x = box.left; x < box.right; ++x) {
      uint32_t s = 0;
      if (reader) {
        int64_t sx = columns[static_cast<size_t>(x - box.left)];
        if (sx < 0) {
          flush();
          run_start = x + 1;
          continue;
        }
        s = reader->get(static_cast<int>(sx), static_cast<int>(sy));
      }
      uint32_t d = reads_destination ? read_pixel(t.surface, x, y) : 0;
      row[n++] = rop3_apply(table, pattern_at(pattern, x, y), s, d) & 0x00FFFFFF;
    }
    flush();
  }
}

// A plain copy of a whole 32-bit source rectangle onto a device page,
// unclipped and unmirrored, offered to the device as a picture of its own.
bool place_as_picture(DcObject* dc, int64_t xd, int64_t yd, int64_t wd, int64_t hd, const DcObject* sdc, int64_t xs,
                      int64_t ys, int64_t ws, int64_t hs, DWORD rop) {
  if (rop != SRCCOPY || !sdc || !sdc->memory || !sdc->bitmap || sdc->bitmap->bits_per_pixel != 32 ||
      dc->has_clip || sdc->device)
    return false;
  if (wd <= 0 || hd <= 0 || ws <= 0 || hs <= 0) return false;
  const BitmapObject& b = *sdc->bitmap;
  xs += sdc->viewport_org.x;
  ys += sdc->viewport_org.y;
  if (xs < 0 || ys < 0 || xs + ws > b.width || ys + hs > b.height) return false;
  const int64_t x = xd + dc->viewport_org.x, y = yd + dc->viewport_org.y;
  if (x < INT32_MIN || y < INT32_MIN || x + wd > INT32_MAX || y + hd > INT32_MAX) return false;
  const GdiPixels source{b.bits, b.width, b.height, b.stride, 32};
  const RECT from{static_cast<LONG>(xs), static_cast<LONG>(ys), static_cast<LONG>(xs + ws), static_cast<LONG>(ys + hs)};
  const RECT to{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + wd), static_cast<LONG>(y + hd)};
  return dc->device->place_picture(source, from, to);
}

// The entry of every blit: negative sizes mirror; raster operations that
// need no source go to blit_brush, the others run per clip rectangle through
// copy_rows_32 when they can and blit_rows_general otherwise. The source is
// a DC (hsrc) or, for the DIB calls, pixels of their own (`pixels`).
// A copy from a 32-bit bitmap still all zero onto another changes nothing
// (stretched or not): a new window's first paint of its black page.
bool zero_onto_zero(const DcObject* dc, const DcObject* sdc) {
  return sdc && sdc->memory && !sdc->on_device && sdc->bitmap && sdc->bitmap->bits_per_pixel == 32 &&
         sdc->bitmap->still_zero() && dc && dc->bitmap && dc->bitmap->bits_per_pixel == 32 &&
         paints_zero_on_zero(dc, RGB(0, 0, 0), R2_COPYPEN);
}

BOOL blit(HDC hdst, int64_t xd, int64_t yd, int64_t wd, int64_t hd, HDC hsrc, int64_t xs, int64_t ys, int64_t ws,
          int64_t hs, DWORD rop, const Surface* pixels = nullptr) {
  DcObject* dc = dc_from(hdst);
  bool need_src = uses_source(rop);
  DcObject* sdc = need_src && !pixels ? dc_from(hsrc) : nullptr;
  if (rop == SRCCOPY && zero_onto_zero(dc, sdc)) return TRUE;
  if (dc && dc->device && place_as_picture(dc, xd, yd, wd, hd, sdc, xs, ys, ws, hs, rop)) return TRUE;
  if (sdc && sdc->device) prepare_device_page(sdc);  // read from a device page: it must be there
  const bool onto_zero = dc && dc->memory && !dc->on_device && dc->bitmap && dc->bitmap->still_zero();
  Target t;
  if (!make_target(dc, t)) return FALSE;
  if (need_src && !pixels && (!sdc || !sdc->memory || !sdc->bitmap)) return FALSE;
  if (wd == 0 || hd == 0 || (need_src && (ws == 0 || hs == 0))) return TRUE;
  if (t.empty()) return TRUE;

  int rop2;
  bool with_brush;
  if (!need_src && rop3_as_rop2(rop, rop2, with_brush)) return blit_brush(t, dc, xd, yd, wd, hd, rop2, with_brush);

  if (!need_src) {
    ws = wd;
    hs = hd;
    xs = 0;
    ys = 0;
  }
  BlitArea a{};
  a.mirror_x = (wd < 0) != (ws < 0);
  a.mirror_y = (hd < 0) != (hs < 0);
  flip_negative(xd, wd);
  flip_negative(yd, hd);
  flip_negative(xs, ws);
  flip_negative(ys, hs);
  a.dev_x = t.device_x(xd);
  a.dev_y = t.device_y(yd);
  a.wd = wd, a.hd = hd, a.ws = ws, a.hs = hs;

  SourceReader reader;
  std::unique_ptr<SurfaceCopy> snapshot;
  if (need_src && pixels) {
    reader.src = *pixels;
    reader.dst_bpp = t.surface.bpp;
    reader.src_bk = surface_color(reader.src, RGB(255, 255, 255));
  } else if (need_src) {
    reader.src = surface_of(sdc->bitmap);
    if (sdc->bitmap == dc->bitmap) {
      snapshot = std::make_unique<SurfaceCopy>(reader.src);
      reader.src = snapshot->surface;
    }
    reader.dst_bpp = t.surface.bpp;
    reader.zero_color = surface_color(t.surface, dc->text_color);
    reader.one_color = surface_color(t.surface, dc->bk_color);
    reader.src_bk = surface_color(reader.src, sdc->bk_color);
    // The source DC's own logical-to-device offset.
    xs += sdc->viewport_org.x;
    ys += sdc->viewport_org.y;
  }
  a.xs = xs, a.ys = ys;
  Paint pattern = uses_pattern(rop) ? brush_paint(dc, dc->brush, t.surface) : Paint{};
  unsigned table = (rop >> 16) & 0xFF;
  bool plain_copy = need_src && a.one_to_one() && table == 0xCC && reader.src.bpp == 32 && t.surface.bpp == 32;
  const bool source_calloc = need_src && !pixels && !snapshot && sdc->bitmap->own;

  for (const RECT& r : t.clip) {
    int64_t x0 = std::max<int64_t>(a.dev_x, r.left), x1 = std::min<int64_t>(a.dev_x + wd, r.right);
    int64_t y0 = std::max<int64_t>(a.dev_y, r.top), y1 = std::min<int64_t>(a.dev_y + hd, r.bottom);
    if (need_src && a.one_to_one()) {  // the source's edges limit the copy too
      x0 = std::max<int64_t>(x0, a.dev_x - xs);
      x1 = std::min<int64_t>(x1, a.dev_x - xs + reader.src.width);
      y0 = std::max<int64_t>(y0, a.dev_y - ys);
      y1 = std::min<int64_t>(y1, a.dev_y - ys + reader.src.height);
    }
    if (x0 >= x1 || y0 >= y1) continue;
    RECT box{static_cast<LONG>(x0), static_cast<LONG>(y0), static_cast<LONG>(x1), static_cast<LONG>(y1)};
    if (plain_copy)
      copy_rows_32(t, reader.src, a, box, pixels != nullptr, onto_zero, source_calloc);
    else
      blit_rows_general(t, need_src ? &reader : nullptr, pattern, table, a, box);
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

namespace gdi {
BOOL blit_pixels(HDC hdc, int xd, int yd, int wd, int hd, const Surface& source, int xs, int ys, int ws, int hs,
                 DWORD rop) {
  return blit(hdc, xd, yd, wd, hd, nullptr, xs, ys, ws, hs, rop, &source);
}
}  // namespace gdi

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  if (uses_source(rop)) return FALSE;
  return blit(hdc, x, y, w, h, nullptr, 0, 0, w, h, rop);
}
