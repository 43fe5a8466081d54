// Device-independent bitmaps: CreateDIBitmap, GetDIBits, SetDIBits,
// SetDIBitsToDevice and StretchDIBits. Pixels pass through rows of 32-bit
// values; drawing onto a DC goes through a temporary bitmap and the blits.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gdi/dib_convert.h"
#include "gdi/dib_rle.h"

using namespace gdi;

namespace {

// Scan line `scan` of a DIB (0 = the first row in memory) as a row of a
// top-down bitmap of `height` rows.
int64_t bitmap_row_of_scan(const DibFormat& f, int64_t scan) { return f.top_down ? scan : f.height - 1 - scan; }

// Copies the DIB's scans [start, start + lines) into the bitmap; the bits
// hold exactly those scans. Answers the number of scans copied.
int copy_dib_into(BitmapObject& b, const DibFormat& f, UINT usage, const DcObject* dc, UINT start, UINT lines,
                  const uint8_t* bits) {
  if (b.stock) return 0;
  uint32_t lut[256];
  dib_lookup_table(f, usage, dc, lut);
  const int64_t end = std::min<int64_t>(int64_t{start} + lines, f.height);
  const int columns = static_cast<int>(std::min<int64_t>(f.width, b.width));
  std::vector<uint32_t> pixels(static_cast<size_t>(f.width));
  if (f.rle_bytes) {
    // The stream describes the whole picture; the scans asked for take
    // what it paints there, and keep their pixels where it jumps over them.
    rle_read_rows({bits, f.rle_bytes}, f.bpp, f.width, f.height,
                  [&](int64_t scan, const uint8_t* indices, const uint8_t* painted) {
                    const int64_t y = bitmap_row_of_scan(f, scan);
                    if (scan < start || scan >= end || y >= b.height) return;
                    bitmap_row_to_pixels(b, static_cast<int>(y), columns, pixels.data());
                    for (int x = 0; x < columns; ++x)
                      if (painted[x]) pixels[static_cast<size_t>(x)] = lut[indices[x]];
                    pixels_to_bitmap_row(b, static_cast<int>(y), columns, pixels.data());
                  });
    return static_cast<int>(std::max<int64_t>(end - start, 0));
  }
  int copied = 0;
  for (int64_t scan = start; scan < end; ++scan) {
    const int64_t y = bitmap_row_of_scan(f, scan);
    ++copied;
    if (y < 0 || y >= b.height) continue;
    dib_row_to_pixels(f, lut, bits + (scan - start) * f.stride, f.width, pixels.data());
    pixels_to_bitmap_row(b, static_cast<int>(y), columns, pixels.data());
  }
  return copied;
}

// A 32-bit bitmap holding the DIB, selected into a memory DC, for the blits.
struct DibSurface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  ~DibSurface() {
    if (dc) {
      SelectObject(dc, previous);
      DeleteDC(dc);
    }
    if (bitmap) DeleteObject(bitmap);
  }
  bool make(const DibFormat& f, UINT usage, const DcObject* target, UINT start, UINT lines, const void* bits,
            int& copied) {
    bitmap = CreateBitmap(static_cast<int>(f.width), static_cast<int>(f.height), 1, 32, nullptr);
    auto* b = lookup_as<BitmapObject>(bitmap, Kind::Bitmap);
    if (!b) return false;
    copied = copy_dib_into(*b, f, usage, target, start, lines, static_cast<const uint8_t*>(bits));
    dc = CreateCompatibleDC(nullptr);
    if (!dc) return false;
    previous = SelectObject(dc, bitmap);
    return previous != nullptr;
  }
};

}  // namespace

int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, CONST VOID* lpBits, CONST BITMAPINFO* lpbmi,
                     UINT ColorUse) {
  auto* b = lookup_as<BitmapObject>(hbm, Kind::Bitmap);
  DibFormat f;
  if (!b || !lpBits || !decode_dib_format(lpbmi, f)) return 0;
  return copy_dib_into(*b, f, ColorUse, dc_from(hdc), start, cLines, static_cast<const uint8_t*>(lpBits));
}

namespace {

// The rows of a bottom-up bitmap as a BI_RLE8 / BI_RLE4 stream: the
// picture's rows as indices of `table`, compressed.
std::vector<uint8_t> rle_stream_of(const BitmapObject& b, int bpp, int64_t width, int64_t height,
                                   const std::vector<uint32_t>& table) {
  DibRowWriter writer(8, table);  // one index a byte; a 16-colour table keeps them below 16
  const int columns = static_cast<int>(std::min<int64_t>(width, b.width));
  std::vector<uint32_t> pixels(static_cast<size_t>(columns), 0);
  std::vector<uint8_t> indices(static_cast<size_t>(width), 0), stream;
  for (int64_t scan = 0; scan < height; ++scan) {
    const int64_t y = height - 1 - scan;
    std::fill(indices.begin(), indices.end(), uint8_t{0});
    if (y < b.height) {
      bitmap_row_to_pixels(b, static_cast<int>(y), columns, pixels.data());
      writer.write(pixels.data(), columns, indices.data());
    }
    rle_write_row(bpp, indices.data(), width, scan == height - 1, stream);
  }
  return stream;
}

}  // namespace

// Only BITMAPINFOHEADER requests are answered (no core headers). An RLE
// request covers the whole picture, bottom-up: without bits it sets
// biSizeImage to the stream's length; with bits, biSizeImage must say the
// buffer holds it.
int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage) {
  DcObject* dc = dc_from(hdc);
  auto* b = lookup_as<BitmapObject>(hbm, Kind::Bitmap);
  if (!dc || !b || !lpbmi || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  if (!lpvBits && h.biBitCount == 0) {
    // The bitmap's own format.
    h.biWidth = b->width;
    h.biHeight = b->height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(b->bits_per_pixel);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(((int64_t{b->width} * b->bits_per_pixel + 31) / 32) * 4 * b->height);
    h.biClrUsed = 0;
    return b->height > 0 ? b->height : 1;
  }
  const int bpp = h.biBitCount;
  const bool rle = (h.biCompression == BI_RLE8 && bpp == 8) || (h.biCompression == BI_RLE4 && bpp == 4);
  if ((bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) || (h.biCompression != BI_RGB && !rle))
    return 0;
  if (h.biWidth == 0 && h.biHeight == 0) {
    h.biWidth = b->width;
    h.biHeight = b->height;
  }
  if (h.biWidth <= 0 || h.biHeight == 0) return 0;
  const int64_t width = h.biWidth;
  const bool top_down = h.biHeight < 0;
  const int64_t height = top_down ? -int64_t{h.biHeight} : h.biHeight;
  const int64_t stride = ((width * bpp + 31) / 32) * 4;
  if (stride * height > 0xFFFFFFFFll || (rle && top_down)) return 0;
  const DWORD room = h.biSizeImage;
  h.biSizeImage = static_cast<DWORD>(stride * height);
  h.biPlanes = 1;

  std::vector<uint32_t> table;
  if (bpp <= 8) {
    table = dib_output_table(bpp, dc, *b);
    for (size_t i = 0; i < table.size(); ++i) {
      if (usage == DIB_PAL_COLORS) {
        const uint16_t index = static_cast<uint16_t>(i);
        std::memcpy(reinterpret_cast<uint8_t*>(lpbmi->bmiColors) + 2 * i, &index, 2);
      } else {
        lpbmi->bmiColors[i] = RGBQUAD{static_cast<BYTE>(table[i]), static_cast<BYTE>(table[i] >> 8),
                                      static_cast<BYTE>(table[i] >> 16), 0};
      }
    }
  }
  if (rle) {
    const std::vector<uint8_t> stream = rle_stream_of(*b, bpp, width, height, table);
    if (stream.size() > 0xFFFFFFFFu) return 0;
    h.biSizeImage = static_cast<DWORD>(stream.size());
    if (lpvBits) {
      if (room < stream.size()) return 0;
      std::memcpy(lpvBits, stream.data(), stream.size());
    }
    return static_cast<int>(std::min<int64_t>(height, INT32_MAX));
  }
  if (!lpvBits) return static_cast<int>(std::min<int64_t>(height, INT32_MAX));

  DibRowWriter writer(bpp, table);
  const int64_t end = std::min<int64_t>(int64_t{start} + cLines, height);
  // Columns past the bitmap's edge stay 0 (black, or colour index 0).
  const int columns = static_cast<int>(std::min<int64_t>(width, b->width));
  std::vector<uint32_t> pixels(static_cast<size_t>(columns), 0);
  auto* out = static_cast<uint8_t*>(lpvBits);
  int copied = 0;
  for (int64_t scan = start; scan < end; ++scan, ++copied) {
    const int64_t y = top_down ? scan : height - 1 - scan;
    uint8_t* row = out + (scan - start) * stride;
    std::memset(row, 0, static_cast<size_t>(stride));
    if (y < 0 || y >= b->height) continue;
    bitmap_row_to_pixels(*b, static_cast<int>(y), columns, pixels.data());
    writer.write(pixels.data(), columns, row);
  }
  return copied;
}

// Without a DC the bitmap is monochrome, as CreateCompatibleBitmap of a fresh
// memory DC would make it. A DIB the calls cannot read gives no bitmap.
HBITMAP WINAPI CreateDIBitmap(HDC hdc, CONST BITMAPINFOHEADER* pbmih, DWORD flInit, CONST VOID* pjBits,
                              CONST BITMAPINFO* pbmi, UINT iUsage) {
  if (!pbmih) return nullptr;
  // Bits the calls cannot read are refused before the bitmap is made.
  DibFormat format;
  if ((flInit & CBM_INIT) && pjBits && !decode_dib_format(pbmi, format)) return nullptr;
  int64_t width, height;
  if (pbmih->biSize == sizeof(BITMAPCOREHEADER)) {
    BITMAPCOREHEADER core;
    std::memcpy(&core, pbmih, sizeof core);
    width = core.bcWidth;
    height = core.bcHeight;
  } else {
    width = pbmih->biWidth;
    height = std::abs(int64_t{pbmih->biHeight});
  }
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return nullptr;
  HBITMAP bitmap = hdc ? CreateCompatibleBitmap(hdc, static_cast<int>(width), static_cast<int>(height))
                       : CreateBitmap(static_cast<int>(width), static_cast<int>(height), 1, 1, nullptr);
  if (!bitmap) return nullptr;
  if ((flInit & CBM_INIT) && pjBits &&
      SetDIBits(hdc, bitmap, 0, static_cast<UINT>(height), pjBits, pbmi, iUsage) == 0) {
    DeleteObject(bitmap);
    return nullptr;
  }
  return bitmap;
}

// The DIB's origin is its lower-left corner for bottom-up DIBs (ySrc counts
// up from the last row), its upper-left corner for top-down ones.
int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                             UINT cLines, CONST VOID* lpvBits, CONST BITMAPINFO* lpbmi, UINT ColorUse) {
  DcObject* target = dc_from(hdc);
  DibFormat f;
  if (!target || !lpvBits || !decode_dib_format(lpbmi, f)) return 0;
  DibSurface surface;
  int copied = 0;
  if (!surface.make(f, ColorUse, target, StartScan, cLines, lpvBits, copied)) return 0;
  // Only the scans supplied are drawn: their band in top-down rows.
  const int64_t first_scan = StartScan, last_scan = std::min<int64_t>(int64_t{StartScan} + cLines, f.height);
  const int64_t band_top = f.top_down ? first_scan : f.height - last_scan;
  const int64_t band_bottom = f.top_down ? last_scan : f.height - first_scan;
  const int64_t src_top = f.top_down ? ySrc : f.height - int64_t{ySrc} - h;
  const int64_t top = std::max(src_top, band_top), bottom = std::min(src_top + int64_t{h}, band_bottom);
  if (bottom > top && w > 0)
    BitBlt(hdc, xDest, static_cast<int>(yDest + (top - src_top)), static_cast<int>(w), static_cast<int>(bottom - top),
           surface.dc, xSrc, static_cast<int>(top), SRCCOPY);
  return copied;
}

int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                         int SrcWidth, int SrcHeight, CONST VOID* lpBits, CONST BITMAPINFO* lpbmi, UINT iUsage,
                         DWORD rop) {
  DcObject* target = dc_from(hdc);
  DibFormat f;
  if (!target || !lpBits || !decode_dib_format(lpbmi, f)) return 0;
  DibSurface surface;
  int copied = 0;
  if (!surface.make(f, iUsage, target, 0, static_cast<UINT>(f.height), lpBits, copied)) return 0;
  const int64_t src_top = f.top_down ? ySrc : f.height - int64_t{ySrc} - SrcHeight;
  if (!StretchBlt(hdc, xDest, yDest, DestWidth, DestHeight, surface.dc, xSrc, static_cast<int>(src_top), SrcWidth,
                  SrcHeight, rop))
    return 0;
  return copied;
}
