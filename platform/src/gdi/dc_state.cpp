// DC attributes: colours, modes, current position and the viewport origin.
#include "gdi/gdi_objects.h"

using namespace gdi;

namespace {
// Sets a DC attribute and hands back the old value, or `fail` for a bad DC.
template <class T, class V>
T exchange_attr(HDC hdc, T DcObject::*field, V value, T fail) {
  // The fetch comes before any access, so a handle that is not a DC fails without touching
  // anything and the caller gets `fail` instead of an old value.
  DcObject* dc = dc_from(hdc);
  if (!dc) return fail;
  // The old value is read before the write so the caller gets the setting that was in force, as
  // the Set* calls below return it.
  T old = dc->*field;
  // The cast turns the caller's value type into the field's type, so an int mode or a masked
  // COLORREF fits whatever type the field has.
  dc->*field = static_cast<T>(value);
  return old;
}
template <class T>
T read_attr(HDC hdc, T DcObject::*field, T fail) {
  DcObject* dc = dc_from(hdc);
  return dc ? dc->*field : fail;
}
}  // namespace

// The top byte is masked off, so a COLORREF of 0x02FF0000 is stored, and later returned, as
// 0x00FF0000.
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF c) {
  return exchange_attr(hdc, &DcObject::text_color, c & 0x00FFFFFF, CLR_INVALID);
}
COLORREF WINAPI GetTextColor(HDC hdc) { return read_attr(hdc, &DcObject::text_color, CLR_INVALID); }
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF c) {
  return exchange_attr(hdc, &DcObject::bk_color, c & 0x00FFFFFF, CLR_INVALID);
}
COLORREF WINAPI GetBkColor(HDC hdc) { return read_attr(hdc, &DcObject::bk_color, CLR_INVALID); }

int WINAPI SetBkMode(HDC hdc, int mode) {
  // An unknown mode returns 0 and leaves the DC unchanged. A bad DC also returns 0, so the two
  // failures look alike.
  if (mode != OPAQUE && mode != TRANSPARENT) return 0;
  return exchange_attr(hdc, &DcObject::bk_mode, mode, 0);
}
int WINAPI GetBkMode(HDC hdc) { return read_attr(hdc, &DcObject::bk_mode, 0); }

int WINAPI SetROP2(HDC hdc, int rop2) {
  // Only codes from R2_BLACK to R2_WHITE inclusive are accepted; FillRect and SetPixelV ignore
  // this setting anyway.
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
  return exchange_attr(hdc, &DcObject::rop2, rop2, 0);
}
int WINAPI GetROP2(HDC hdc) { return read_attr(hdc, &DcObject::rop2, 0); }

int WINAPI SetPolyFillMode(HDC hdc, int mode) {
  if (mode != ALTERNATE && mode != WINDING) return 0;
  return exchange_attr(hdc, &DcObject::poly_fill_mode, mode, 0);
}
int WINAPI GetPolyFillMode(HDC hdc) { return read_attr(hdc, &DcObject::poly_fill_mode, 0); }

int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return exchange_attr(hdc, &DcObject::stretch_mode, mode, 0);
}
int WINAPI GetStretchBltMode(HDC hdc) { return read_attr(hdc, &DcObject::stretch_mode, 0); }

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  DcObject* dc = dc_from(hdc);
  if (!dc) return FALSE;
  // The old position is copied out before the new one is stored. Moving the position draws
  // nothing.
  if (old) *old = dc->position;
  dc->position = POINT{x, y};
  return TRUE;
}

BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT pt) {
  DcObject* dc = dc_from(hdc);
  if (!dc || !pt) return FALSE;
  *pt = dc->position;
  return TRUE;
}

BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  DcObject* dc = dc_from(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->viewport_org;
  // The origin is not checked; DPtoLP and LPtoDP below apply it as a plain shift.
  dc->viewport_org = POINT{x, y};
  return TRUE;
}

BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT pt) {
  DcObject* dc = dc_from(hdc);
  if (!dc || !pt) return FALSE;
  *pt = dc->viewport_org;
  return TRUE;
}

// Only the text mapping mode exists: one logical unit per pixel, so the two
// conversions are the viewport origin's shift.
BOOL WINAPI DPtoLP(HDC hdc, LPPOINT pts, int n) {
  DcObject* dc = dc_from(hdc);
  // A count of zero succeeds even with a null array, but a negative count fails.
  if (!dc || (n > 0 && !pts) || n < 0) return FALSE;
  for (int i = 0; i < n; ++i) {
    // Device to logical subtracts the origin: with origin (10, 5), device point (15, 5) becomes
    // (5, 0).
    pts[i].x -= dc->viewport_org.x;
    pts[i].y -= dc->viewport_org.y;
  }
  return TRUE;
}

BOOL WINAPI LPtoDP(HDC hdc, LPPOINT pts, int n) {
  DcObject* dc = dc_from(hdc);
  if (!dc || (n > 0 && !pts) || n < 0) return FALSE;
  for (int i = 0; i < n; ++i) {
    // This is the inverse of DPtoLP: logical (5, 0) with origin (10, 5) becomes (15, 5).
    pts[i].x += dc->viewport_org.x;
    pts[i].y += dc->viewport_org.y;
  }
  return TRUE;
}
