// Decoded pictures: what every raster decoder produces and what Render draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace picture {

using Bytes = std::span<const uint8_t>;

// Pixels top row first, each 0xAARRGGBB (in memory B, G, R, A: the layout of
// GDI's 32-bit bitmaps plus alpha). Alpha 255 is opaque, 0 leaves the
// destination showing.
struct RasterImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  bool has_transparency = false;  // some pixel has alpha below 255

  uint32_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
  const uint32_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
  // Sizes the pixel store (filled with `fill`) after checking the size against
  // what a file of `file_bytes` can plausibly hold; false refuses the picture.
  bool allocate(int64_t w, int64_t h, size_t file_bytes, uint32_t fill = 0xFF000000u);
  void note_transparency();  // sets has_transparency from the pixels
};

// The most pixels a picture file of this many bytes is allowed to decode
// into. Real formats compress a flat picture by about a thousand to one at
// best (deflate's limit is 1032:1, an RLE run covers 255 pixels in 2 bytes),
// so anything larger is a lie that would only cost memory.
size_t plausible_pixels(size_t file_bytes);

constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kClear = 0x00000000u;

inline uint32_t bgra(uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255) {
  return static_cast<uint32_t>(b) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(r) << 16) |
         (static_cast<uint32_t>(a) << 24);
}

// Little-endian fields read with a bounds check (out of range reads give 0;
// callers check sizes first, this is the second line of defence).
inline uint16_t le16(Bytes b, size_t at) {
  return at + 2 <= b.size() ? static_cast<uint16_t>(b[at] | (b[at + 1] << 8)) : 0;
}
inline uint32_t le32(Bytes b, size_t at) {
  return at + 4 <= b.size() ? static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
                                  (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24)
                            : 0;
}
inline int32_t le32s(Bytes b, size_t at) { return static_cast<int32_t>(le32(b, at)); }
inline int16_t le16s(Bytes b, size_t at) { return static_cast<int16_t>(le16(b, at)); }

// Decoders: true with a picture (possibly drawn partly, for a file cut
// short), false for data they refuse.
bool decode_bmp_file(Bytes file, RasterImage& out);  // "BM" + packed DIB
bool decode_ico_file(Bytes file, RasterImage& out);  // first entry of the directory
bool decode_png(Bytes file, RasterImage& out);       // whole (icons), within plausible_pixels

// PNG and GIF also decode row by row into what a destination shows (see
// sampled_rows.h): any size their libraries accept. The facts come from
// the headers alone; decoding answers false only when not one row came.
class RowSink;
struct PictureFacts {
  int64_t width = 0, height = 0;
  bool may_be_transparent = false;  // alpha, a transparent colour, or parts no image covers
  bool interlaced = false;
};
bool read_png_facts(Bytes file, PictureFacts& facts);
bool decode_png_rows(Bytes file, RowSink& sink);
bool read_gif_facts(Bytes file, PictureFacts& facts);  // the screen and its first image
bool decode_gif_rows(Bytes file, RowSink& sink);

// A packed DIB (info or core header, colour table, bits). `bits_offset` is
// where the bits start within `dib` (0: right after the colour table).
// `icon` reads an icon's image: the header's height counts the XOR image and
// the AND mask, which follows the bits.
bool decode_dib(Bytes dib, size_t bits_offset, bool icon, size_t file_bytes, RasterImage& out);

}  // namespace picture
