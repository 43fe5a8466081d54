// FloodFill and ExtFloodFill: 4-connected areas filled with the brush.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <random>

#include "gdi_picture.h"

namespace {

// A diamond drawn with one-pixel diagonal steps: closed for a 4-connected fill.
void draw_diamond(Page& page) {
  page.use_pen(CreatePen(PS_SOLID, 1, kInk));
  page.use_brush(static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
  POINT d[] = {{4, 0}, {8, 4}, {4, 8}, {0, 4}};
  Polygon(page.dc(), d, 4);
}

std::vector<std::string> diamond_picture(char inside) {
  std::vector<std::string> rows(9, std::string(9, '.'));
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      int d = std::abs(x - 4) + std::abs(y - 4);
      rows[y][x] = d == 4 ? '#' : d < 4 ? inside : '.';
    }
  return rows;
}

TEST(GdiFlood, BorderFillStopsAtTheBorderAndHoldsAtDiagonalSteps) {
  Page page(9, 9);
  draw_diamond(page);
  ASSERT_TRUE(PageIs(page, diamond_picture('.')));
  page.use_brush(CreateSolidBrush(kFill));
  EXPECT_TRUE(FloodFill(page.dc(), 4, 4, kInk));
  EXPECT_TRUE(PageIs(page, diamond_picture('o')));
}

TEST(GdiFlood, SurfaceFillReplacesTheConnectedAreaOfOneColour) {
  Page page(9, 9);
  draw_diamond(page);
  page.use_brush(CreateSolidBrush(kOther));
  // The diamond touches the page's edges: the top left corner is an area of
  // its own.
  EXPECT_TRUE(ExtFloodFill(page.dc(), 0, 0, kPaper, FLOODFILLSURFACE));
  EXPECT_TRUE(PageIs(page, {"xxxx#....", "xxx#.#...", "xx#...#..", "x#.....#.", "#.......#", ".#.....#.", "..#...#..",
                            "...#.#...", "....#...."}));
}

TEST(GdiFlood, PaintsWithTheBrushPatternWithinTheClip) {
  Page page(9, 4);
  HRGN clip = CreateRectRgn(0, 0, 6, 3);
  SelectClipRgn(page.dc(), clip);
  DeleteObject(clip);
  page.use_brush(CreateHatchBrush(HS_BDIAGONAL, kInk));
  SetBkColor(page.dc(), kFill);
  EXPECT_TRUE(FloodFill(page.dc(), 1, 1, kOther));
  // Row y of the hatch cell has its line at x = 7 - y.
  EXPECT_TRUE(PageIs(page, {"oooooo...", "oooooo...", "ooooo#...", "........."}));
}

TEST(GdiFlood, RefusedSeeds) {
  Page page(9, 9);
  draw_diamond(page);
  page.use_brush(CreateSolidBrush(kFill));
  HRGN clip = CreateRectRgn(0, 0, 9, 6);
  SelectClipRgn(page.dc(), clip);
  DeleteObject(clip);
  struct Case {
    int x, y;
    UINT type;
    COLORREF color;
  } cases[] = {
      {4, 0, FLOODFILLBORDER, kInk},   // seed on the border colour
      {4, 4, FLOODFILLSURFACE, kInk},  // seed not of the surface colour
      {4, 7, FLOODFILLBORDER, kInk},   // seed outside the clip region
      {-1, 4, FLOODFILLBORDER, kInk},  // seed outside the bitmap
      {4, 4, 7, kInk},                 // no such fill type
  };
  for (const Case& c : cases) EXPECT_FALSE(ExtFloodFill(page.dc(), c.x, c.y, c.color, c.type)) << c.x << "," << c.y;
  SelectClipRgn(page.dc(), nullptr);
  EXPECT_TRUE(PageIs(page, diamond_picture('.')));
}

// A brush of the very colour being replaced must not make the fill run on.
TEST(GdiFlood, SurfaceFillWithItsOwnColourEnds) {
  Page page(5, 3);
  page.use_brush(CreateSolidBrush(kPaper));
  EXPECT_TRUE(ExtFloodFill(page.dc(), 2, 1, kPaper, FLOODFILLSURFACE));
  EXPECT_TRUE(PageIs(page, {".....", ".....", "....."}));
}

TEST(GdiFlood, XorBrushPaintsEachPixelOnce) {
  Page page(9, 9);
  draw_diamond(page);
  page.use_brush(CreateSolidBrush(kFill));
  SetROP2(page.dc(), R2_XORPEN);
  FloodFill(page.dc(), 4, 4, kInk);
  std::map<COLORREF, char> legend = default_legend();
  legend[kFill ^ kPaper] = 'o';
  legend.erase(kFill);
  EXPECT_TRUE(PageIs(page, diamond_picture('o'), legend));
}

// A border fill whose brush colour is already on the page cannot tell its
// own paint from it: a corridor that runs through such a pixel, wherever the
// pixel stands in its row, is filled on past it.
TEST(GdiFlood, BorderFillRunsOnThroughPixelsAlreadyOfTheBrushColour) {
  for (int column = 0; column < 19; ++column) {  // 16 pixels are looked at a step
    Page page(19, 3);
    for (int x = 0; x < 19; ++x) {
      SetPixelV(page.dc(), x, 0, kInk);
      SetPixelV(page.dc(), x, 2, kInk);
    }
    SetPixelV(page.dc(), column, 1, kOther);
    page.use_brush(CreateSolidBrush(kOther));
    EXPECT_TRUE(FloodFill(page.dc(), 0, 1, kInk));
    EXPECT_TRUE(PageIs(page, {std::string(19, '#'), std::string(19, 'x'), std::string(19, '#')})) << "column " << column;
  }
}

// A fill of `page`, which holds `px` (colours of the default legend),
// compared with what a plain breadth-first search of 4-neighbours inside the clip gives.
struct FillCase {
  int sx, sy;
  bool border;
  COLORREF target, brush;
  std::vector<RECT> clip;  // none: the whole page
};

::testing::AssertionResult FillMatchesSearch(Page& page, const std::vector<COLORREF>& px, const FillCase& c) {
  const int w = page.width(), h = page.height();
  auto in_clip = [&](int x, int y) {
    if (c.clip.empty()) return true;
    for (const RECT& r : c.clip)
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
  };
  if (!c.clip.empty()) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : c.clip) {
      HRGN part = CreateRectRgnIndirect(&r);
      CombineRgn(region, region, part, RGN_OR);
      DeleteObject(part);
    }
    SelectClipRgn(page.dc(), region);
    DeleteObject(region);
  }
  auto fillable = [&](int x, int y) { return in_clip(x, y) && ((px[y * w + x] == c.target) != c.border); };
  std::vector<COLORREF> expected = px;
  bool filled = fillable(c.sx, c.sy);
  if (filled) {
    std::vector<char> seen(w * h, 0);
    std::deque<POINT> queue{{c.sx, c.sy}};
    seen[c.sy * w + c.sx] = 1;
    while (!queue.empty()) {
      POINT p = queue.front();
      queue.pop_front();
      expected[p.y * w + p.x] = c.brush;
      const POINT next[4] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
      for (POINT n : next) {
        if (n.x < 0 || n.y < 0 || n.x >= w || n.y >= h || seen[n.y * w + n.x] || !fillable(n.x, n.y)) continue;
        seen[n.y * w + n.x] = 1;
        queue.push_back(n);
      }
    }
  }
  page.use_brush(CreateSolidBrush(c.brush));
  bool answered = ExtFloodFill(page.dc(), c.sx, c.sy, c.target, c.border ? FLOODFILLBORDER : FLOODFILLSURFACE) != 0;
  SelectClipRgn(page.dc(), nullptr);
  if (answered != filled) return ::testing::AssertionFailure() << "answered " << answered;
  const std::map<COLORREF, char> legend = default_legend();
  std::vector<std::string> picture(h, std::string(w, '?'));
  for (int i = 0; i < w * h; ++i) picture[i / w][i % w] = legend.at(expected[i]);
  return PageIs(page, picture);
}

void draw_pixels(Page& page, const std::vector<COLORREF>& px) {
  for (int i = 0; i < static_cast<int>(px.size()); ++i) SetPixelV(page.dc(), i % page.width(), i / page.width(), px[i]);
}

// Seeded random pages of three colours, filled in both modes, with brushes
// that do and do not leave the area and one of a colour the page lacks (so
// every way of recording progress runs), through a clip of two rectangles or
// none.
TEST(GdiFlood, RandomPagesMatchABreadthFirstSearch) {
  const COLORREF colours[3] = {kPaper, kInk, kOther};
  std::mt19937 rng(99);
  for (int round = 0; round < 400; ++round) {
    // Narrow pages, and wide ones with runs longer than a few pixels.
    const int w = round < 200 ? 23 : 77, h = 17;
    Page page(w, h);
    std::vector<COLORREF> px(w * h);
    for (COLORREF& p : px) p = colours[rng() % 10 < 6 ? 0 : 1 + rng() % 2];  // mostly paper: areas worth filling
    draw_pixels(page, px);
    bool border = round % 2 == 0, clipped = round % 4 >= 2;
    const COLORREF brushes[4] = {kPaper, kInk, kOther, kFill};
    COLORREF brush = brushes[rng() % 4], target = colours[rng() % 3];
    int sx = static_cast<int>(rng() % w), sy = static_cast<int>(rng() % h);
    FillCase c{sx, sy, border, target, brush, {}};
    if (clipped) c.clip = {{0, 0, 12, 9}, {12, 5, w, 17}};
    ASSERT_TRUE(FillMatchesSearch(page, px, c))
        << "round " << round << (border ? " border" : " surface") << (clipped ? " clipped" : "");
  }
}

// A straight corridor, 1 to 20 pixels wide, whose middle row is closed at
// one pixel, each in turn: the fill takes the corridor row by row and must
// see that pixel wherever it stands among the pixels tested together.
TEST(GdiFlood, CorridorRowClosedAtAnyOnePixel) {
  for (int width = 1; width <= 20; ++width)
    for (int closed = 0; closed < width; ++closed) {
      Page page(width + 6, 5);
      std::vector<COLORREF> px(page.width() * 5, kInk);
      for (int y = 1; y < 4; ++y)
        for (int x = 3; x < 3 + width; ++x) px[y * page.width() + x] = kPaper;
      px[2 * page.width() + 3 + closed] = kOther;
      draw_pixels(page, px);
      ASSERT_TRUE(FillMatchesSearch(page, px, FillCase{3, 1, false, kPaper, kFill, {}}))
          << "width " << width << ", closed at " << closed;
    }
}

// Corridors: bars of paper 1 to 9 pixels wide on ink, crossing, turning,
// widening into one another and running into the page's edges, with a few
// pixels of a third colour in them; a fill runs along each bar row after row.
// Filled inside the whole page, one clip rectangle cutting the corridors
// (its edges stand where the page's would) and two.
TEST(GdiFlood, CorridorPagesMatchABreadthFirstSearch) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    const int w = round % 2 ? 41 : 70, h = 29;
    Page page(w, h);
    std::vector<COLORREF> px(w * h, kInk);
    for (int bars = 4 + static_cast<int>(rng() % 8); bars > 0; --bars) {
      int thick = 1 + static_cast<int>(rng() % 9), length = 4 + static_cast<int>(rng() % w);
      bool across = rng() % 2;
      int bw = across ? length : thick, bh = across ? thick : length;
      int x0 = static_cast<int>(rng() % (w + 4)) - 2 - bw / 2, y0 = static_cast<int>(rng() % (h + 4)) - 2 - bh / 2;
      for (int y = std::max(0, y0); y < std::min(h, y0 + bh); ++y)
        for (int x = std::max(0, x0); x < std::min(w, x0 + bw); ++x) px[y * w + x] = kPaper;
    }
    for (int spots = static_cast<int>(rng() % 3); spots > 0; --spots) px[rng() % px.size()] = kOther;
    draw_pixels(page, px);
    int seed = static_cast<int>(rng() % px.size());
    for (int i = 0; i < w * h && px[seed] != kPaper; ++i) seed = (seed + 1) % (w * h);
    bool border = rng() % 2;
    const COLORREF brushes[4] = {kFill, kInk, kPaper, kOther};  // closing or not, in both modes
    FillCase c{seed % w, seed / w, border, border ? kInk : kPaper, brushes[rng() % 4], {}};
    switch (rng() % 3) {
      case 1: c.clip = {{3, 2, w - 5, h - 3}}; break;
      case 2: c.clip = {{0, 0, w / 2, h}, {w / 2, 4, w, h - 6}}; break;
    }
    ASSERT_TRUE(FillMatchesSearch(page, px, c)) << "round " << round << (border ? " border" : " surface") << " clip "
                                                << c.clip.size() << " brush " << std::hex << c.brush;
  }
}

}  // namespace
