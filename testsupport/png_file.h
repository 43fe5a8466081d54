// RGB pictures and their PNG files: what a failing picture test leaves for a
// person to look at, and the reference images screen tests compare with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testpng {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows top to bottom
  const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  uint8_t* at(int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

bool write_png(const Picture& picture, const std::string& path);
bool read_png(const std::string& path, Picture& picture);

// Pixels whose channels differ by more than `tolerance` in any channel; a
// size mismatch counts as every pixel plus one.
long count_differences(const Picture& a, const Picture& b, int tolerance);

}  // namespace testpng
