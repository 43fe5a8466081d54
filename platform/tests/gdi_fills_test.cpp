// FillRect, brushes (solid, hatched, monochrome pattern), pixels and clipping.
#include <gtest/gtest.h>
#include <windows.h>

#include "gdi_picture.h"

namespace {

// A 10-by-10 rectangle from (10,10) to (20,20) fills only x and y from 10 to 19; the scan from 8
// to 21 also checks a two-pixel margin of paper on every side.
TEST(GdiFill, FillRectLeavesOutRightColumnAndBottomRow) {
  Page page(24, 24);
  HBRUSH b = CreateSolidBrush(kFill);
  RECT r{10, 10, 20, 20};
  EXPECT_TRUE(FillRect(page.dc(), &r, b));
  for (int y = 8; y < 22; ++y)
    for (int x = 8; x < 22; ++x) {
      bool inside = x >= 10 && x <= 19 && y >= 10 && y <= 19;
      ASSERT_EQ(page.at(x, y), inside ? kFill : kPaper) << x << "," << y;
    }
  DeleteObject(b);
}

TEST(GdiFill, FillRectEdgeCases) {
  Page page(6, 4);
  HBRUSH b = CreateSolidBrush(kFill);
  // The inverted and empty rectangles paint nothing yet still return TRUE; the outside one is
  // clipped to the page, so only columns 0 and 1 are filled, in every row.
  RECT inverted{4, 3, 1, 1}, empty{2, 2, 2, 3}, outside{-100, -100, 2, 100};
  EXPECT_TRUE(FillRect(page.dc(), &inverted, b));
  EXPECT_TRUE(FillRect(page.dc(), &empty, b));
  EXPECT_TRUE(FillRect(page.dc(), &outside, b));
  EXPECT_TRUE(PageIs(page, {"oo....", "oo....", "oo....", "oo...."}));
  // A null brush or a null DC is refused.
  EXPECT_FALSE(FillRect(page.dc(), &empty, nullptr));
  EXPECT_FALSE(FillRect(nullptr, &empty, b));
  DeleteObject(b);
}

// FillRect paints the brush as it is, whatever the DC's raster operation.
TEST(GdiFill, FillRectIgnoresRop2) {
  Page page(3, 1);
  SetROP2(page.dc(), R2_XORPEN);
  HBRUSH b = CreateSolidBrush(kFill);
  RECT r{0, 0, 2, 1};
  FillRect(page.dc(), &r, b);
  // Under R2_XORPEN a second fill would cancel the first; the pixels staying filled show that the
  // raster operation is not applied.
  FillRect(page.dc(), &r, b);
  EXPECT_TRUE(PageIs(page, {"oo."}));
  DeleteObject(b);
}

TEST(GdiFill, ViewportOriginShiftsDrawing) {
  Page page(6, 4);
  SetViewportOrgEx(page.dc(), 2, 1, nullptr);
  HBRUSH b = CreateSolidBrush(kFill);
  RECT r{0, 0, 2, 2};
  FillRect(page.dc(), &r, b);
  // With the viewport origin at (2,1), logical (-2,-1) lands on device (0,0), and the rectangle
  // {0,0,2,2} covers device columns 2 and 3 on rows 1 and 2.
  SetPixelV(page.dc(), -2, -1, kInk);
  // Logical (0,0) reads device (2,1), which is inside the filled rectangle.
  EXPECT_EQ(GetPixel(page.dc(), 0, 0), kFill);
  EXPECT_TRUE(PageIs(page, {"#.....", "..oo..", "..oo..", "......"}));
  DeleteObject(b);
}

TEST(GdiFill, ClipRegionLeavesOutItsRightColumnAndBottomRow) {
  Page page(6, 5);
  HRGN clip = CreateRectRgn(1, 1, 4, 3);
  SelectClipRgn(page.dc(), clip);
  DeleteObject(clip);
  SetViewportOrgEx(page.dc(), 3, 3, nullptr);  // the region stays in device pixels
  HBRUSH b = CreateSolidBrush(kFill);
  RECT all{-10, -10, 10, 10};
  FillRect(page.dc(), &all, b);
  // The region {1,1,4,3} keeps device columns 1 to 3 on rows 1 and 2 only, although the fill
  // covers the whole page.
  EXPECT_TRUE(PageIs(page, {"......", ".ooo..", ".ooo..", "......", "......"}));
  // GetPixel answers CLR_INVALID outside the clip region and the bitmap.
  struct Case {
    int x, y;
    COLORREF expected;
  } cases[] = {{-2, -2, kFill},       {0, -1, kFill},        {1, -1, CLR_INVALID},     {-2, 0, CLR_INVALID},
               {-3, -3, CLR_INVALID}, {100, 0, CLR_INVALID}, {-100, -100, CLR_INVALID}};
  for (const Case& c : cases) EXPECT_EQ(GetPixel(page.dc(), c.x, c.y), c.expected) << c.x << "," << c.y;
  DeleteObject(b);
}

TEST(GdiFill, GetPixelOutsideTheBitmapIsInvalid) {
  Page page(4, 3);
  // Points just past each edge, and extreme coordinates, all answer CLR_INVALID.
  for (POINT p : {POINT{-1, 0}, POINT{0, -1}, POINT{4, 0}, POINT{0, 3}, POINT{INT32_MIN, INT32_MAX}})
    EXPECT_EQ(GetPixel(page.dc(), p.x, p.y), CLR_INVALID) << p.x << "," << p.y;
  EXPECT_EQ(GetPixel(page.dc(), 3, 2), kPaper);
  EXPECT_EQ(GetPixel(nullptr, 0, 0), CLR_INVALID);
}

TEST(GdiFill, SetPixelSetsExactlyOnePixel) {
  Page page(4, 3);
  EXPECT_TRUE(SetPixelV(page.dc(), 1, 1, kInk));
  // On success SetPixel returns the colour it set, here exactly the colour asked for.
  EXPECT_EQ(SetPixel(page.dc(), 3, 2, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_FALSE(SetPixelV(page.dc(), 4, 0, kInk));
  // A pixel outside the bitmap makes SetPixel return -1, that is 0xFFFFFFFF.
  EXPECT_EQ(SetPixel(page.dc(), -1, 0, kInk), static_cast<COLORREF>(-1));
  EXPECT_EQ(GetPixel(page.dc(), 3, 2), RGB(1, 2, 3));
  EXPECT_TRUE(PageIs(page, {"....", ".#..", "...?"}));
}

TEST(GdiFill, MonochromePatternTakesTextAndBackgroundColours) {
  // Row byte 0x1F: bits 0 for the three left pixels (text colour), then five
  // 1 bits (background colour). The second byte of each row is not read.
  BYTE rows[16];
  for (int i = 0; i < 8; ++i) {
    rows[i * 2] = 0x1F;
    // The unread second byte gets a different value on each row, so a brush that read it would
    // draw a different picture.
    rows[i * 2 + 1] = static_cast<BYTE>(i * 37);
  }
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH brush = CreatePatternBrush(pattern);
  DeleteObject(pattern);  // the brush keeps its own copy
  Page page(10, 2);
  page.use_brush(brush);
  SetTextColor(page.dc(), kFill);
  SetBkColor(page.dc(), kOther);
  PatBlt(page.dc(), 0, 0, 10, 2, PATCOPY);
  // The pattern repeats every 8 pixels, so columns 8 and 9 repeat columns 0 and 1.
  EXPECT_TRUE(PageIs(page, {"oooxxxxxoo", "oooxxxxxoo"}));
  // Colours are read when drawing, not when the brush was made.
  SetTextColor(page.dc(), kInk);
  RECT r{0, 0, 10, 1};
  // Only row 0 is repainted, so row 1 keeps the earlier text colour.
  FillRect(page.dc(), &r, brush);
  EXPECT_TRUE(PageIs(page, {"###xxxxx##", "oooxxxxxoo"}));
}

TEST(GdiFill, HatchBrushesAlignToTheBitmapOriginWithBackgroundGaps) {
  struct Case {
    int style;
    std::vector<std::string> picture;  // 8x8 cell seen from the bitmap's origin
  } cases[] = {
      {HS_HORIZONTAL, {"xxxxxxxx", "xxxxxxxx", "xxxxxxxx", "########", "xxxxxxxx", "xxxxxxxx", "xxxxxxxx", "xxxxxxxx"}},
      {HS_VERTICAL, {"xxxx#xxx", "xxxx#xxx", "xxxx#xxx", "xxxx#xxx", "xxxx#xxx", "xxxx#xxx", "xxxx#xxx", "xxxx#xxx"}},
      {HS_FDIAGONAL, {"#xxxxxxx", "x#xxxxxx", "xx#xxxxx", "xxx#xxxx", "xxxx#xxx", "xxxxx#xx", "xxxxxx#x", "xxxxxxx#"}},
      {HS_BDIAGONAL, {"xxxxxxx#", "xxxxxx#x", "xxxxx#xx", "xxxx#xxx", "xxx#xxxx", "xx#xxxxx", "x#xxxxxx", "#xxxxxxx"}},
      {HS_CROSS, {"xxxx#xxx", "xxxx#xxx", "xxxx#xxx", "########", "xxxx#xxx", "xxxx#xxx", "xxxx#xxx", "xxxx#xxx"}},
      {HS_DIAGCROSS, {"#xxxxxx#", "x#xxxx#x", "xx#xx#xx", "xxx##xxx", "xxx##xxx", "xx#xx#xx", "x#xxxx#x", "#xxxxxx#"}},
  };
  for (const Case& c : cases) {
    Page page(16, 16);
    SetBkColor(page.dc(), kOther);
    HBRUSH hatch = CreateHatchBrush(c.style, kInk);
    // Drawn through a shifted viewport: the cell stays put on the bitmap.
    SetViewportOrgEx(page.dc(), 3, 5, nullptr);
    // In device pixels this rectangle is (0,0) to (16,16), the whole page.
    RECT r{-3, -5, 13, 11};
    FillRect(page.dc(), &r, hatch);
    std::vector<std::string> expected;
    // Because the cell is anchored at device (0,0), the expected page is the 8x8 cell tiled twice
    // in each direction.
    for (int y = 0; y < 16; ++y) expected.push_back(c.picture[y % 8] + c.picture[y % 8]);
    EXPECT_TRUE(PageIs(page, expected)) << "style " << c.style;
    DeleteObject(hatch);
  }
  // Six styles, HS_HORIZONTAL to HS_DIAGCROSS, are accepted; 6 is past the last one and is
  // refused.
  EXPECT_EQ(CreateHatchBrush(6, kInk), nullptr);
}

TEST(GdiFill, TransparentModeLeavesHatchGapsAlone) {
  Page page(8, 2);
  SetBkMode(page.dc(), TRANSPARENT);
  page.use_brush(CreateHatchBrush(HS_VERTICAL, kInk));
  RECT r{0, 0, 8, 2};
  // The hatch brush selected into the DC is the one passed to FillRect; in TRANSPARENT mode its
  // gaps keep the paper.
  FillRect(page.dc(), &r, static_cast<HBRUSH>(GetCurrentObject(page.dc(), OBJ_BRUSH)));
  EXPECT_TRUE(PageIs(page, {"....#...", "....#..."}));
}

}  // namespace
