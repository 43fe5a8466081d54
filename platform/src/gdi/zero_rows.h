// Copying onto memory still all zero (fresh zero pages that nothing has
// written): a row of zero pixels is passed over rather than written, so the
// pages that would only receive zeros are never faulted in. Reading the
// source's untouched rows costs little: they all map the one zero page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gdi {

inline bool pixels_all_zero(const uint32_t* p, size_t n) {
  return n == 0 || (p[0] == 0 && std::memcmp(p, p + 1, (n - 1) * 4) == 0);
}

inline void copy_row_onto_zero(uint32_t* to, const uint32_t* from, size_t n) {
  if (!pixels_all_zero(from, n)) std::memcpy(to, from, n * 4);
}

}  // namespace gdi
