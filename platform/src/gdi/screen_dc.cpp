// The screen DC (no pixels of its own, so it works without any display),
// window DCs through USER's hooks, and GetDeviceCaps.
#include <atomic>

#include "gdi/gdi_backend.h"
#include "gdi/gdi_objects.h"

using namespace gdi;

namespace {
std::atomic<int> screen_width{1024};
std::atomic<int> screen_height{768};
std::atomic<GdiWindowDcGetter> window_dc_getter{nullptr};
std::atomic<GdiWindowDcReleaser> window_dc_releaser{nullptr};
}  // namespace

void gdi_set_screen_size(int width, int height) {
  if (width <= 0 || height <= 0) return;
  screen_width = width;
  screen_height = height;
}

void gdi_set_window_dc_hooks(GdiWindowDcGetter get, GdiWindowDcReleaser release) {
  window_dc_getter = get;
  window_dc_releaser = release;
}

// Each GetDC(NULL) hands out a DC of its own; ReleaseDC deletes it.
HDC WINAPI GetDC(HWND hwnd) {
  if (hwnd) {
    GdiWindowDcGetter get = window_dc_getter.load();
    return get ? get(hwnd) : nullptr;
  }
  DcObject* dc = new_dc(false);
  return dc ? static_cast<HDC>(handle_of(dc)) : nullptr;
}

int WINAPI ReleaseDC(HWND hwnd, HDC hdc) {
  if (hwnd) {
    GdiWindowDcReleaser release = window_dc_releaser.load();
    return release ? release(hwnd, hdc) : 0;
  }
  DcObject* dc = dc_from(hdc);
  if (!dc || dc->memory) return 0;
  return DeleteDC(hdc) ? 1 : 0;
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
  DcObject* dc = dc_from(hdc);
  if (!dc) return 0;
  if (dc->device) return dc->device->device_caps(index);
  // A memory DC answers for its bitmap's format and otherwise as the screen.
  int bpp = dc->memory && dc->bitmap ? dc->bitmap->bits_per_pixel : 32;
  switch (index) {
    case DRIVERVERSION:
      return 0x4000;
    case TECHNOLOGY:
      return DT_RASDISPLAY;
    case HORZRES:
      return screen_width.load();
    case VERTRES:
      return screen_height.load();
    case HORZSIZE:
      return screen_width.load() * 254 / 960;  // millimetres at 96 dpi
    case VERTSIZE:
      return screen_height.load() * 254 / 960;
    case BITSPIXEL:
      return bpp;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return bpp == 1 ? 2 : -1;  // -1: more than 8 bits per pixel
    case SIZEPALETTE:
      return 0;  // not a palette device
    case NUMRESERVED:
      return 0;
    case COLORRES:
      return bpp == 1 ? 1 : 24;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_FLOODFILL |
             RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    default:
      return 0;
  }
}
