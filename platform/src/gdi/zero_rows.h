// Copying onto memory still all zero (fresh zero pages that nothing has
// written): a row of zero pixels is passed over rather than written, so the
// pages that would only receive zeros are never faulted in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace gdi {

inline bool pixels_all_zero(const uint32_t* p, size_t n) {
  return n == 0 || (p[0] == 0 && std::memcmp(p, p + 1, (n - 1) * 4) == 0);
}

inline void copy_row_onto_zero(uint32_t* to, const uint32_t* from, size_t n) {
  if (!pixels_all_zero(from, n)) std::memcpy(to, from, n * 4);
}

// The rows of memory from calloc that this process has never touched, found
// without touching them. Reading an untouched row to learn that it is black
// maps the system's zero page into it, one page fault per 4 KB: for a mostly
// black 640x480 page, some 300 faults per copy. The kernel's page table
// (/proc/self/pagemap) answers for every row at once: in private anonymous
// memory, a page neither in memory nor swapped out still holds the zeros it
// was handed out with. Only for memory from calloc or anonymous mmap, never
// for shared memory or mapped files, whose pages live elsewhere.
class UntouchedRows {
 public:
  // `count` rows of `row_bytes` bytes, `stride` bytes apart, from `first`.
  // When the system cannot tell, every row counts as touched, as it does for
  // the default (no rows asked about).
  UntouchedRows() = default;
  UntouchedRows(const void* first, size_t stride, size_t row_bytes, int count);
  bool untouched(int row) const { return !rows_.empty() && rows_[static_cast<size_t>(row)] != 0; }

 private:
  std::vector<uint8_t> rows_;
};

}  // namespace gdi
