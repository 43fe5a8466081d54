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

bool plan_render(HDC dc, int64_t image_width, int64_t image_height, LONG x, LONG y, LONG cx, LONG cy, SourceRect src,
                 RenderPlan& plan) {
  plan = RenderPlan{};
  RECT clip;
  if (GetClipBox(dc, &clip) == ERROR) return false;
  if (cx == 0 || cy == 0 || src.width == 0 || src.height == 0 || image_width <= 0 || image_height <= 0) return true;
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
  Sampling& s = plan.sampling;
  s.width = static_cast<int>(vx1 - vx0), s.height = static_cast<int>(vy1 - vy0);
  plan.left = vx0, plan.top = vy0;
  s.columns.resize(static_cast<size_t>(s.width));
  s.rows.resize(static_cast<size_t>(s.height));
  for (int i = 0; i < s.width; ++i) {
    const int64_t sx = src.x + scale_index(vx0 + i - dx, src.width, dw, mirror_x);
    s.columns[static_cast<size_t>(i)] = sx >= 0 && sx < image_width ? static_cast<int>(sx) : -1;
    plan.outside |= s.columns[static_cast<size_t>(i)] < 0;
  }
  for (int j = 0; j < s.height; ++j) {
    const int64_t sy = src.y + scale_index(vy0 + j - dy, src.height, dh, mirror_y);
    s.rows[static_cast<size_t>(j)] = sy >= 0 && sy < image_height ? static_cast<int>(sy) : -1;
    plan.outside |= s.rows[static_cast<size_t>(j)] < 0;
  }
  return true;
}

bool draw_plan(HDC dc, const RenderPlan& plan, bool see_through, DWORD rop,
               const std::function<void(uint32_t* pixels)>& fill) {
  const int vw = plan.sampling.width, vh = plan.sampling.height;
  if (vw == 0 || vh == 0) return true;
  std::vector<uint32_t> pixels(static_cast<size_t>(vw) * static_cast<size_t>(vh));
  MemoryDc temp;
  temp.dc = CreateCompatibleDC(dc);
  temp.bitmap = gdi_create_bitmap_over(pixels.data(), vw, vh, vw * 4);
  if (!temp.dc || !temp.bitmap) return false;
  temp.old = SelectObject(temp.dc, temp.bitmap);
  const int left = static_cast<int>(plan.left), top = static_cast<int>(plan.top);
  if (see_through) BitBlt(temp.dc, 0, 0, vw, vh, dc, left, top, SRCCOPY);
  fill(pixels.data());
  BitBlt(dc, left, top, vw, vh, temp.dc, 0, 0, rop);
  return true;
}

bool render_raster(const RasterImage& image, HDC dc, LONG x, LONG y, LONG cx, LONG cy, SourceRect src, DWORD rop) {
  RenderPlan plan;
  if (!plan_render(dc, image.pixels.empty() ? 0 : image.width, image.height, x, y, cx, cy, src, plan)) return false;
  const bool see_through = rop == SRCCOPY && (image.has_transparency || plan.outside);
  const Sampling& s = plan.sampling;
  return draw_plan(dc, plan, see_through, rop, [&](uint32_t* pixels) {
    for (int j = 0; j < s.height; ++j) {
      uint32_t* out = pixels + static_cast<size_t>(j) * static_cast<size_t>(s.width);
      const int sy = s.rows[static_cast<size_t>(j)];
      if (sy < 0) continue;
      const uint32_t* in = image.row(sy);
      for (int i = 0; i < s.width; ++i) {
        const int sx = s.columns[static_cast<size_t>(i)];
        // (columns outside the picture can only occur with a raster operation: black)
        if (!see_through)
          out[i] = sx >= 0 ? in[sx] & 0x00FFFFFFu : 0;
        else if (sx >= 0)
          out[i] = blend_over(in[sx], out[i]);
      }
    }
  });
}

}  // namespace picture
