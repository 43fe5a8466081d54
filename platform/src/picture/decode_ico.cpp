// Icon files: the first image of the directory, as a DIB with its AND mask or
// as an embedded PNG.
#include <cstring>

#include "picture/raster_image.h"

namespace picture {

bool decode_ico_file(Bytes file, RasterImage& out) {
  // ICONDIR: reserved 0, type 1 (icon), count; then 16-byte entries
  if (file.size() < 6 + 16 || le16(file, 0) != 0 || le16(file, 2) != 1 || le16(file, 4) == 0) return false;
  const uint32_t bytes = le32(file, 6 + 8);
  const uint32_t offset = le32(file, 6 + 12);
  if (offset < 6 + 16 || offset >= file.size()) return false;
  // an entry that claims more bytes than the file holds gets what is there
  Bytes image = file.subspan(offset, std::min<size_t>(bytes, file.size() - offset));
  static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (image.size() >= 8 && std::memcmp(image.data(), kPngSignature, 8) == 0) return decode_png(image, out);
  return decode_dib(image, 0, true, file.size(), out);
}

}  // namespace picture
