// GDI's object table and stock objects used from several threads at once,
// each thread drawing on DCs of its own (also run under ThreadSanitizer).
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(GdiThreads, ObjectsMadeDrawnAndDeletedOnManyThreads) {
  std::atomic<int> failures{0};
  auto work = [&failures](int seed) {
    for (int i = 0; i < 150; ++i) {
      HDC screen = GetDC(nullptr);
      HDC dc = CreateCompatibleDC(screen);
      HBITMAP bmp = CreateCompatibleBitmap(screen, 16, 16);
      ReleaseDC(nullptr, screen);
      HGDIOBJ old = SelectObject(dc, bmp);
      HPEN pen = CreatePen(PS_SOLID, 1 + (i % 3), RGB(seed, i, 0));
      HBRUSH brush = CreateHatchBrush(i % 6, RGB(0, seed, i));
      DeleteObject(SelectObject(dc, pen));  // the stock pen survives
      DeleteObject(SelectObject(dc, brush));
      Ellipse(dc, 1, 1, 15, 15);
      if (GetPixel(dc, 1, 8) != RGB(seed, i, 0)) failures++;
      SelectObject(dc, GetStockObject(BLACK_PEN));
      SelectObject(dc, GetStockObject(WHITE_BRUSH));
      SelectObject(dc, old);
      if (!DeleteObject(pen) || !DeleteObject(brush) || !DeleteObject(bmp) || !DeleteDC(dc)) failures++;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(work, 40 + t);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_NE(GetObjectType(GetStockObject(BLACK_PEN)), 0u);
}

// One thread lets go of a brush while another deletes it: whichever comes
// second frees it, so the handle is dead afterwards every time, never leaked
// (marked for deletion after the last DC let go) nor freed twice.
TEST(GdiThreads, DeleteObjectRacingTheLastDeselection) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  constexpr int kRounds = 20000;
  std::atomic<int> round{-1}, deleted{-1};
  std::atomic<HBRUSH> brush{nullptr};
  std::thread deleter([&] {
    for (int i = 0; i < kRounds; ++i) {
      while (round.load() != i) {
      }
      DeleteObject(brush.load());
      deleted = i;
    }
  });
  int leaked = 0;
  for (int i = 0; i < kRounds; ++i) {
    HBRUSH b = CreateSolidBrush(RGB(i & 255, 0, 0));
    SelectObject(dc, b);
    brush = b;
    round = i;  // both threads go
    // The other thread needs a moment to see the round begin: a different
    // wait each round lands the deselection in the middle of DeleteObject in
    // some of them.
    for (int spin = 0; spin < i % 400; ++spin) asm volatile("");  // a wait the compiler keeps
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    while (deleted.load() != i) {
    }
    if (GetObjectType(b) != 0) {
      leaked++;
      DeleteObject(b);
    }
  }
  deleter.join();
  DeleteDC(dc);
  EXPECT_EQ(leaked, 0) << "brushes still alive after DeleteObject and deselection";
}

}  // namespace
