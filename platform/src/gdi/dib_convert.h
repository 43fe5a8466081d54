// Pixel rows between device-independent bitmap formats and GDI's own
// bitmaps (32 bits B, G, R, X, or monochrome). Shared by the DIB calls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "gdi/gdi_objects.h"

namespace gdi {

// What a BITMAPINFO (or BITMAPCOREINFO) says about its pixels.
struct DibFormat {
  int64_t width = 0;
  int64_t height = 0;  // always positive; see top_down
  bool top_down = false;
  int bpp = 0;
  DWORD compression = BI_RGB;
  int64_t stride = 0;  // bytes per row, padded to 4
  const uint8_t* table = nullptr;
  int table_count = 0;  // colour-table entries (bpp <= 8)
  int entry_size = 4;   // 4 (RGBQUAD) or 3 (RGBTRIPLE)
  uint32_t masks[3] = {0, 0, 0};  // red, green, blue for 16 and 32 bits
  size_t rle_bytes = 0;  // BI_RLE8 / BI_RLE4: the stream's length (biSizeImage)
};

// False for headers the calls refuse: unknown sizes, bit counts and
// compressions, empty or huge sizes, and RLE streams that are top-down or
// do not say how long they are (nothing else bounds reading them).
bool decode_dib_format(const BITMAPINFO* info, DibFormat& out);

// The colours of index values 0..255 as pixel values (0x00RRGGBB). With
// DIB_PAL_COLORS the table holds 16-bit indexes into the DC's palette.
void dib_lookup_table(const DibFormat& f, UINT usage, const DcObject* dc, uint32_t lut[256]);

// One DIB row to `count` pixel values.
void dib_row_to_pixels(const DibFormat& f, const uint32_t lut[256], const uint8_t* row, int64_t count,
                       uint32_t* out);

// One row of a GDI bitmap to pixel values, and back.
void bitmap_row_to_pixels(const BitmapObject& b, int y, int count, uint32_t* out);
void pixels_to_bitmap_row(BitmapObject& b, int y, int count, const uint32_t* in);

// Writes pixel values as a DIB row of `bpp` bits; for 8 bits or fewer the
// nearest colour of `table` is chosen.
class DibRowWriter {
 public:
  DibRowWriter(int bpp, std::vector<uint32_t> table) : bpp_(bpp), table_(std::move(table)) {}
  void write(const uint32_t* in, int64_t count, uint8_t* row);

 private:
  uint8_t nearest(uint32_t pixel);
  int bpp_;
  std::vector<uint32_t> table_;
  std::unordered_map<uint32_t, uint8_t> cache_;
  uint32_t last_pixel_ = 0xFFFFFFFFu;  // no pixel value (they are 0x00RRGGBB)
  uint8_t last_index_ = 0;
};

// The colour table GetDIBits hands out for `bpp` bits (8 or fewer): the DC's
// own palette when one was selected, otherwise a fixed table.
std::vector<uint32_t> dib_output_table(int bpp, const DcObject* dc, const BitmapObject& source);

}  // namespace gdi
