// Frames of a headless run as PNG pictures.
#pragma once

#include <cstdint>
#include <string>

namespace user::headless {

// Writes 32-bit B,G,R,X pixels (rows `width` apart) as a PNG: with a palette
// of 1 to 8 bits a pixel when they hold at most 256 colours, as 8-bit RGB
// otherwise. Tuned for many frames: fast compression, one filter.
bool write_png_bgrx(const std::string& path, const uint32_t* pixels, int width, int height, std::string* error);

}  // namespace user::headless
