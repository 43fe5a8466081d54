// Speed of the GDI rasteriser on a 640 x 480 page, beside the references it
// is held to: memset and memcpy of the same bytes, Cairo drawing the same
// one-pixel lines without antialiasing.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kW = 640, kH = 480;

struct Page {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  Page() {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, kW, kH);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
  }
  ~Page() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteObject(SelectObject(dc, GetStockObject(BLACK_PEN)));
    DeleteObject(SelectObject(dc, GetStockObject(WHITE_BRUSH)));
    DeleteDC(dc);
  }
};

struct Line {
  int x0, y0, x1, y1;
};

std::vector<Line> random_lines(int n) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> x(0, kW - 1), y(0, kH - 1);
  std::vector<Line> lines(n);
  for (Line& l : lines) l = Line{x(rng), y(rng), x(rng), y(rng)};
  return lines;
}

int64_t pixels_of(const std::vector<Line>& lines) {
  int64_t n = 0;
  for (const Line& l : lines) n += std::max(std::abs(l.x1 - l.x0), std::abs(l.y1 - l.y0));
  return n;
}

// The pen the graphics library draws with: geometric, square caps, bevel
// joins, a dash of 16 with no gap.
HPEN library_pen(int width, COLORREF color) {
  LOGBRUSH lb{BS_SOLID, color, 0};
  DWORD solid[2] = {16, 0};
  return ExtCreatePen(PS_GEOMETRIC | PS_JOIN_BEVEL | PS_ENDCAP_SQUARE | PS_USERSTYLE, static_cast<DWORD>(width), &lb, 2,
                      solid);
}

void BM_Memset_640x480(benchmark::State& state) {
  std::vector<uint32_t> page(kW * kH);
  for (auto _ : state) {
    std::memset(page.data(), 0x5A, page.size() * 4);
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_Memset_640x480);

void BM_FillRect_640x480(benchmark::State& state) {
  Page page;
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  RECT r{0, 0, kW, kH};
  for (auto _ : state) {
    FillRect(page.dc, &r, brush);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
  DeleteObject(brush);
}
BENCHMARK(BM_FillRect_640x480);

void BM_Memcpy_640x480(benchmark::State& state) {
  std::vector<uint32_t> a(kW * kH, 1), b(kW * kH);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_Memcpy_640x480);

void BM_BitBltSrcCopy_640x480(benchmark::State& state) {
  Page src, dst;
  for (auto _ : state) {
    BitBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_BitBltSrcCopy_640x480);

void BM_Lines1px_Gdi(benchmark::State& state) {
  Page page;
  DeleteObject(SelectObject(page.dc, CreatePen(PS_SOLID, 1, RGB(255, 255, 255))));
  std::vector<Line> lines = random_lines(1000);
  for (auto _ : state)
    for (const Line& l : lines) {
      MoveToEx(page.dc, l.x0, l.y0, nullptr);
      LineTo(page.dc, l.x1, l.y1);
    }
  state.SetItemsProcessed(state.iterations() * pixels_of(lines));
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * lines.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Lines1px_Gdi);

void BM_Lines1px_Cairo(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1.0);
  cairo_set_source_rgb(cr, 1, 1, 1);
  std::vector<Line> lines = random_lines(1000);
  for (auto _ : state)
    for (const Line& l : lines) {
      cairo_move_to(cr, l.x0 + 0.5, l.y0 + 0.5);
      cairo_line_to(cr, l.x1 + 0.5, l.y1 + 0.5);
      cairo_stroke(cr);
    }
  cairo_surface_flush(surface);
  state.SetItemsProcessed(state.iterations() * pixels_of(lines));
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * lines.size()), benchmark::Counter::kIsRate);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_Lines1px_Cairo);

// Per call: one random line across the page with the library's width-3 pen.
void BM_LineWidth3(benchmark::State& state) {
  Page page;
  DeleteObject(SelectObject(page.dc, library_pen(3, RGB(255, 255, 255))));
  std::vector<Line> lines = random_lines(1000);
  size_t i = 0;
  for (auto _ : state) {
    const Line& l = lines[i++ % lines.size()];
    MoveToEx(page.dc, l.x0, l.y0, nullptr);
    LineTo(page.dc, l.x1, l.y1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineWidth3);

// Per call: a filled circle of radius 30 outlined with the width-3 pen.
void BM_FilledEllipseR30Width3(benchmark::State& state) {
  Page page;
  DeleteObject(SelectObject(page.dc, library_pen(3, RGB(255, 255, 255))));
  DeleteObject(SelectObject(page.dc, CreateSolidBrush(RGB(0, 0, 255))));
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> x(30, kW - 31), y(30, kH - 31);
  int i = 0;
  std::vector<POINT> centres(256);
  for (POINT& c : centres) c = POINT{x(rng), y(rng)};
  for (auto _ : state) {
    POINT c = centres[i++ & 255];
    Ellipse(page.dc, c.x - 30, c.y - 30, c.x + 30, c.y + 30);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FilledEllipseR30Width3);

void BM_FloodFillOpenPage(benchmark::State& state) {
  Page page;
  DeleteObject(SelectObject(page.dc, CreateSolidBrush(RGB(10, 20, 30))));
  for (auto _ : state) FloodFill(page.dc, kW / 2, kH / 2, RGB(255, 0, 0));
  state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_FloodFillOpenPage)->Unit(benchmark::kMillisecond);

void BM_SetPixelV_1e6(benchmark::State& state) {
  Page page;
  for (auto _ : state)
    for (int i = 0; i < 1000000; ++i) SetPixelV(page.dc, i % kW, (i / kW) % kH, static_cast<COLORREF>(i));
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_SetPixelV_1e6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
