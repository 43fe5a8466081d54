// Small picture files made in memory for the picture tests and benchmarks:
// a pixel table written out as BMP, icon (by hand), PNG, GIF and JPEG (by
// the same libraries that read them), and metafiles recorded record by
// record. Plus loading any of them through the platform's picture loader.
#pragma once

#include <olectl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace picture_files {

using Bytes = std::vector<uint8_t>;

// A pixel table, top row first, 0xAARRGGBB.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
  uint32_t at(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};
// Rows written as text through a legend (one character per pixel).
Pixels pixels_from_rows(const std::vector<std::string>& rows, const std::vector<std::pair<char, uint32_t>>& legend);

struct BmpOptions {
  int bits = 24;                  // 1, 4, 8, 16, 24, 32
  uint32_t compression = 0;       // BI_RGB, BI_RLE8 (1), BI_RLE4 (2), BI_BITFIELDS (3)
  bool top_down = false;
  bool core_header = false;       // 12-byte header, 3-byte colour entries
  uint32_t masks[3] = {0, 0, 0};  // BI_BITFIELDS: red, green, blue
};
Bytes write_bmp(const Pixels& p, const BmpOptions& o);
// An icon file whose single image is a DIB of `bits` (8 or 32) with an AND
// mask taken from alpha 0, or (png) a PNG.
Bytes write_ico(const Pixels& p, int bits, bool png = false);
Bytes write_png(const Pixels& p);
// A PNG of any colour type (PNG_COLOR_TYPE_...) and bit depth, rows
// written by `row(y, bytes)` in the file's own packing (16-bit samples
// big-endian), Adam7-interlaced when asked, with PLTE and tRNS as the
// layout says. Rows are filtered "up", so a repeated row costs nothing.
struct PngLayout {
  int width = 0, height = 0, color_type = 0, bit_depth = 8;
  bool interlaced = false;
  std::vector<uint32_t> palette;         // PALETTE: 0xAARRGGBB entries (alpha below 255: tRNS)
  int transparent_key = -1;              // GRAY / RGB: tRNS value (grey level or 0xRRGGBB, file's depth)
};
Bytes write_png_rows(const PngLayout& layout, const std::function<void(int y, uint8_t* row)>& row);
// `p` in that layout: grey levels from the red channel, alpha from alpha;
// a pixel of alpha 0 is written as the transparent key (or palette entry).
Bytes write_png_as(const Pixels& p, PngLayout layout);
// Colours with alpha 0 become the transparent index.
Bytes write_gif(const Pixels& p, bool interlaced);
// A GIF of one image filling its screen, colour indexes by `row(y, indexes)`.
Bytes write_gif_rows(int width, int height, const std::vector<uint32_t>& colours, bool interlaced,
                     const std::function<void(int y, uint8_t* indexes)>& row);
// `orientation` 1 to 8: an Exif segment saying how to turn the stored rows
// upright (0: none).
Bytes write_jpeg(const Pixels& p, int quality, bool progressive, bool greyscale, int orientation = 0);

// Records appended one by one; finish() adds the end record and fixes the header.
class EmfWriter {
 public:
  // frame in 0.01 mm; the reference device has `dpi` pixels per inch
  EmfWriter(int frame_right_himetric, int frame_bottom_himetric, int dpi = 96);
  void record(uint32_t type, const std::vector<uint32_t>& params);
  void raw(uint32_t type, const Bytes& params);  // params padded to 4 bytes
  Bytes finish();
  uint32_t handles = 1;

 private:
  Bytes data_;
  uint32_t records_ = 1;
};

class WmfWriter {
 public:
  // placeable: a 22-byte header with this bounding box and units per inch
  WmfWriter(bool placeable, int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t inch);
  void record(uint16_t function, const std::vector<int16_t>& params);  // parameters as stored (last first)
  Bytes finish(uint16_t objects);

 private:
  Bytes data_;
  bool placeable_;
  uint32_t max_record_ = 3;
};

// OleLoadPicture over CreateStreamOnHGlobal, as a program does it; null when
// the loader refuses the bytes.
IPicture* load_picture(const Bytes& bytes, HRESULT* result = nullptr);
// The whole picture rendered upright into (x, y, cx, cy).
HRESULT render_whole(IPicture* picture, HDC dc, int x, int y, int cx, int cy);

}  // namespace picture_files
