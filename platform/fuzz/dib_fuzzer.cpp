// The BMP and icon parsers (ours), on any bytes; what they decode is drawn
// onto a 640 x 480 page at its own size (a picture as large as the page
// fills it), and mirrored small. Each input has a CPU budget;
// the memory limits are this target's libFuzzer options.
#include <cstddef>
#include <cstdint>

#include "fuzz_input_budget.h"
#include "picture/raster_image.h"
#include "picture/render_raster.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

HDC page() {
  static HDC dc = [] {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    SelectObject(memory, CreateCompatibleBitmap(screen, kWidth, kHeight));
    ReleaseDC(nullptr, screen);
    return memory;
  }();
  return dc;
}

void draw(const picture::RasterImage& image) {
  const picture::SourceRect all{0, 0, image.width, image.height};
  picture::render_raster(image, page(), 0, 0, image.width, image.height, all);  // 1:1, clipped by the page
  picture::render_raster(image, page(), 60, 20, -50, 9, all);  // mirrored, squeezed
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputBudget budget(5.0);
  picture::Bytes bytes(data, size);
  picture::RasterImage image;
  if (picture::decode_bmp_file(bytes, image)) draw(image);
  if (picture::decode_ico_file(bytes, image)) draw(image);
  // a packed DIB as metafile records carry it, as an image and as an icon's
  if (picture::decode_dib(bytes, 0, false, size, image)) draw(image);
  if (picture::decode_dib(bytes, 0, true, size, image)) draw(image);
  return 0;
}
