// The BMP and icon parsers (ours), on any bytes.
#include <cstddef>
#include <cstdint>

#include "picture/raster_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  picture::Bytes bytes(data, size);
  picture::RasterImage image;
  picture::decode_bmp_file(bytes, image);
  picture::decode_ico_file(bytes, image);
  // a packed DIB as metafile records carry it, as an image and as an icon's
  picture::decode_dib(bytes, 0, false, size, image);
  picture::decode_dib(bytes, 0, true, size, image);
  return 0;
}
