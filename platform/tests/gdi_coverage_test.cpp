// Anti-aliased text lays its colour over the page weighted by each pixel's
// coverage: every channel to the nearest value, halves away from the page's,
// the page's fourth byte kept; full coverage is the colour itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gdi/raster.h"

namespace {

uint8_t expected_channel(int page, int colour, int coverage) {
  const int weighted = (colour - page) * coverage;
  return static_cast<uint8_t>(page + (weighted + (weighted >= 0 ? 127 : -127)) / 255);
}

TEST(CoverageSpans, EachChannelGoesToTheNearestValue) {
  // One row per coverage; along it every page value of the first channel
  // (the others run the other way and shifted, so each meets every colour).
  constexpr int kWidth = 256, kHeight = 256;
  std::vector<uint32_t> pixels(kWidth * kHeight);
  gdi::Target t;
  t.surface = gdi::Surface{reinterpret_cast<uint8_t*>(pixels.data()), kWidth, kHeight, kWidth * 4, 32};
  t.bounds = RECT{0, 0, kWidth, kHeight};
  t.clip.push_back(t.bounds);
  t.origin = POINT{0, 0};
  for (const uint32_t colour : {0x00000000u, 0x00FFFFFFu, 0x0080C040u, 0x00017FFEu}) {
    SCOPED_TRACE(colour);
    std::vector<uint8_t> coverage(kWidth);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        pixels[y * kWidth + x] = 0xA5000000u | static_cast<uint32_t>(x) | static_cast<uint32_t>(255 - x) << 8 |
                                 static_cast<uint32_t>((x + 77) & 0xFF) << 16;
        coverage[x] = static_cast<uint8_t>(y);
      }
      gdi::paint_coverage_span(t, colour, y, 0, coverage.data(), kWidth);
    }
    long wrong = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const int page[3] = {x, 255 - x, (x + 77) & 0xFF};
        uint32_t want = y == 0 ? 0xA5000000u | page[0] | page[1] << 8 | page[2] << 16 : 0;
        if (y == 255) want = colour;
        if (y > 0 && y < 255) {
          want = 0xA5000000u;
          for (int c = 0; c < 3; ++c)
            want |= static_cast<uint32_t>(expected_channel(page[c], colour >> (8 * c) & 0xFF, y)) << (8 * c);
        }
        wrong += pixels[y * kWidth + x] != want;
      }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
