// The whole picture loader as a program meets it: bytes in a global memory
// block, a stream over it, OleLoadPicture, then Render into a 640 x 480 page
// (a window's size, so work that grows with the page shows), whole and
// stretched small and mirrored. Each input has a CPU budget; the memory
// limits are this target's libFuzzer options.
#include <olectl.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_input_budget.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HDC dc = page();
  InputBudget budget(5.0);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return 0;
  if (size) {
    std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
  }
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream))) {
    GlobalFree(block);
    return 0;
  }
  IPicture* picture = nullptr;
  HRESULT hr = OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture, reinterpret_cast<void**>(&picture));
  stream->Release();
  if (FAILED(hr) || !picture) return 0;
  LONG w = 0, h = 0;
  picture->get_Width(&w);
  picture->get_Height(&h);
  picture->Render(dc, 0, 0, kWidth, kHeight, 0, h, w, -h, nullptr);
  picture->Render(dc, 40, 30, -300, -7, 0, h, w, -h, nullptr);
  picture->Release();
  return 0;
}
