// Text records: the opaque box, then the string through TextOutA.
#include "picture/metafile_canvas.h"

#include <algorithm>

namespace picture {

void MetafileCanvas::text(double x, double y, const std::string& s, const RECT* box, bool opaque) {
  // At most 1024 characters are charged and drawn.
  const size_t chars = std::min<size_t>(s.size(), 1024);
  // Each glyph costs its square; the opaque box its area.
  uint64_t units = static_cast<uint64_t>(chars) * static_cast<uint64_t>(std::max<LONG>(font_height_, 16)) *
                   static_cast<uint64_t>(std::max<LONG>(font_height_, 16));
  // A font height below 16 is charged as 16. Ten characters at height 20 cost 10 × 20 × 20 = 4000
  // units; at height 8 they cost 10 × 16 × 16 = 2560.
  if (opaque && box) {
    // The min and max keep a box with flipped axes charged by its true area.
    const POINT a = point(box->left, box->top), b = point(box->right, box->bottom);
    units += budget_.box(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
  }
  // Payment comes before any drawing; an unpaid record draws nothing, not even its box.
  if (!pay(units)) return;
  if (opaque && box) {
    std::vector<RECT> area = rect_region(box->left, box->top, box->right, box->bottom);
    // Only the first rectangle of the region is used, shifted by device_offset_ into the
    // coordinates of dc_.
    RECT r = area[0];
    r.left -= device_offset_.x, r.right -= device_offset_.x;
    r.top -= device_offset_.y, r.bottom -= device_offset_.y;
    HBRUSH bk = CreateSolidBrush(GetBkColor(dc_));
    FillRect(dc_, &r, bk);
    DeleteObject(bk);
  }
  // An empty string still paints its opaque box.
  if (s.empty()) return;
  POINT p = point(x, y);
  TextOutA(dc_, p.x, p.y, s.data(), static_cast<int>(chars));
}

std::string cp1252_from_utf16(const uint16_t* text, size_t n) {
  static constexpr uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                         0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    uint16_t c = text[i];
    // A zero unit ends the text early, even when n is larger.
    if (c == 0) break;
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // Other units are looked up in kHigh, where entry k stands for byte 0x80 + k. Unmatched units,
    // surrogates included, become '?'.
    char mapped = '?';
    for (int k = 0; k < 32; ++k)
      if (kHigh[k] && kHigh[k] == c) mapped = static_cast<char>(0x80 + k);
    out.push_back(mapped);
  }
  return out;
}

}  // namespace picture
