// The spans of one figure's outline, merged as they are produced, so that a
// path of a million points costs the box's size and not the points'.
//
// A stroke hands over its spans in any order and with any overlap. While
// they are few they are kept in a list; once the list would take more memory
// than one bit per pixel of the box, they become bits in such a bitmap, and
// every later span is or-ed in. Either way take() answers the same spans:
// sorted by row, then by x, merged, cut to the box.
#pragma once

#include <cstdint>
#include <vector>

#include "gdi/raster.h"

namespace gdi {

class SpanSet {
 public:
  explicit SpanSet(const RECT& box);
  // Inline: a long one-pixel stroke adds a span for nearly every pixel.
  void add(int y, int x0, int x1) {
    if (y < box_.top || y >= box_.bottom) return;
    if (x0 < box_.left) x0 = box_.left;
    if (x1 > box_.right) x1 = box_.right;
    if (x0 >= x1) return;
    if (!bits_.empty()) return set_bits(y, x0, x1);
    if (list_.size() < list_limit_) return list_.push_back(Span{y, x0, x1});
    to_bits();
    set_bits(y, x0, x1);
  }
  void add(const Span& s) { add(s.y, s.x0, s.x1); }
  // The spans so far, normalised; the set is empty afterwards.
  std::vector<Span> take();

 private:
  void to_bits();
  void set_bits(int y, int x0, int x1) {
    uint64_t* row = bits_.data() + static_cast<size_t>(y - box_.top) * words_per_row_;
    const size_t a = static_cast<size_t>(x0 - box_.left), b = static_cast<size_t>(x1 - box_.left);  // [a, b)
    const size_t wa = a / 64, wb = (b - 1) / 64;
    const uint64_t first = ~uint64_t{0} << (a % 64), last = ~uint64_t{0} >> (63 - (b - 1) % 64);
    if (wa == wb) {
      row[wa] |= first & last;
      return;
    }
    row[wa] |= first;
    for (size_t w = wa + 1; w < wb; ++w) row[w] = ~uint64_t{0};
    row[wb] |= last;
  }

  RECT box_;
  std::vector<Span> list_;
  size_t list_limit_;  // list entries that take as much memory as the bitmap
  std::vector<uint64_t> bits_;  // row-major, words_per_row_ words a row; empty while listing
  size_t words_per_row_;
};

}  // namespace gdi
