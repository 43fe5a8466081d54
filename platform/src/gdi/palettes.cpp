// Logical palettes. The screen is a true-colour device: it has no system
// palette, so selecting and realising a palette changes no pixel; palettes
// matter where a DIB of 8 bits or fewer takes its colour table from the DC.
#include <algorithm>
#include <cstring>
#include <new>

#include "gdi/gdi_objects.h"

using namespace gdi;

// A palette needs at least one entry.
HPALETTE WINAPI CreatePalette(CONST LOGPALETTE* plpal) {
  if (!plpal || plpal->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* palette = new (std::nothrow) PaletteObject;
  if (!palette) return nullptr;
  palette->entries.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
  return static_cast<HPALETTE>(reinterpret_cast<void*>(static_cast<uintptr_t>(register_object(palette))));
}

// bForceBkgd makes no difference on a device without a system palette.
HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hPal, BOOL) {
  DcObject* dc = dc_from(hdc);
  auto* palette = lookup_as<PaletteObject>(hPal, Kind::Palette);
  if (!dc || !palette) return nullptr;
  PaletteObject* old = dc->palette;
  auto previous = static_cast<HPALETTE>(handle_of(old));
  if (!acquire_selection(palette, false)) return nullptr;
  dc->palette = palette;
  release_selection(old);
  return previous;
}

// Nothing is mapped into a system palette, so the count is 0.
UINT WINAPI RealizePalette(HDC hdc) { return dc_from(hdc) ? 0 : GDI_ERROR; }

UINT WINAPI GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, LPPALETTEENTRY pPalEntries) {
  auto* palette = lookup_as<PaletteObject>(hpal, Kind::Palette);
  if (!palette) return 0;
  const size_t total = palette->entries.size();
  if (!pPalEntries) return static_cast<UINT>(total);
  if (iStart >= total) return 0;
  const size_t n = std::min<size_t>(cEntries, total - iStart);
  std::memcpy(pPalEntries, palette->entries.data() + iStart, n * sizeof(PALETTEENTRY));
  return static_cast<UINT>(n);
}

// As documented for devices without palettes: nothing is returned.
UINT WINAPI GetSystemPaletteEntries(HDC hdc, UINT, UINT, LPPALETTEENTRY) {
  (void)hdc;
  return 0;
}
