// PNG through libpng's simplified reading interface, straight to BGRA.
#include <png.h>

#include "picture/raster_image.h"

namespace picture {

bool decode_png(Bytes file, RasterImage& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
  image.format = PNG_FORMAT_BGRA;
  if (!out.allocate(image.width, image.height, file.size())) {
    png_image_free(&image);
    return false;
  }
  // png_uint_32 rows of width * 4 bytes: exactly our pixel store
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  out.note_transparency();
  return true;
}

}  // namespace picture
