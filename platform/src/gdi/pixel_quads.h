// Four 32-bit pixels tested at once, for searches along a row where a
// branch per pixel costs more than the test. The compiler's vector
// extensions give the same code on any target it vectorises for, and plain
// code elsewhere. A test yields a mask: a lane is all ones where it holds.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace gdi {

using Quad = uint32_t __attribute__((vector_size(16)));

inline Quad load_quad(const uint32_t* p) {
  Quad q;
  std::memcpy(&q, p, sizeof q);  // rows need not be 16-byte aligned
  return q;
}
inline void store_quad(uint32_t* p, Quad q) { std::memcpy(p, &q, sizeof q); }
inline Quad splat_quad(uint32_t v) { return Quad{v, v, v, v}; }
inline Quad lanes_equal(Quad a, Quad b) { return reinterpret_cast<Quad>(a == b); }

// A mask read as two 64-bit halves: lanes 0-1 and lanes 2-3.
struct QuadHalves {
  uint64_t low, high;
};
inline QuadHalves halves_of(Quad m) {
  QuadHalves h;
  std::memcpy(&h, &m, sizeof h);
  return h;
}

inline bool all_lanes(Quad m) {
  QuadHalves h = halves_of(m);
  return (h.low & h.high) == ~uint64_t{0};
}
inline bool no_lane(Quad m) {
  QuadHalves h = halves_of(m);
  return (h.low | h.high) == 0;
}
// The first lane (0-3) set; the mask must have one.
inline int first_lane_set(Quad m) {
  QuadHalves h = halves_of(m);
  return h.low ? std::countr_zero(h.low) >> 5 : 2 + (std::countr_zero(h.high) >> 5);
}
inline int first_lane_clear(Quad m) { return first_lane_set(~m); }
// How many lanes are set counting down from lane 3, before the first clear.
inline int top_lanes_set(Quad m) {
  QuadHalves h = halves_of(m);
  return ~h.high ? std::countl_zero(~h.high) >> 5 : 2 + (std::countl_zero(~h.low) >> 5);
}

static_assert(std::endian::native == std::endian::little, "lane order assumes a little-endian target");

}  // namespace gdi
