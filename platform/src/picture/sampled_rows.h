// Decoding straight into what a destination shows. A picture drawn into a
// rectangle needs, for each destination pixel, one source pixel: a decoder
// that hands its rows to a RowSink one at a time keeps only those, so its
// memory follows the destination's size, never the picture's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace picture {

// Which source column and row each destination pixel shows (-1: none, the
// destination keeps its pixel there).
struct Sampling {
  int width = 0, height = 0;  // destination pixels
  std::vector<int> columns;   // width entries
  std::vector<int> rows;      // height entries
};

// Every pixel of a picture of w x h, 1:1 (a whole decode).
inline Sampling identity_sampling(int w, int h) {
  Sampling s;
  s.width = w, s.height = h;
  s.columns.resize(static_cast<size_t>(w));
  s.rows.resize(static_cast<size_t>(h));
  for (int i = 0; i < w; ++i) s.columns[static_cast<size_t>(i)] = i;
  for (int j = 0; j < h; ++j) s.rows[static_cast<size_t>(j)] = j;
  return s;
}

// 0xAARRGGBB over an 0x00RRGGBB destination pixel.
inline uint32_t blend_over(uint32_t src, uint32_t dst) {
  const uint32_t a = src >> 24;
  if (a == 255) return src & 0x00FFFFFFu;
  if (a == 0) return dst & 0x00FFFFFFu;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

class RowSink {
 public:
  // `out`: the destination's width x height pixels. `blend`: source pixels
  // are drawn over them (0x00RRGGBB result); otherwise stored as they are.
  RowSink(const Sampling& s, uint32_t* out, bool blend) : s_(s), out_(out), blend_(blend) {
    for (int j = 0; j < s.height; ++j)
      if (s.rows[static_cast<size_t>(j)] >= 0) by_row_.push_back({s.rows[static_cast<size_t>(j)], j});
    std::sort(by_row_.begin(), by_row_.end());
  }

  bool wants(int64_t y) const {
    auto it = std::lower_bound(by_row_.begin(), by_row_.end(), Entry{y, -1});
    return it != by_row_.end() && it->source_row == y;
  }

  // Source row y, whose pixel k (k < count) lies at column x0 + k * step
  // (an interlaced pass holds every step-th column); `pixel_at(k)` gives
  // it as 0xAARRGGBB.
  template <class PixelAt>
  void row(int64_t y, int64_t x0, int64_t step, int64_t count, PixelAt pixel_at) {
    for (auto it = std::lower_bound(by_row_.begin(), by_row_.end(), Entry{y, -1});
         it != by_row_.end() && it->source_row == y; ++it) {
      uint32_t* line = out_ + static_cast<size_t>(it->dest_row) * static_cast<size_t>(s_.width);
      for (int i = 0; i < s_.width; ++i) {
        const int64_t sx = s_.columns[static_cast<size_t>(i)] - x0;
        if (sx < 0 || sx % step) continue;
        const int64_t k = sx / step;
        if (k >= count) continue;
        const uint32_t p = pixel_at(k);
        line[i] = blend_ ? blend_over(p, line[i]) : p;
      }
    }
  }

 private:
  struct Entry {
    int64_t source_row;
    int dest_row;
    bool operator<(const Entry& o) const {
      return source_row != o.source_row ? source_row < o.source_row : dest_row < o.dest_row;
    }
  };
  const Sampling& s_;
  uint32_t* out_;
  bool blend_;
  std::vector<Entry> by_row_;
};

}  // namespace picture
