// Lines and pens: pixel rules of one-pixel lines, caps, joins and dashes of
// geometric pens, raster operations.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <random>

#include "gdi_picture.h"

namespace {

TEST(GdiLine, CosmeticLineLeavesOutItsLastPointAndMovesThePosition) {
  struct Case {
    POINT to;
    std::vector<std::string> picture;
  } cases[] = {
      {{4, 0}, {"####.", ".....", ".....", "....."}},
      {{0, 3}, {"#....", "#....", "#....", "....."}},
      {{3, 3}, {"#....", ".#...", "..#..", "....."}},
      {{4, 2}, {"##...", "..##.", ".....", "....."}},  // half steps light the upper pixel
      {{0, 0}, {".....", ".....", ".....", "....."}},  // to itself: nothing
  };
  for (const Case& c : cases) {
    Page page(5, 4);
    page.use_pen(CreatePen(PS_SOLID, 1, kInk));
    MoveToEx(page.dc(), 0, 0, nullptr);
    EXPECT_TRUE(LineTo(page.dc(), c.to.x, c.to.y));
    EXPECT_TRUE(PageIs(page, c.picture)) << c.to.x << "," << c.to.y;
    POINT cp{};
    GetCurrentPositionEx(page.dc(), &cp);
    EXPECT_EQ(cp.x, c.to.x);
    EXPECT_EQ(cp.y, c.to.y);
  }
}

// Where a line passes exactly halfway between two pixels, the upper one is lit
// when the line runs mostly across, the left one when it runs mostly down, in
// all eight directions. Each line starts at (6,6) and moves 4 along its major
// axis and 2 along the other, so every other step is such a tie.
TEST(GdiLine, HalfPixelTiesGoUpAndLeftInAllEightOctants) {
  struct Case {
    POINT to;
    std::vector<POINT> lit;  // steps 0..4; a cosmetic pen leaves out the last
  } cases[] = {
      {{10, 8}, {{6, 6}, {7, 6}, {8, 7}, {9, 7}, {10, 8}}}, {{10, 4}, {{6, 6}, {7, 5}, {8, 5}, {9, 4}, {10, 4}}},
      {{2, 8}, {{6, 6}, {5, 6}, {4, 7}, {3, 7}, {2, 8}}},   {{2, 4}, {{6, 6}, {5, 5}, {4, 5}, {3, 4}, {2, 4}}},
      {{8, 10}, {{6, 6}, {6, 7}, {7, 8}, {7, 9}, {8, 10}}}, {{4, 10}, {{6, 6}, {5, 7}, {5, 8}, {4, 9}, {4, 10}}},
      {{8, 2}, {{6, 6}, {6, 5}, {7, 4}, {7, 3}, {8, 2}}},   {{4, 2}, {{6, 6}, {5, 5}, {5, 4}, {4, 3}, {4, 2}}},
  };
  auto picture = [](const std::vector<POINT>& lit, size_t n) {
    std::vector<std::string> rows(13, std::string(13, '.'));
    for (size_t i = 0; i < n; ++i) rows[lit[i].y][lit[i].x] = '#';
    return rows;
  };
  for (const Case& c : cases) {
    Page page(13, 13);
    page.use_pen(CreatePen(PS_SOLID, 1, kInk));
    MoveToEx(page.dc(), 6, 6, nullptr);
    LineTo(page.dc(), c.to.x, c.to.y);
    EXPECT_TRUE(PageIs(page, picture(c.lit, 4))) << "cosmetic to " << c.to.x << "," << c.to.y;
    // The graphics library's pen (one pixel, square ends, a dash pattern)
    // takes the path through the dash walker, ends included.
    page.clear(kPaper);
    page.use_pen(geometric_pen(1, PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, kInk, {16, 0}));
    POINT path[] = {{6, 6}, c.to};
    Polyline(page.dc(), path, 2);
    EXPECT_TRUE(PageIs(page, picture(c.lit, 5))) << "dashed to " << c.to.x << "," << c.to.y;
  }
}

// Long lines at a tie slope, and the gaps of a dashed one, keep to the same rows.
TEST(GdiLine, TiesOnLongLinesAndDashes) {
  Page page(160, 40);
  page.use_pen(CreatePen(PS_SOLID, 1, kInk));
  MoveToEx(page.dc(), 60, 0, nullptr);
  LineTo(page.dc(), 100, 20);
  EXPECT_EQ(page.at(61, 0), kInk);
  EXPECT_EQ(page.at(62, 1), kInk);
  EXPECT_EQ(page.at(63, 1), kInk);
  EXPECT_EQ(page.at(61, 1), kPaper);
  MoveToEx(page.dc(), 10, 0, nullptr);
  LineTo(page.dc(), 30, 40);
  EXPECT_EQ(page.at(10, 1), kInk);
  EXPECT_EQ(page.at(11, 3), kInk);
  EXPECT_EQ(page.at(11, 1), kPaper);

  page.clear(kPaper);
  page.use_pen(geometric_pen(1, PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, kInk, {2, 4}));
  POINT path[] = {{0, 20}, {150, 27}};
  Polyline(page.dc(), path, 2);
  for (int x = 0; x <= 150; ++x) {
    // Minor offset x * 7 / 150 rounded to nearest, halves up the page.
    int y = 20 + (2 * x * 7 + 150 - 1) / 300;
    bool drawn = x % 6 < 3;  // square ends: dashes of 3, gaps of 3
    EXPECT_EQ(page.at(x, y), drawn ? kInk : kPaper) << "x " << x;
    EXPECT_EQ(page.at(x, y == 20 ? 21 : y - 1), kPaper) << "x " << x;
  }
  // Its one tie (x = 75) falls in a gap; a solid cosmetic line shows it.
  page.use_pen(CreatePen(PS_SOLID, 1, kInk));
  MoveToEx(page.dc(), 0, 30, nullptr);
  LineTo(page.dc(), 150, 37);
  EXPECT_EQ(page.at(75, 33), kInk) << "the tie at the middle goes up";
  EXPECT_EQ(page.at(75, 34), kPaper);
}

TEST(GdiLine, LinesRunTheSameBothWaysAndAcrossTheClip) {
  Page page(7, 5);
  page.use_pen(geometric_pen(1, PS_ENDCAP_SQUARE));
  MoveToEx(page.dc(), -20, 2, nullptr);
  LineTo(page.dc(), 30, 2);  // clipped to the page
  MoveToEx(page.dc(), 6, 4, nullptr);
  LineTo(page.dc(), 4, 0);
  EXPECT_TRUE(PageIs(page, {"....#..", "....#..", "#######", ".....#.", "......#"}));
}

TEST(GdiLine, GeometricCapsAndWidths) {
  struct Case {
    int width;
    DWORD cap;
    std::vector<std::string> picture;  // a line from (2,2) to (6,2)
  } cases[] = {
      {1, PS_ENDCAP_SQUARE, {".........", ".........", "..#####..", ".........", "........."}},
      {1, PS_ENDCAP_FLAT, {".........", ".........", "..####...", ".........", "........."}},
      {2, PS_ENDCAP_FLAT, {".........", "..####...", "..####...", ".........", "........."}},
      {2, PS_ENDCAP_SQUARE, {".........", ".######..", ".######..", ".........", "........."}},
      {3, PS_ENDCAP_FLAT, {".........", "..####...", "..####...", "..####...", "........."}},
      {3, PS_ENDCAP_SQUARE, {".........", ".#######.", ".#######.", ".#######.", "........."}},
      {3, PS_ENDCAP_ROUND, {".........", ".#######.", ".#######.", ".#######.", "........."}},
      {5, PS_ENDCAP_SQUARE, {"#########", "#########", "#########", "#########", "#########"}},
      {5, PS_ENDCAP_ROUND, {".#######.", "#########", "#########", "#########", ".#######."}},
  };
  for (const Case& c : cases) {
    Page page(9, 5);
    page.use_pen(geometric_pen(c.width, c.cap));
    MoveToEx(page.dc(), 2, 2, nullptr);
    LineTo(page.dc(), 6, 2);
    EXPECT_TRUE(PageIs(page, c.picture)) << "width " << c.width << " cap " << std::hex << c.cap;
  }
}

TEST(GdiLine, JoinsOfAWideCorner) {
  struct Case {
    DWORD join;
    std::vector<std::string> picture;
  } cases[] = {
      {PS_JOIN_BEVEL,
       {"..........", "...#######", "..########", ".#########", ".#########", ".#########", ".#####....", ".#####....",
        ".#####...."}},
      {PS_JOIN_MITER,
       {"..........", ".#########", ".#########", ".#########", ".#########", ".#########", ".#####....", ".#####....",
        ".#####...."}},
      {PS_JOIN_ROUND,
       {"..........", "..########", ".#########", ".#########", ".#########", ".#########", ".#####....", ".#####....",
        ".#####...."}},
  };
  for (const Case& c : cases) {
    Page page(10, 9);
    page.use_pen(geometric_pen(5, PS_ENDCAP_FLAT | c.join));
    POINT pts[] = {{3, 9}, {3, 3}, {10, 3}};
    EXPECT_TRUE(Polyline(page.dc(), pts, 3));
    EXPECT_TRUE(PageIs(page, c.picture)) << std::hex << c.join;
  }
}

TEST(GdiLine, UserStyleWithSquareCapsDrawsTwoOnTwoOff) {
  Page page(12, 1);
  page.use_pen(geometric_pen(1, PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, kInk, {1, 3}));
  MoveToEx(page.dc(), 0, 0, nullptr);
  LineTo(page.dc(), 11, 0);
  EXPECT_TRUE(PageIs(page, {"##..##..##.."}));
}

TEST(GdiLine, DashPatternsInPixels) {
  struct Case {
    std::vector<DWORD> dashes;
    DWORD cap;
    std::string picture;  // a line from (0,0) to (15,0)
  } cases[] = {
      {{3, 4}, PS_ENDCAP_SQUARE, "####...####...##"},
      {{0, 2}, PS_ENDCAP_SQUARE, "#.#.#.#.#.#.#.#."},
      {{0, 16}, PS_ENDCAP_SQUARE, "#..............."},
      {{16, 0}, PS_ENDCAP_SQUARE, "################"},
      {{3, 5, 3, 4}, PS_ENDCAP_SQUARE, "####....####...#"},
      {{3, 4}, PS_ENDCAP_FLAT, "###....###....#."},  // flat ends leave out the last point
      {{2}, PS_ENDCAP_FLAT, "##..##..##..##.."},     // an odd list repeats
  };
  for (const Case& c : cases) {
    Page page(16, 1);
    page.use_pen(geometric_pen(1, c.cap, kInk, c.dashes));
    MoveToEx(page.dc(), 0, 0, nullptr);
    LineTo(page.dc(), 15, 0);
    EXPECT_TRUE(PageIs(page, {c.picture})) << c.picture;
  }
}

TEST(GdiLine, DashesRestartWithEveryFigureAndRunOnAcrossCorners) {
  Page page(4, 5);
  page.use_pen(geometric_pen(1, PS_ENDCAP_SQUARE, kInk, {1, 3}));
  MoveToEx(page.dc(), 0, 0, nullptr);
  LineTo(page.dc(), 2, 0);
  LineTo(page.dc(), 2, 4);
  EXPECT_TRUE(PageIs(page, {"###.", "..#.", "....", "....", "..#."}));
  page.clear(kPaper);
  POINT pts[] = {{0, 0}, {2, 0}, {2, 4}};
  Polyline(page.dc(), pts, 3);
  EXPECT_TRUE(PageIs(page, {"##..", "....", "..#.", "..#.", "...."}));
}

TEST(GdiLine, WideDashesAreCutAlongThePath) {
  Page page(16, 5);
  page.use_pen(geometric_pen(3, PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, kInk, {3, 7}));
  MoveToEx(page.dc(), 2, 2, nullptr);
  LineTo(page.dc(), 15, 2);
  // Dashes of 3 grown by 1.5 at each end: 6 pixels on, 4 off.
  EXPECT_TRUE(PageIs(
      page, {"................", ".######....#####", ".######....#####", ".######....#####", "................"}));
}

TEST(GdiLine, PolylineLeavesThePositionAlone) {
  Page page(4, 3);
  MoveToEx(page.dc(), 1, 1, nullptr);
  POINT pts[] = {{0, 0}, {3, 0}};
  EXPECT_TRUE(Polyline(page.dc(), pts, 2));
  POINT cp{};
  GetCurrentPositionEx(page.dc(), &cp);
  EXPECT_EQ(cp.x, 1);
  EXPECT_EQ(cp.y, 1);
  EXPECT_FALSE(Polyline(page.dc(), pts, 1));
  EXPECT_FALSE(Polyline(page.dc(), nullptr, 2));
}

TEST(GdiLine, Rop2CombinesPenWithPage) {
  const COLORREF pen = RGB(0xF0, 0x0F, 0x33), page_c = RGB(0x3C, 0x5A, 0x55);
  for (int rop = R2_BLACK; rop <= R2_WHITE; ++rop) {
    Page page(3, 1, page_c);
    page.use_pen(CreatePen(PS_SOLID, 1, pen));
    SetROP2(page.dc(), rop);
    MoveToEx(page.dc(), 0, 0, nullptr);
    LineTo(page.dc(), 1, 0);
    unsigned table = static_cast<unsigned>(rop - 1);
    COLORREF expected = 0;
    for (int bit = 0; bit < 24; ++bit) {
      int p = (pen >> bit) & 1, d = (page_c >> bit) & 1;
      expected |= static_cast<COLORREF>((table >> (p * 2 + d)) & 1) << bit;
    }
    EXPECT_EQ(page.at(0, 0), expected) << "rop " << rop;
    EXPECT_EQ(page.at(1, 0), page_c) << "rop " << rop;
  }
}

TEST(GdiLine, XorTwiceRestoresEvenWhereDashesOverlap) {
  Page page(20, 20);
  page.use_pen(geometric_pen(3, PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, kInk, {16, 0}));  // dashes that touch
  SetROP2(page.dc(), R2_XORPEN);
  POINT pts[] = {{2, 2}, {17, 5}, {4, 17}, {15, 15}};
  Polyline(page.dc(), pts, 4);
  EXPECT_EQ(page.at(2, 2), kInk ^ kPaper);  // drawn once, not cancelled
  Polyline(page.dc(), pts, 4);
  std::vector<std::string> blank(20, std::string(20, '.'));
  EXPECT_TRUE(PageIs(page, blank));
}

TEST(GdiLine, NullPenDrawsNothing) {
  Page page(4, 1);
  page.use_pen(CreatePen(PS_NULL, 1, kInk));
  MoveToEx(page.dc(), 0, 0, nullptr);
  EXPECT_TRUE(LineTo(page.dc(), 3, 0));
  EXPECT_TRUE(PageIs(page, {"...."}));
}

TEST(GdiLine, ExtCreatePenRefusesWhatItCannotDraw) {
  LOGBRUSH solid{BS_SOLID, kInk, 0}, hatched{BS_HATCHED, kInk, HS_CROSS};
  DWORD entries[2] = {1, 3};
  struct Case {
    DWORD style, width;
    const LOGBRUSH* brush;
    DWORD count;
    const DWORD* entries;
    bool ok;
  } cases[] = {
      {PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 2, entries, true},
      {PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 0, nullptr, false},
      {PS_GEOMETRIC | PS_SOLID, 3, &solid, 2, entries, false},
      {PS_GEOMETRIC | PS_SOLID, 3, nullptr, 0, nullptr, false},
      {PS_GEOMETRIC | PS_SOLID, 3, &hatched, 0, nullptr, false},
      {PS_COSMETIC | PS_SOLID, 3, &solid, 0, nullptr, false},
      {PS_COSMETIC | PS_SOLID, 1, &solid, 0, nullptr, true},
      {PS_GEOMETRIC | PS_SOLID | 0x300, 3, &solid, 0, nullptr, false},
  };
  for (const Case& c : cases) {
    HPEN pen = ExtCreatePen(c.style, c.width, c.brush, c.count, c.entries);
    EXPECT_EQ(pen != nullptr, c.ok) << std::hex << c.style;
    if (pen) DeleteObject(pen);
  }
}

}  // namespace

namespace {

// LineTo has a fast path for single segments; it must give the very pixels
// the general stroker gives the same segment through Polyline.
TEST(GdiLine, LineToMatchesPolylineForRandomSegments) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> x(-8, 48), y(-8, 38), width(1, 7), cap(0, 2);
  const DWORD caps[] = {PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT, PS_ENDCAP_ROUND};
  for (int round = 0; round < 300; ++round) {
    int w = width(rng);
    DWORD c = caps[cap(rng)];
    POINT seg[2] = {{x(rng), y(rng)}, {x(rng), y(rng)}};
    Page by_lineto(40, 30), by_polyline(40, 30);
    by_lineto.use_pen(geometric_pen(w, c | PS_JOIN_BEVEL));
    by_polyline.use_pen(geometric_pen(w, c | PS_JOIN_BEVEL));
    MoveToEx(by_lineto.dc(), seg[0].x, seg[0].y, nullptr);
    LineTo(by_lineto.dc(), seg[1].x, seg[1].y);
    Polyline(by_polyline.dc(), seg, 2);
    ASSERT_TRUE(PageIs(by_lineto, by_polyline.text(default_legend())))
        << "round " << round << " width " << w << " cap " << std::hex << c;
  }
}

// One-pixel lines on a page clipped to one rectangle are written pixel by
// pixel where they lie; they must give the pixels the general stroker gives
// through Polyline, under every raster operation, clip and viewport origin,
// over a page that is not blank (so XOR and OR show what they combine with).
TEST(GdiLine, ThinLinesWrittenInPlaceMatchTheGeneralStroker) {
  struct PenKind {
    const char* name;
    HPEN (*make)();
  } pens[] = {
      {"cosmetic", [] { return CreatePen(PS_SOLID, 1, kInk); }},
      {"square", [] { return geometric_pen(1, PS_ENDCAP_SQUARE | PS_JOIN_BEVEL); }},
      {"flat", [] { return geometric_pen(1, PS_ENDCAP_FLAT | PS_JOIN_BEVEL); }},
  };
  const int rops[] = {R2_COPYPEN, R2_XORPEN, R2_MERGEPEN, R2_NOTCOPYPEN};
  const RECT clips[] = {{0, 0, 0, 0}, {5, 4, 31, 23}, {0, 0, 40, 30}, {-10, -10, 12, 50}};
  const POINT origins[] = {{0, 0}, {3, -2}};
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> x(-12, 52), y(-12, 42);
  std::vector<uint32_t> backdrop(40 * 30);
  for (int py = 0; py < 30; ++py)
    for (int px = 0; px < 40; ++px) backdrop[py * 40 + px] = uint32_t(px * 6 << 16 | py * 8 << 8 | ((px + py) % 2 ? 90 : 30));
  auto pixels = [](const Page& page) {
    std::vector<uint32_t> out(40 * 30);
    GetBitmapBits(page.bitmap(), LONG(out.size() * 4), out.data());
    return out;
  };
  for (const PenKind& pen : pens)
    for (int rop : rops)
      for (const RECT& clip : clips)
        for (const POINT& origin : origins)
          for (int round = 0; round < 12; ++round) {
            POINT seg[2] = {{x(rng), y(rng)}, {x(rng), y(rng)}};
            if (round == 0) seg[1] = seg[0];                  // a single point
            if (round == 1) seg[1] = {seg[0].x + 30, seg[0].y};  // along a row
            if (round == 2) seg[1] = {seg[0].x, seg[0].y - 25};  // up a column
            Page in_place(40, 30), general(40, 30);
            for (Page* page : {&in_place, &general}) {
              SetBitmapBits(page->bitmap(), DWORD(backdrop.size() * 4), backdrop.data());
              page->use_pen(pen.make());
              SetROP2(page->dc(), rop);
              if (clip.right > clip.left) {
                HRGN region = CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom);  // device coordinates
                SelectClipRgn(page->dc(), region);
                DeleteObject(region);
              }
              SetViewportOrgEx(page->dc(), origin.x, origin.y, nullptr);
            }
            MoveToEx(in_place.dc(), seg[0].x, seg[0].y, nullptr);
            LineTo(in_place.dc(), seg[1].x, seg[1].y);
            Polyline(general.dc(), seg, 2);
            const std::vector<uint32_t> a = pixels(in_place), b = pixels(general);
            const size_t first = size_t(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
            ASSERT_EQ(first, a.size()) << pen.name << " rop " << rop << " clip " << clip.left << "," << clip.top
                                       << " origin " << origin.x << "," << origin.y << " from " << seg[0].x << ","
                                       << seg[0].y << " to " << seg[1].x << "," << seg[1].y << ": first pixel apart "
                                       << first % 40 << "," << first / 40;
          }
}

}  // namespace

namespace {

// Work skipped outside the clip must not shift the dashes inside it.
TEST(GdiLine, ClippingDoesNotMoveTheDashes) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> x(-60, 100), y(-60, 90), width(2, 5);
  for (int round = 0; round < 100; ++round) {
    std::vector<POINT> pts(4);
    for (POINT& p : pts) p = POINT{x(rng), y(rng)};
    int w = width(rng);
    Page clipped(40, 30), whole(40, 30);
    for (Page* p : {&clipped, &whole})
      p->use_pen(geometric_pen(w, PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, kInk, {3, 5, 1, 5}));
    HRGN r = CreateRectRgn(18, 12, 22, 16);
    SelectClipRgn(clipped.dc(), r);
    DeleteObject(r);
    Polyline(clipped.dc(), pts.data(), 4);
    Polyline(whole.dc(), pts.data(), 4);
    for (int py = 12; py < 16; ++py)
      for (int px = 18; px < 22; ++px)
        ASSERT_EQ(clipped.at(px, py), whole.at(px, py)) << "round " << round << " at " << px << "," << py;
  }
}

}  // namespace

namespace {

// Cosmetic pens count their styles in pixels: dash 18 gap 6, dot 3 gap 3,
// dash-dot 9 6 3 6, dash-dot-dot 9 3 3 3 3 3.
TEST(GdiLine, CosmeticStylesInPixels) {
  struct Case {
    int style;
    std::string picture;  // from (0,0) to (30,0), last point left out
  } cases[] = {
      {PS_DOT, "###...###...###...###...###..."},
      {PS_DASH, "##################......######"},
      {PS_DASHDOT, "#########......###......######"},
      {PS_DASHDOTDOT, "#########...###...###...######"},
  };
  for (const Case& c : cases) {
    Page page(30, 1);
    page.use_pen(CreatePen(c.style, 1, kInk));
    MoveToEx(page.dc(), 0, 0, nullptr);
    LineTo(page.dc(), 30, 0);
    EXPECT_TRUE(PageIs(page, {c.picture})) << c.style;
  }
}

}  // namespace
