// libbgi drawing calls in a 640x480 window, each beside the platform call it
// makes (or, for clearing, beside a memset of the page).
#include <benchmark/benchmark.h>
#include <string.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bgi/winbgitypes.h"
#include "x11_access.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr const char* kTitle = "bgi bench";

// One window for the whole run.
void open_window() {
  static bool opened = false;
  if (!opened) {
    initwindow(kWidth, kHeight, kTitle);
    opened = true;
  }
}

// A memory DC with a page bitmap like a window page, for the platform calls.
struct Page {
  HDC dc;
  HBITMAP old;
  Page() {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    old = static_cast<HBITMAP>(SelectObject(dc, CreateCompatibleBitmap(screen, kWidth, kHeight)));
    ReleaseDC(nullptr, screen);
  }
  ~Page() {
    DeleteObject(SelectObject(dc, old));
    DeleteDC(dc);
  }
};

// The client window's pixel at (x, y) as 0x00RRGGBB, read from the server.
long screen_pixel(Display* d, int x, int y) {
  ::Window frame = x11test::find_window(d, kTitle);
  return frame ? x11test::pixel(d, x11test::client_window(d, frame), x, y) : -1;
}

void BM_putpixel_visible_page(benchmark::State& state) {
  open_window();
  setrefreshingbgi(true);
  int x = 0, y = 0, color = 1;
  for (auto _ : state) {
    putpixel(x, y, color);
    if (++x == kWidth) {
      x = 0;
      if (++y == kHeight) {
        y = 0;
        color = color % 15 + 1;
      }
    }
  }
  state.SetItemsProcessed(state.iterations());
  // Every pixel reaches the screen: the last one painted must show up.
  int lx = x == 0 ? kWidth - 1 : x - 1;
  int ly = x == 0 ? (y == 0 ? kHeight - 1 : y - 1) : y;
  Display* d = x11test::open_display();
  long expected = 0;
  COLORREF rgb = converttorgb(getpixel(lx, ly));
  expected = long((GetRValue(rgb) << 16) | (GetGValue(rgb) << 8) | GetBValue(rgb));
  bool shown = false;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (d && !(shown = screen_pixel(d, lx, ly) == expected) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (d) XCloseDisplay(d);
  state.counters["last_pixel_on_screen"] = shown ? 1 : 0;
}
BENCHMARK(BM_putpixel_visible_page)->UseRealTime();

// The call itself: with refreshing off nothing asks the window to repaint.
void BM_putpixel_refreshing_off(benchmark::State& state) {
  open_window();
  setrefreshingbgi(false);
  int x = 0, y = 0;
  for (auto _ : state) {
    putpixel(x, y, YELLOW);
    if (++x == kWidth) {
      x = 0;
      if (++y == kHeight) y = 0;
    }
  }
  setrefreshingbgi(true);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_putpixel_refreshing_off);

// The plain baseline for putpixel: a store into a 32-bit page guarded by a
// std::mutex, in the same process (the window's thread alive, so the mutex
// takes the bus lock as ours does).
void BM_mutex_guarded_store_32bit(benchmark::State& state) {
  open_window();
  std::vector<uint32_t> page(size_t(kWidth) * kHeight);
  std::mutex mutex;
  int x = 0, y = 0;
  for (auto _ : state) {
    {
      std::lock_guard hold(mutex);
      page[size_t(y) * kWidth + x] = 0xFFFF55;
    }
    if (++x == kWidth) {
      x = 0;
      if (++y == kHeight) y = 0;
    }
  }
  benchmark::DoNotOptimize(page.data());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_mutex_guarded_store_32bit);

void BM_cleardevice_640x480(benchmark::State& state) {
  open_window();
  for (auto _ : state) cleardevice();
}
BENCHMARK(BM_cleardevice_640x480);

void BM_memset_page_640x480(benchmark::State& state) {
  std::vector<uint32_t> page(size_t(kWidth) * kHeight);
  int value = 0;
  for (auto _ : state) {
    memset(page.data(), ++value & 0xFF, page.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_memset_page_640x480);

// Argument 1: refreshing on (each call asks the window thread to repaint);
// 0: off, the cost of the call itself.
void BM_line_thickness3(benchmark::State& state) {
  open_window();
  setrefreshingbgi(state.range(0) != 0);
  setlinestyle(SOLID_LINE, 0, 3);
  int i = 0;
  for (auto _ : state) {
    line(10, 10 + i, 630, 470 - i);
    i = (i + 1) % 400;
  }
  setlinestyle(SOLID_LINE, 0, 1);
  setrefreshingbgi(true);
}
BENCHMARK(BM_line_thickness3)->Arg(1)->Arg(0);

// What a typical demo does: a random colour, then a random line. Argument 1:
// on the visible page with refreshing on; 0: refreshing off.
void BM_random_lines(benchmark::State& state) {
  open_window();
  setrefreshingbgi(state.range(0) != 0);
  unsigned seed = 12345;
  auto next = [&seed](int bound) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % unsigned(bound));
  };
  for (auto _ : state) {
    setcolor(next(15) + 1);
    line(next(kWidth), next(kHeight), next(kWidth), next(kHeight));
  }
  setrefreshingbgi(true);
}
BENCHMARK(BM_random_lines)->Arg(1)->Arg(0);

// The same with the colour fixed: the line alone.
void BM_random_lines_one_colour(benchmark::State& state) {
  open_window();
  setrefreshingbgi(false);
  setcolor(WHITE);
  unsigned seed = 12345;
  auto next = [&seed](int bound) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % unsigned(bound));
  };
  for (auto _ : state) line(next(kWidth), next(kHeight), next(kWidth), next(kHeight));
  setrefreshingbgi(true);
}
BENCHMARK(BM_random_lines_one_colour);

// A random fill colour and style, then a small bar, refreshing off: the
// fill style change is most of it.
void BM_random_bars_refreshing_off(benchmark::State& state) {
  open_window();
  setrefreshingbgi(false);
  unsigned seed = 12345;
  auto next = [&seed](int bound) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % unsigned(bound));
  };
  for (auto _ : state) {
    setfillstyle(next(2) ? SOLID_FILL : HATCH_FILL, next(15) + 1);
    const int x = next(kWidth - 20), y = next(kHeight - 20);
    bar(x, y, x + 16, y + 16);
  }
  setrefreshingbgi(true);
}
BENCHMARK(BM_random_bars_refreshing_off);

// A short text in a random colour and place with refreshing off: the call
// itself, colour change included.
void BM_outtextxy_refreshing_off(benchmark::State& state) {
  open_window();
  setrefreshingbgi(false);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  unsigned seed = 12345;
  auto next = [&seed](int bound) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % unsigned(bound));
  };
  char text[] = "Hello, BGI";
  for (auto _ : state) {
    setcolor(next(15) + 1);
    outtextxy(next(kWidth - 100), next(kHeight - 20), text);
  }
  setrefreshingbgi(true);
}
BENCHMARK(BM_outtextxy_refreshing_off);

void BM_platform_LineTo_thickness3(benchmark::State& state) {
  Page page;
  LOGBRUSH lb = {BS_SOLID, RGB(255, 255, 255), 0};
  const DWORD solid[2] = {16, 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_JOIN_BEVEL | PS_ENDCAP_SQUARE | PS_USERSTYLE, 3, &lb, 2, solid);
  HGDIOBJ old = SelectObject(page.dc, pen);
  int i = 0;
  for (auto _ : state) {
    MoveToEx(page.dc, 10, 10 + i, nullptr);
    LineTo(page.dc, 630, 470 - i);
    i = (i + 1) % 400;
  }
  DeleteObject(SelectObject(page.dc, old));
}
BENCHMARK(BM_platform_LineTo_thickness3);

void BM_fillellipse_r100(benchmark::State& state) {
  open_window();
  setrefreshingbgi(state.range(0) != 0);
  setfillstyle(SOLID_FILL, GREEN);
  for (auto _ : state) fillellipse(320, 240, 100, 100);
  setrefreshingbgi(true);
}
BENCHMARK(BM_fillellipse_r100)->Arg(1)->Arg(0);

void BM_platform_Ellipse_r100(benchmark::State& state) {
  Page page;
  LOGBRUSH lb = {BS_SOLID, RGB(255, 255, 255), 0};
  const DWORD solid[2] = {16, 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_JOIN_BEVEL | PS_ENDCAP_SQUARE | PS_USERSTYLE, 1, &lb, 2, solid);
  HGDIOBJ old_pen = SelectObject(page.dc, pen);
  HGDIOBJ old_brush = SelectObject(page.dc, CreateSolidBrush(RGB(0, 128, 0)));
  for (auto _ : state) Ellipse(page.dc, 220, 140, 420, 340);
  DeleteObject(SelectObject(page.dc, old_pen));
  DeleteObject(SelectObject(page.dc, old_brush));
}
BENCHMARK(BM_platform_Ellipse_r100);

}  // namespace

BENCHMARK_MAIN();
