// Frames of a headless run as PNG pictures.
#pragma once

#include <cstdint>
#include <string>

namespace user::headless {

// Writes 32-bit B,G,R,X pixels (rows `width` apart) as an 8-bit RGB PNG.
// Tuned for many frames: fast compression, one filter.
bool write_png_bgrx(const std::string& path, const uint32_t* pixels, int width, int height, std::string* error);

}  // namespace user::headless
