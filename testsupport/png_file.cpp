/*
 * Writes and reads 8-bit RGB pictures as PNG files through libpng, and counts the pixels in which
 * two pictures differ. write_png feeds libpng's low-level writer one row at a time from
 * Picture::rgb. read_png uses libpng's simplified png_image interface, which converts whatever the
 * file stores into that same 3-byte layout. count_differences then compares two pictures held in
 * that layout.
 */
#include "png_file.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

namespace testpng {

bool write_png(const Picture& picture, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng jumps back to this setjmp on a write error, which leaves ok false and skips straight to
  // the cleanup; if either struct could not be made, ok is false as well.
  bool ok = png && info && !setjmp(png_jmpbuf(png));
  if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
      png_write_row(png, const_cast<uint8_t*>(&picture.rgb[static_cast<size_t>(y) * picture.width * 3]));
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  // The file is closed in every case; a failed close, such as buffered data that could not be
  // written, also reports false.
  return std::fclose(f) == 0 && ok;
}

bool read_png(const std::string& path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format is set between begin and finish, so libpng converts gray or palette files to 3
  // bytes a pixel.
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  // With the row stride left at 0 the rows are packed: a 4×2 picture takes 24 bytes.
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

long count_differences(const Picture& a, const Picture& b, int tolerance) {
  // A 10×10 picture against a 10×9 one gives 101, more than any count two same-sized pictures of
  // a's size can reach.
  if (a.width != b.width || a.height != b.height) return static_cast<long>(a.width) * a.height + 1;
  long n = 0;
  // One pixel a step; the break counts a pixel once even when several of its channels differ.
  for (size_t i = 0; i < a.rgb.size(); i += 3)
    for (int c = 0; c < 3; ++c)
      if (std::abs(a.rgb[i + c] - b.rgb[i + c]) > tolerance) {
        ++n;
        break;
      }
  return n;
}

}  // namespace testpng
