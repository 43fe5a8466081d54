// The EMF and WMF players, on any bytes, drawing onto a small page: at its
// own size and squeezed, so both the records and the mapping are exercised.
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "picture/metafile.h"

namespace {

struct Page {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  Page() {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, 64, 48);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
  }
  ~Page() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Page page;
  picture::Bytes bytes(data, size);
  picture::MetafileFrame frame;
  if (picture::read_emf_frame(bytes, frame)) {
    picture::play_emf(bytes, frame, page.dc, 0, 0, 64, 48);
    picture::play_emf(bytes, frame, page.dc, 60, 40, -50, -30);
  }
  frame = picture::MetafileFrame{};
  if (picture::read_wmf_frame(bytes, frame)) {
    picture::play_wmf(bytes, frame, page.dc, 0, 0, 64, 48);
    picture::play_wmf(bytes, frame, page.dc, 60, 40, -50, -30);
  }
  return 0;
}
