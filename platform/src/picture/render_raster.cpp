// The picture is stretched by us into a bitmap the size of the visible part
// of the destination and copied with one BitBlt: GDI keeps its own clipping,
// and a picture drawn small touches only the pixels it shows.
#include "picture/render_raster.h"

#include <algorithm>
#include <vector>

#include "gdi/gdi_backend.h"

namespace picture {
namespace {

// Source index under the centre of destination index i, for a stretch of n
// source pixels over m destination pixels (StretchBlt's rule).
int64_t scale_index(int64_t i, int64_t n, int64_t m, bool mirror) {
  int64_t k = static_cast<int64_t>((static_cast<__int128>(2 * i + 1) * n) / (2 * m));
  return mirror ? n - 1 - k : k;
}

uint32_t blend(uint32_t src, uint32_t dst) {
  uint32_t a = src >> 24;
  if (a == 255) return src;
  if (a == 0) return dst;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

struct MemoryDc {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  ~MemoryDc() {
    if (dc && old) SelectObject(dc, old);
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
  }
};

}  // namespace

bool render_raster(const RasterImage& image, HDC dc, LONG x, LONG y, LONG cx, LONG cy, SourceRect src, DWORD rop) {
  RECT clip;
  if (GetClipBox(dc, &clip) == ERROR) return false;
  if (cx == 0 || cy == 0 || src.width == 0 || src.height == 0 || image.pixels.empty()) return true;
  const bool mirror_x = (cx < 0) != (src.width < 0), mirror_y = (cy < 0) != (src.height < 0);
  int64_t dx = x, dy = y, dw = cx, dh = cy;
  if (dw < 0) dx += dw, dw = -dw;
  if (dh < 0) dy += dh, dh = -dh;
  if (src.width < 0) src.x += src.width, src.width = -src.width;
  if (src.height < 0) src.y += src.height, src.height = -src.height;

  // the part of the destination that can show
  const int64_t vx0 = std::max<int64_t>(dx, clip.left), vx1 = std::min<int64_t>(dx + dw, clip.right);
  const int64_t vy0 = std::max<int64_t>(dy, clip.top), vy1 = std::min<int64_t>(dy + dh, clip.bottom);
  if (vx0 >= vx1 || vy0 >= vy1) return true;
  const int vw = static_cast<int>(vx1 - vx0), vh = static_cast<int>(vy1 - vy0);

  // which source column and row each visible pixel takes (-1: outside the picture)
  std::vector<int> columns(static_cast<size_t>(vw)), rows(static_cast<size_t>(vh));
  bool outside = false;
  for (int i = 0; i < vw; ++i) {
    int64_t sx = src.x + scale_index(vx0 + i - dx, src.width, dw, mirror_x);
    columns[static_cast<size_t>(i)] = sx >= 0 && sx < image.width ? static_cast<int>(sx) : -1;
    outside |= columns[static_cast<size_t>(i)] < 0;
  }
  for (int j = 0; j < vh; ++j) {
    int64_t sy = src.y + scale_index(vy0 + j - dy, src.height, dh, mirror_y);
    rows[static_cast<size_t>(j)] = sy >= 0 && sy < image.height ? static_cast<int>(sy) : -1;
    outside |= rows[static_cast<size_t>(j)] < 0;
  }

  std::vector<uint32_t> pixels(static_cast<size_t>(vw) * static_cast<size_t>(vh));
  MemoryDc temp;
  temp.dc = CreateCompatibleDC(dc);
  temp.bitmap = gdi_create_bitmap_over(pixels.data(), vw, vh, vw * 4);
  if (!temp.dc || !temp.bitmap) return false;
  temp.old = SelectObject(temp.dc, temp.bitmap);
  const bool see_through = rop == SRCCOPY && (image.has_transparency || outside);
  if (see_through) BitBlt(temp.dc, 0, 0, vw, vh, dc, static_cast<int>(vx0), static_cast<int>(vy0), SRCCOPY);

  for (int j = 0; j < vh; ++j) {
    uint32_t* out = pixels.data() + static_cast<size_t>(j) * static_cast<size_t>(vw);
    const int sy = rows[static_cast<size_t>(j)];
    if (sy < 0) continue;
    const uint32_t* in = image.row(sy);
    if (!see_through) {  // (columns outside the picture can only occur with a raster operation: black)
      for (int i = 0; i < vw; ++i) {
        const int sx = columns[static_cast<size_t>(i)];
        out[i] = sx >= 0 ? in[sx] & 0x00FFFFFFu : 0;
      }
      continue;
    }
    for (int i = 0; i < vw; ++i) {
      const int sx = columns[static_cast<size_t>(i)];
      if (sx >= 0) out[i] = blend(in[sx], out[i]) & 0x00FFFFFFu;
    }
  }
  BitBlt(dc, static_cast<int>(vx0), static_cast<int>(vy0), vw, vh, temp.dc, 0, 0, rop);
  return true;
}

}  // namespace picture
