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

}  // namespace
