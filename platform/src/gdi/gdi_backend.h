// What GDI offers the rest of platform/ (USER's window back buffers and the
// screen DC); not part of the Win32 surface.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

struct GdiPixels {
  void* bits;         // first byte of the top row
  int width;
  int height;
  int stride;         // bytes from one row to the next
  int bits_per_pixel; // 1 or 32 (32: bytes B, G, R, X)
};

// A 32-bit bitmap drawn straight onto memory the caller owns (for example a
// MIT-SHM segment); the memory must outlive the bitmap. `still_zero`, when
// given, is set while the memory is all zero and nothing has written there;
// the bitmap clears it when drawn on (several bitmaps may share it).
HBITMAP gdi_create_bitmap_over(void* bits, int width, int height, int stride,
                               std::shared_ptr<std::atomic<bool>> still_zero = nullptr);

// The pixels of a bitmap, for copying them to a window. False for a handle
// that is not a bitmap.
bool gdi_get_bitmap_pixels(HBITMAP bitmap, GdiPixels* out);

// Size reported by GetDeviceCaps(HORZRES/VERTRES) of the screen DC; USER sets
// it from the X screen. Until then a fixed 1024 x 768.
void gdi_set_screen_size(int width, int height);

// GetDC/ReleaseDC live in GDI so that GetDC(NULL) works without USER or a
// display; USER registers how a window's own DC is made and released.
using GdiWindowDcGetter = HDC (*)(HWND);
using GdiWindowDcReleaser = int (*)(HWND, HDC);
void gdi_set_window_dc_hooks(GdiWindowDcGetter get, GdiWindowDcReleaser release);

// A DC that draws like a memory DC but stands for another device (a
// printer): GetDeviceCaps asks the device, and the device lives as long as
// the DC, so DeleteDC ends it.
struct GdiDevice {
  virtual ~GdiDevice() = default;
  virtual int device_caps(int index) const = 0;
  // A device may keep its page out of memory until something draws there
  // (a printer's page is 134 MB at 600 dpi, and most prints are a picture
  // and a line of text). Before a figure draws, GDI asks it to make the
  // pixels of `box` (device coordinates; null: the whole page) ready in the
  // DC's bitmap.
  virtual void prepare_pixels(const RECT* box) { (void)box; }
  // A plain copy of a 32-bit bitmap's `from` rectangle onto `to` (device
  // coordinates, stretched, nothing clipped): the device may keep it as a
  // picture of its own resolution and answer true; false draws it as usual.
  virtual bool place_picture(const GdiPixels& source, const RECT& from, const RECT& to) {
    (void)source, (void)from, (void)to;
    return false;
  }
};
HDC gdi_create_device_dc(std::shared_ptr<GdiDevice> device);
// The device behind a DC made by gdi_create_device_dc; null for any other DC.
GdiDevice* gdi_device_of(HDC hdc);
