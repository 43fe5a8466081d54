// Speed of the GDI rasteriser on a 640 x 480 page, beside the references it
// is held to: memset and memcpy of the same bytes, Cairo drawing the same
// one-pixel lines without antialiasing.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <windows.h>

#include <algorithm>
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

// Flood fill of real shapes: a spiral corridor and a random maze, white walls
// on black. Pixels per second count the pixels of the filled area.
constexpr uint32_t kWall = 0xFFFFFF;

std::vector<uint32_t> spiral_page() {
  // Walls 2 pixels thick, corridor 4 wide, winding inwards from the border.
  std::vector<uint32_t> px(kW * kH, 0);
  auto wall = [&](int x0, int y0, int x1, int y1) {  // inclusive box
    for (int y = std::max(0, y0); y <= std::min(kH - 1, y1); ++y)
      for (int x = std::max(0, x0); x <= std::min(kW - 1, x1); ++x) px[y * kW + x] = kWall;
  };
  int left = 0, top = 0, right = kW - 1, bottom = kH - 1;
  constexpr int kStep = 6;  // wall + corridor
  bool first = true;
  while (right - left > 2 * kStep && bottom - top > 2 * kStep) {
    wall(left, top, right, top + 1);                        // top, left to right
    wall(right - 1, top, right, bottom);                    // right, down
    wall(left, bottom - 1, right, bottom);                  // bottom, right to left
    wall(left, first ? top : top + kStep, left + 1, bottom);  // left, up to the turn
    first = false;
    left += kStep, top += kStep, right -= kStep, bottom -= kStep;
    wall(left - kStep, top, left + 1, top + 1);  // the turn into the next ring
  }
  return px;
}

std::vector<uint32_t> maze_page() {
  // A depth-first maze on 8-pixel cells (corridors 6 wide, walls 2), with one
  // wall in ten knocked out more so that corridors also meet in loops.
  constexpr int kCell = 8, cw = kW / kCell, ch = kH / kCell;
  std::vector<uint32_t> px(kW * kH, kWall);
  auto open = [&](int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) px[y * kW + x] = 0;
  };
  std::mt19937 rng(1234);
  std::vector<uint8_t> visited(cw * ch, 0);
  std::vector<int> stack{0};
  visited[0] = 1;
  open(1, 1, kCell - 2, kCell - 2);
  while (!stack.empty()) {
    int c = stack.back(), cx = c % cw, cy = c / cw;
    int next[4], n = 0;
    if (cx > 0 && !visited[c - 1]) next[n++] = c - 1;
    if (cx < cw - 1 && !visited[c + 1]) next[n++] = c + 1;
    if (cy > 0 && !visited[c - cw]) next[n++] = c - cw;
    if (cy < ch - 1 && !visited[c + cw]) next[n++] = c + cw;
    if (n == 0) {
      stack.pop_back();
      continue;
    }
    int d = next[rng() % n], dx = d % cw, dy = d / cw;
    visited[d] = 1;
    open(dx * kCell + 1, dy * kCell + 1, kCell - 2, kCell - 2);
    // The wall between the two cells.
    open(std::min(cx, dx) * kCell + 1 + (dx != cx ? kCell - 2 : 0), std::min(cy, dy) * kCell + 1 + (dy != cy ? kCell - 2 : 0),
         dx != cx ? 2 : kCell - 2, dy != cy ? 2 : kCell - 2);
    stack.push_back(d);
  }
  for (int cy = 0; cy < ch; ++cy)
    for (int cx = 0; cx + 1 < cw; ++cx)
      if (rng() % 10 == 0) open(cx * kCell + kCell - 1, cy * kCell + 1, 2, kCell - 2);
  return px;
}

// The plain fill the GDI one is held to: a span-based scanline fill (each
// segment popped is searched only over its parent's columns, and only the
// parts of a run reaching past its parent go back to the row it came from),
// written as directly as it goes. `open` says which pixels belong to the area
// and are not painted yet; each run is painted with `to` as it is found.
template <class Open>
void span_fill(std::vector<uint32_t>& px, int sx, int sy, uint32_t to, Open open) {
  struct Segment {
    int y, x0, x1, dy;  // row y is searched over [x0, x1]; the parent is row y - dy
  };
  std::vector<Segment> stack;
  stack.reserve(256);
  auto push = [&](int y, int x0, int x1, int dy) {
    if (y >= 0 && y < kH) stack.push_back({y, x0, x1, dy});
  };
  uint32_t* row = &px[sy * kW];
  int l = sx, r = sx + 1;
  while (l > 0 && open(row[l - 1])) --l;
  while (r < kW && open(row[r])) ++r;
  std::fill(row + l, row + r, to);
  push(sy - 1, l, r - 1, -1);
  push(sy + 1, l, r - 1, 1);
  while (!stack.empty()) {
    const Segment seg = stack.back();
    stack.pop_back();
    row = &px[seg.y * kW];
    int x = seg.x0;
    while (x <= seg.x1) {
      if (!open(row[x])) {
        ++x;
        continue;
      }
      int run_l = x;
      if (x == seg.x0)
        while (run_l > 0 && open(row[run_l - 1])) --run_l;
      int run_r = x + 1;
      while (run_r < kW && open(row[run_r])) ++run_r;
      std::fill(row + run_l, row + run_r, to);
      push(seg.y + seg.dy, run_l, run_r - 1, seg.dy);
      if (run_l < seg.x0) push(seg.y - seg.dy, run_l, seg.x0 - 1, -seg.dy);
      if (run_r - 1 > seg.x1) push(seg.y - seg.dy, seg.x1 + 1, run_r - 1, -seg.dy);
      x = run_r + 1;
    }
  }
}

// A surface fill: the area of colour `from` becomes `to`.
void surface_fill(std::vector<uint32_t>& px, int sx, int sy, uint32_t from, uint32_t to) {
  span_fill(px, sx, sy, to, [from](uint32_t v) { return v == from; });
}

// A border fill: everything up to the border colour becomes `to`. (Plain: a
// pixel already of colour `to` counts as painted, which holds here because
// the area never has that colour before the fill.)
void border_fill(std::vector<uint32_t>& px, int sx, int sy, uint32_t border, uint32_t to) {
  span_fill(px, sx, sy, to, [border, to](uint32_t v) { return v != border && v != to; });
}

int64_t area_of(std::vector<uint32_t> px, int sx, int sy) {
  surface_fill(px, sx, sy, 0, 1);
  return std::count(px.begin(), px.end(), 1u);
}

// The page holds `shape`; the seed is the top left corner of the corridor.
struct ShapePage : Page {
  explicit ShapePage(const std::vector<uint32_t>& shape) {
    SetBitmapBits(bitmap, static_cast<DWORD>(shape.size() * 4), shape.data());
  }
};

// As the graphics library fills: up to the walls' colour, with a solid brush.
// Two brushes take turns, so each round paints over the other's colour, as a
// program's first fill of a shape paints over what was drawn there.
void flood_fill_to_border(benchmark::State& state, const std::vector<uint32_t>& shape) {
  ShapePage page(shape);
  int64_t area = area_of(shape, 2, 2);
  HBRUSH brushes[2] = {CreateSolidBrush(RGB(10, 20, 30)), CreateSolidBrush(RGB(30, 20, 10))};
  HGDIOBJ old = SelectObject(page.dc, brushes[0]);
  int i = 0;
  for (auto _ : state) {
    SelectObject(page.dc, brushes[i]);
    FloodFill(page.dc, 2, 2, RGB(255, 255, 255));
    i ^= 1;
  }
  state.SetItemsProcessed(state.iterations() * area);
  SelectObject(page.dc, old);
  DeleteObject(brushes[0]);
  DeleteObject(brushes[1]);
}

// The same fill repeated with one brush: every pixel of the area already has
// the brush's colour, so the fill must remember which ones it has taken.
void flood_fill_to_border_again(benchmark::State& state, const std::vector<uint32_t>& shape) {
  ShapePage page(shape);
  int64_t area = area_of(shape, 2, 2);
  DeleteObject(SelectObject(page.dc, CreateSolidBrush(RGB(10, 20, 30))));
  for (auto _ : state) FloodFill(page.dc, 2, 2, RGB(255, 255, 255));
  state.SetItemsProcessed(state.iterations() * area);
}

// The area of one colour repainted in another, back and forth.
void flood_fill_surface(benchmark::State& state, const std::vector<uint32_t>& shape) {
  ShapePage page(shape);
  int64_t area = area_of(shape, 2, 2);
  HBRUSH brushes[2] = {CreateSolidBrush(RGB(10, 20, 30)), CreateSolidBrush(RGB(0, 0, 0))};
  HGDIOBJ old = SelectObject(page.dc, brushes[0]);
  COLORREF colours[2] = {RGB(0, 0, 0), RGB(10, 20, 30)};
  int i = 0;
  for (auto _ : state) {
    SelectObject(page.dc, brushes[i]);
    ExtFloodFill(page.dc, 2, 2, colours[i], FLOODFILLSURFACE);
    i ^= 1;
  }
  state.SetItemsProcessed(state.iterations() * area);
  SelectObject(page.dc, old);
  DeleteObject(brushes[0]);
  DeleteObject(brushes[1]);
}

// The plain span fills on the same page in memory, the same work as the two
// GDI fills above them: two colours taking turns.
void plain_border_fill(benchmark::State& state, std::vector<uint32_t> shape) {
  int64_t area = area_of(shape, 2, 2);
  uint32_t colours[2] = {0x0A141E, 0x1E140A};
  int i = 0;
  for (auto _ : state) {
    border_fill(shape, 2, 2, kWall, colours[i]);
    benchmark::ClobberMemory();
    i ^= 1;
  }
  state.SetItemsProcessed(state.iterations() * area);
}

void plain_surface_fill(benchmark::State& state, std::vector<uint32_t> shape) {
  int64_t area = area_of(shape, 2, 2);
  uint32_t colours[2] = {0, 0x0A141E};
  int i = 0;
  for (auto _ : state) {
    surface_fill(shape, 2, 2, colours[i], colours[i ^ 1]);
    benchmark::ClobberMemory();
    i ^= 1;
  }
  state.SetItemsProcessed(state.iterations() * area);
}

void BM_FloodFillSpiral_Border(benchmark::State& state) { flood_fill_to_border(state, spiral_page()); }
void BM_FloodFillSpiral_BorderAgain(benchmark::State& state) { flood_fill_to_border_again(state, spiral_page()); }
void BM_FloodFillSpiral_PlainSpanFill_Border(benchmark::State& state) { plain_border_fill(state, spiral_page()); }
void BM_FloodFillSpiral_Surface(benchmark::State& state) { flood_fill_surface(state, spiral_page()); }
void BM_FloodFillSpiral_PlainSpanFill_Surface(benchmark::State& state) { plain_surface_fill(state, spiral_page()); }
void BM_FloodFillMaze_Border(benchmark::State& state) { flood_fill_to_border(state, maze_page()); }
void BM_FloodFillMaze_BorderAgain(benchmark::State& state) { flood_fill_to_border_again(state, maze_page()); }
void BM_FloodFillMaze_PlainSpanFill_Border(benchmark::State& state) { plain_border_fill(state, maze_page()); }
void BM_FloodFillMaze_Surface(benchmark::State& state) { flood_fill_surface(state, maze_page()); }
void BM_FloodFillMaze_PlainSpanFill_Surface(benchmark::State& state) { plain_surface_fill(state, maze_page()); }
BENCHMARK(BM_FloodFillSpiral_Border)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFillSpiral_BorderAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFillSpiral_PlainSpanFill_Border)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFillSpiral_Surface)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFillSpiral_PlainSpanFill_Surface)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFillMaze_Border)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFillMaze_BorderAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFillMaze_PlainSpanFill_Border)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFillMaze_Surface)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodFillMaze_PlainSpanFill_Surface)->Unit(benchmark::kMillisecond);

void BM_SetPixelV_1e6(benchmark::State& state) {
  Page page;
  for (auto _ : state)
    for (int i = 0; i < 1000000; ++i) SetPixelV(page.dc, i % kW, (i / kW) % kH, static_cast<COLORREF>(i));
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_SetPixelV_1e6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
