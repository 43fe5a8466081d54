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
  void add(int y, int x0, int x1);
  void add(const Span& s) { add(s.y, s.x0, s.x1); }
  // The spans so far, normalised; the set is empty afterwards.
  std::vector<Span> take();

 private:
  void to_bits();
  void set_bits(int y, int x0, int x1);

  RECT box_;
  std::vector<Span> list_;
  size_t list_limit_;  // list entries that take as much memory as the bitmap
  std::vector<uint64_t> bits_;  // row-major, words_per_row_ words a row; empty while listing
  size_t words_per_row_;
};

}  // namespace gdi
