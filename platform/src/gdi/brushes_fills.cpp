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
  if (rc && brush && brush->style == BS_SOLID && paints_zero_on_zero(dc, brush->color, R2_COPYPEN)) return 1;
  Target t;
  if (!rc || !brush || !make_target(dc, t)) return 0;
  if (t.empty()) return 1;
  Paint paint = brush_paint(dc, brush, t.surface);
  paint.rop2 = R2_COPYPEN;
  paint.none = brush->style == BS_NULL;
  RECT box;
  if (!t.device_box(rc->left, rc->top, rc->right, rc->bottom, box)) return 1;
  for (LONG y = box.top; y < box.bottom; ++y) paint_span(t, paint, y, box.left, box.right);
  return 1;
}

// The pixel is set as given, whatever the raster operation.
BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF color) {
  int px, py;
  const BitmapObject* b = locate_pixel(dc_from(hdc), x, y, px, py);
  if (!b) return FALSE;
  b->mark_written();
  Surface s = surface_of(b);
  write_pixel(s, py, px, surface_color(s, color));
  return TRUE;
}

// The colour actually set (after mapping to the bitmap's format), or -1.
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  if (!SetPixelV(hdc, x, y, color)) return static_cast<COLORREF>(-1);
  return GetPixel(hdc, x, y);
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  int px, py;
  const BitmapObject* b = locate_pixel(dc_from(hdc), x, y, px, py);
  if (!b) return CLR_INVALID;
  Surface s = surface_of(b);
  return colorref_of(s, read_pixel(s, px, py));
}
