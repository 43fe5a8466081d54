/*
 * Checks and allocates the pixel store of a decoded picture. allocate refuses any size that a file
 * of the given byte count could not plausibly hold, using plausible_pixels, and only then sizes
 * and fills the pixels. note_transparency is called once the pixels are written, to set
 * has_transparency from their alpha bytes.
 */
#include "picture/raster_image.h"

#include <algorithm>

namespace picture {

size_t plausible_pixels(size_t file_bytes) {
  constexpr size_t kFloor = size_t{1} << 20;    // any small file may be a 1024 x 1024 flat picture
  constexpr size_t kCeiling = size_t{1} << 27;  // 512 MiB of pixels, a 11585 x 11585 picture
  constexpr size_t kPixelsPerByte = 1100;
  // This test comes before the multiply so that the multiply cannot overflow. Any file over
  // 122,016 bytes (134,217,728 / 1100) already earns the ceiling. A 500-byte file gets 550,000
  // pixels, which is raised to the floor of 1,048,576.
  if (file_bytes > kCeiling / kPixelsPerByte) return kCeiling;
  return std::clamp(file_bytes * kPixelsPerByte, kFloor, kCeiling);
}

bool RasterImage::allocate(int64_t w, int64_t h, size_t file_bytes, uint32_t fill) {
  // Each side is capped at 2^24, so the product of the two 64-bit casts below cannot overflow.
  if (w <= 0 || h <= 0 || w > (1 << 24) || h > (1 << 24)) return false;
  if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > plausible_pixels(file_bytes)) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), fill);
  // A fresh store counts as opaque until note_transparency looks at the decoded pixels.
  has_transparency = false;
  return true;
}

void RasterImage::note_transparency() {
  has_transparency = std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) { return (p >> 24) != 0xFF; });
}

}  // namespace picture
