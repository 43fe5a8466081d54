// The EMF and WMF players, on any bytes, drawing onto a 640 x 480 page: at
// its own size and squeezed, so both the records and the mapping are
// exercised. The page is as large as a window's, because a metafile whose work
// grows with the points drawn shows only where there is room to draw them.
//
// Each play gets a work budget a thousandth of a program's (this code runs
// some hundred times slower, instrumented), and each input must finish within
// an allowance of processor time (not wall time: the machine may be busy) and
// of heap: work the budget does not price, or memory that grows with the
// points, fails here instead of passing slowly. The seeds include a polyline
// and rings of some 8,000 points and 720 clip changes each drawn through, big
// enough for such faults to show.
#include <windows.h>

#include <sanitizer/allocator_interface.h>

#include <time.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "picture/metafile.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr uint64_t kWorkBudget = uint64_t{1} << 19;  // under two fills of the page
// Well above what four plays within that budget take here (a second or two,
// and a few times the input in heap), well below what unpriced work costs:
// before outlines were priced and their spans merged, the polyline among the
// seeds took 10 s and 72 MB; before clip regions were paid for, the clip
// changes took 50 s.
constexpr double kMaxSeconds = 5;
constexpr size_t kMaxHeapGrowth = size_t{128} << 20;

struct Page {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  Page() {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
  }
  ~Page() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// The heap in use and its highest point since the input began, kept by the
// sanitizer allocator's hooks.
std::atomic<size_t> heap_now{0}, heap_peak{0};

void on_malloc(const volatile void*, size_t size) {
  const size_t now = heap_now.fetch_add(size) + size;
  size_t peak = heap_peak.load();
  while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
  }
}
void on_free(const volatile void* p) {
  heap_now.fetch_sub(__sanitizer_get_allocated_size(const_cast<const void*>(p)));
}

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void play(picture::Bytes bytes, HDC dc) {
  picture::MetafileFrame frame;
  if (picture::read_emf_frame(bytes, frame)) {
    picture::play_emf(bytes, frame, dc, 0, 0, kWidth, kHeight, kWorkBudget);
    picture::play_emf(bytes, frame, dc, kWidth - 4, kHeight - 8, -kWidth / 2, -kHeight / 3, kWorkBudget);
  }
  frame = picture::MetafileFrame{};
  if (picture::read_wmf_frame(bytes, frame)) {
    picture::play_wmf(bytes, frame, dc, 0, 0, kWidth, kHeight, kWorkBudget);
    picture::play_wmf(bytes, frame, dc, kWidth - 4, kHeight - 8, -kWidth / 2, -kHeight / 3, kWorkBudget);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Page page;
  const size_t heap_before = heap_now.load();
  heap_peak.store(heap_before);
  const double start = cpu_seconds();
  play(picture::Bytes(data, size), page.dc);
  const double seconds = cpu_seconds() - start;
  const size_t growth = heap_peak.load() - heap_before;
  if (seconds > kMaxSeconds || growth > kMaxHeapGrowth) {
    std::fprintf(stderr, "a %zu-byte metafile took %.1f s of processor time and %zu MB of heap (allowed: %.0f s, %zu MB)\n", size, seconds,
                 growth >> 20, kMaxSeconds, kMaxHeapGrowth >> 20);
    std::abort();
  }
  return 0;
}
