// Brushes, FillRect and single pixels.
#include "gdi/raster.h"

using namespace gdi;

namespace {
HBRUSH register_brush(BrushObject* b) {
  return static_cast<HBRUSH>(reinterpret_cast<void*>(static_cast<uintptr_t>(register_object(b))));
}
}  // namespace

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  auto* b = new BrushObject;
  b->style = BS_SOLID;
  b->color = color & 0x00FFFFFF;
  return register_brush(b);
}

HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  auto* b = new BrushObject;
  b->style = BS_HATCHED;
  b->hatch = hatch;
  b->color = color & 0x00FFFFFF;
  return register_brush(b);
}

// The brush keeps a copy of the bitmap, so the bitmap may be deleted at once.
HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
  auto* bm = lookup_as<BitmapObject>(hbm, Kind::Bitmap);
  if (!bm) return nullptr;
  auto* b = new BrushObject;
  b->style = BS_PATTERN;
  b->pattern_width = bm->width;
  b->pattern_height = bm->height;
  b->pattern_bpp = bm->bits_per_pixel;
  Surface s = surface_of(bm);
  for (int y = 0; y < bm->height; ++y)
    for (int x = 0; x < bm->width; ++x) b->pattern.push_back(read_pixel(s, x, y));
  return register_brush(b);
}

HBRUSH WINAPI CreateBrushIndirect(CONST LOGBRUSH* lb) {
  if (!lb) return nullptr;
  switch (lb->lbStyle) {
    case BS_SOLID:
      return CreateSolidBrush(lb->lbColor);
    case BS_HATCHED:
      return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN:
      return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    case BS_NULL: {
      auto* b = new BrushObject;
      b->style = BS_NULL;
      return register_brush(b);
    }
    default:
      return nullptr;
  }
}

// Paints left..right-1 and top..bottom-1 with the brush, always as a copy:
// FillRect ignores the DC's raster operation.
int WINAPI FillRect(HDC hdc, CONST RECT* rc, HBRUSH hbr) {
  DcObject* dc = dc_from(hdc);
  auto* brush = lookup_as<BrushObject>(hbr, Kind::Brush);
  Target t;
  if (!rc || !brush || !make_target(dc, t)) return 0;
  if (t.empty()) return 1;
  Paint paint = brush_paint(dc, brush, t.surface);
  paint.rop2 = R2_COPYPEN;
  paint.none = brush->style == BS_NULL;
  int64_t top = int64_t{rc->top} + t.origin.y, bottom = int64_t{rc->bottom} + t.origin.y;
  int64_t left = int64_t{rc->left} + t.origin.x, right = int64_t{rc->right} + t.origin.x;
  top = std::max<int64_t>(top, t.bounds.top);
  bottom = std::min<int64_t>(bottom, t.bounds.bottom);
  left = std::max<int64_t>(left, t.bounds.left);
  right = std::min<int64_t>(right, t.bounds.right);
  if (left >= right) return 1;
  for (int64_t y = top; y < bottom; ++y)
    paint_span(t, paint, static_cast<int>(y), static_cast<int>(left), static_cast<int>(right));
  return 1;
}

BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color) {
  DcObject* dc = dc_from(hdc);
  if (!dc || !dc->memory) return FALSE;
  BitmapObject* b = dc->bitmap;
  int64_t dx = int64_t{x} + dc->viewport_org.x, dy = int64_t{y} + dc->viewport_org.y;
  if (dx < 0 || dy < 0 || dx >= b->width || dy >= b->height) return FALSE;
  int px = static_cast<int>(dx), py = static_cast<int>(dy);
  if (dc->has_clip) {
    bool inside = false;
    for (const RECT& r : dc->clip) inside |= px >= r.left && px < r.right && py >= r.top && py < r.bottom;
    if (!inside) return FALSE;
  }
  // The pixel is set as given, whatever the raster operation.
  if (b->bits_per_pixel == 32) {
    reinterpret_cast<uint32_t*>(b->row(py))[px] = pixel_from_colorref(color);
  } else {
    uint8_t bit = static_cast<uint8_t>(0x80 >> (px & 7));
    if (mono_from_colorref(color))
      b->row(py)[px >> 3] |= bit;
    else
      b->row(py)[px >> 3] &= static_cast<uint8_t>(~bit);
  }
  return TRUE;
}

// The colour actually set (after mapping to the bitmap's format), or -1.
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  if (!SetPixelV(hdc, x, y, color)) return static_cast<COLORREF>(-1);
  return GetPixel(hdc, x, y);
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  DcObject* dc = dc_from(hdc);
  Target t;
  if (!make_target(dc, t)) return CLR_INVALID;
  int64_t dx = int64_t{x} + t.origin.x, dy = int64_t{y} + t.origin.y;
  if (dx < t.bounds.left || dy < t.bounds.top || dx >= t.bounds.right || dy >= t.bounds.bottom) return CLR_INVALID;
  if (!target_contains(t, static_cast<int>(dx), static_cast<int>(dy))) return CLR_INVALID;
  return colorref_of(t.surface, read_pixel(t.surface, static_cast<int>(dx), static_cast<int>(dy)));
}
