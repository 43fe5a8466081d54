// A headless frame written as PNG reads back with the pixels it was given,
// whatever number of colours it holds (a palette of 1, 2, 4 or 8 bits, or
// RGB past 256 colours), and rows it is told were never drawn come out black.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "png_file.h"
#include "user/headless_frames.h"

namespace {

struct Case {
  const char* name;
  int width, height;
  std::function<uint32_t(int x, int y)> pixel;  // B, G, R, X
  int bit_depth, colour_type;                   // as stored: 3 palette, 2 RGB
  // Rows outside [drawn_top, drawn_bottom) are said to be black: they must
  // come out black without being read (here they hold another colour).
  int drawn_top = 0, drawn_bottom = -1;  // -1: every row
};

// Bytes 24 and 25 of a PNG: the header's bit depth and colour type.
std::pair<int, int> stored_format(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> head(26);
  in.read(head.data(), 26);
  return {static_cast<unsigned char>(head[24]), static_cast<unsigned char>(head[25])};
}

TEST(FramePng, ReadsBackPixelForPixel) {
  const Case cases[] = {
      {"all black, a multiple of 16 pixels", 32, 3, [](int, int) { return 0u; }, 1, 3},
      {"two colours, a row not filling its last byte", 13, 4, [](int x, int y) { return (x + y) % 3 ? 0xFFFFFFu : 0u; },
       1, 3},
      {"the spare byte set is the same colour", 9, 2, [](int x, int) { return x % 2 ? 0xFF0000AAu : 0x000000AAu; }, 1,
       3},
      {"rows of one colour each, not filling their last byte", 13, 4,
       [](int, int y) { return y % 2 ? 0xFFFFFFu : 0x0000FFu; }, 1, 3},
      {"long runs with a colour on each side of a block's edge", 600, 2,
       [](int x, int y) { return y == 0 && x == 511 ? 0x00FF00u : y == 1 && x == 100 ? 0xFF0000u : 0u; }, 2, 3},
      {"three colours", 7, 3, [](int x, int) { return 0x112233u * static_cast<uint32_t>(x % 3); }, 2, 3},
      {"sixteen colours", 33, 5, [](int x, int y) { return 0x0A0B0Cu * static_cast<uint32_t>((x + y) % 16); }, 4, 3},
      {"seventeen colours", 17, 3, [](int x, int) { return 0x010203u * static_cast<uint32_t>(x); }, 8, 3},
      {"256 colours", 16, 16, [](int x, int y) { return 0x000101u * static_cast<uint32_t>(y * 16 + x); }, 8, 3},
      {"257 colours", 257, 2, [](int x, int y) { return y ? 0x00FF00u : static_cast<uint32_t>(x) << 8 | 0x40u; }, 8, 2},
      {"a drawn band, palette", 20, 6, [](int x, int) { return x % 2 ? 0xFFFF00u : 0u; }, 1, 3, 2, 4},
      {"a drawn band, RGB", 300, 5, [](int x, int) { return static_cast<uint32_t>(x) << 8 | 0x40u; }, 8, 2, 1, 2},
      {"nothing drawn", 10, 3, [](int, int) { return 0x123456u; }, 1, 3, 0, 0},
  };
  const auto dir = std::filesystem::temp_directory_path() / ("frame-png-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int drawn_bottom = c.drawn_bottom < 0 ? c.height : c.drawn_bottom;
    auto drawn = [&](int y) { return y >= c.drawn_top && y < drawn_bottom; };
    std::vector<uint32_t> pixels;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) pixels.push_back(drawn(y) ? c.pixel(x, y) : 0xABCDEFu);
    const std::string path = (dir / "frame.png").string();
    std::string error;
    const user::headless::FrameRows rows{pixels.data(), c.width, c.height, c.drawn_top, drawn_bottom};
    ASSERT_TRUE(user::headless::write_png_bgrx(path, rows, &error)) << error;
    EXPECT_EQ(stored_format(path), std::make_pair(c.bit_depth, c.colour_type));
    testpng::Picture back;
    ASSERT_TRUE(testpng::read_png(path, back));
    ASSERT_EQ(back.width, c.width);
    ASSERT_EQ(back.height, c.height);
    long wrong = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const uint32_t bgrx = drawn(y) ? pixels[static_cast<size_t>(y) * c.width + x] : 0u;
        const uint8_t* rgb = back.at(x, y);
        wrong += rgb[0] != (bgrx >> 16 & 0xFF) || rgb[1] != (bgrx >> 8 & 0xFF) || rgb[2] != (bgrx & 0xFF);
      }
    EXPECT_EQ(wrong, 0);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
