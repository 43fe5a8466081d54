// Frames of a headless run as PNG pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace user::headless {

// A frame's 32-bit B,G,R,X pixels, rows `width` apart. Rows outside
// [drawn_top, drawn_bottom) are black and never read: their memory may still
// be the zero pages the system gave, which reading would map one by one.
struct FrameRows {
  const uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int drawn_top = 0;
  int drawn_bottom = 0;
  const uint32_t* row(int y) const { return pixels + static_cast<size_t>(y) * width; }
};

// Writes the frame as a PNG: with a palette of 1 to 8 bits a pixel when it
// holds at most 256 colours, as 8-bit RGB otherwise. Tuned for many frames:
// fast compression, one filter, one pass over the pixels before encoding.
bool write_png_bgrx(const std::string& path, const FrameRows& rows, std::string* error);

}  // namespace user::headless
