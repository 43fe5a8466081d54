// BitBlt, StretchBlt and PatBlt: raster operations, clipping, overlap and
// monochrome/colour conversion.
#include <gtest/gtest.h>
#include <windows.h>

#include "gdi_picture.h"

namespace {

// Maps page colours to characters for text and PageIs. Black gets 'k' so that what BLACKNESS
// paints can be shown.
const std::map<COLORREF, char> kLegend = {{kPaper, '.'}, {kInk, '#'}, {kFill, 'o'}, {kOther, 'x'}, {RGB(0, 0, 0), 'k'}};

// Any character other than #, o and x, '.' included, paints kPaper. There is one SetPixelV per
// character, row by row.
void paint(Page& p, std::vector<std::string> picture) {
  for (int y = 0; y < static_cast<int>(picture.size()); ++y)
    for (int x = 0; x < static_cast<int>(picture[y].size()); ++x) {
      COLORREF c = picture[y][x] == '#' ? kInk : picture[y][x] == 'o' ? kFill : picture[y][x] == 'x' ? kOther : kPaper;
      SetPixelV(p.dc(), x, y, c);
    }
}

TEST(GdiBlit, RasterOperationsCombinePerPixel) {
  // The expected values use the same bitwise operators on COLORREF, masked to 24 bits where ~
  // would set the top byte. For SRCINVERT, red is 0xF0 ^ 0x3C = 0xCC.
  const COLORREF s = RGB(0xF0, 0x0F, 0x35), d = RGB(0x3C, 0x5A, 0x0F);
  struct Case {
    DWORD rop;
    COLORREF expected;
  } cases[] = {
      {SRCCOPY, s},
      {SRCINVERT, s ^ d},
      {SRCPAINT, s | d},
      {SRCAND, s & d},
      {NOTSRCCOPY, ~s & 0xFFFFFF},
      {BLACKNESS, 0},
      {WHITENESS, 0xFFFFFF},
      {DSTINVERT, ~d & 0xFFFFFF},
      {SRCERASE, s & ~d & 0xFFFFFF},
      {MERGEPAINT, (~s | d) & 0xFFFFFF},
  };
  for (const Case& c : cases) {
    Page src(2, 1, s), dst(2, 1, d);
    EXPECT_TRUE(BitBlt(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, c.rop)) << std::hex << c.rop;
    EXPECT_EQ(dst.at(0, 0), c.expected) << std::hex << c.rop;
    EXPECT_EQ(dst.at(1, 0), d) << std::hex << c.rop;
  }
}

TEST(GdiBlit, PatternOperationsUseTheBrush) {
  Page page(3, 1, RGB(0x0F, 0, 0));
  page.use_brush(CreateSolidBrush(RGB(0xF0, 0, 0)));
  EXPECT_TRUE(PatBlt(page.dc(), 0, 0, 1, 1, PATCOPY));
  // Red 0x0F ^ 0xF0 = 0xFF: the brush's bits invert the page's.
  EXPECT_TRUE(PatBlt(page.dc(), 1, 0, 1, 1, PATINVERT));
  EXPECT_FALSE(PatBlt(page.dc(), 2, 0, 1, 1, SRCCOPY));  // needs a source
  EXPECT_EQ(page.at(0, 0), RGB(0xF0, 0, 0));
  EXPECT_EQ(page.at(1, 0), RGB(0xFF, 0, 0));
  EXPECT_EQ(page.at(2, 0), RGB(0x0F, 0, 0));
}

TEST(GdiBlit, XorTwiceRestoresThePage) {
  Page src(5, 3), dst(5, 3);
  paint(src, {"#o.x#", "oo##.", "x...o"});
  paint(dst, {"x.#o.", "..o#x", "#o#o#"});
  std::vector<std::string> before = dst.text(kLegend);
  BitBlt(dst.dc(), 1, 0, 4, 3, src.dc(), 0, 0, SRCINVERT);
  // The first XOR has to change the page, or the second one proves nothing.
  EXPECT_NE(dst.text(kLegend), before);
  BitBlt(dst.dc(), 1, 0, 4, 3, src.dc(), 0, 0, SRCINVERT);
  EXPECT_EQ(dst.text(kLegend), before);
}

TEST(GdiBlit, ClippedByDestinationClipSourceEdgesAndOrigins) {
  Page src(3, 3), dst(6, 5);
  paint(src, {"#o#", "o#o", "#o#"});
  HRGN clip = CreateRectRgn(0, 0, 5, 4);
  SelectClipRgn(dst.dc(), clip);
  DeleteObject(clip);
  SetViewportOrgEx(dst.dc(), 1, 1, nullptr);
  SetViewportOrgEx(src.dc(), 1, 0, nullptr);  // source logical (0,0) is its pixel (1,0)
  // Traced: the destination's logical (2, 1) is device (3, 2), and the source's logical (-1, 0) is
  // its pixel (0, 0). The 3 x 3 source cuts the 10 x 10 request to device columns 3 to 5 and rows
  // 2 to 4. The clip, which excludes its right and bottom edges, then leaves columns 3 and 4 of
  // rows 2 and 3.
  EXPECT_TRUE(BitBlt(dst.dc(), 2, 1, 10, 10, src.dc(), -1, 0, SRCCOPY));
  EXPECT_TRUE(PageIs(dst, {"......", "......", "...#o.", "...o#.", "......"}, kLegend));
}

TEST(GdiBlit, OverlappingCopyWithinOneBitmap) {
  Page page(5, 1);
  paint(page, {"#ox.."});
  // Copying rightwards onto itself gives ##ox., so each pixel is read before the copy overwrites
  // it.
  BitBlt(page.dc(), 1, 0, 3, 1, page.dc(), 0, 0, SRCCOPY);
  EXPECT_TRUE(PageIs(page, {"##ox."}, kLegend));
  // Leftwards, #ox from columns 1 to 3 lands on columns 0 to 2, and column 3 keeps its x.
  BitBlt(page.dc(), 0, 0, 3, 1, page.dc(), 1, 0, SRCCOPY);
  EXPECT_TRUE(PageIs(page, {"#oxx."}, kLegend));
}

TEST(GdiBlit, StretchGrowsShrinksAndMirrors) {
  Page src(2, 2), dst(6, 4);
  paint(src, {"#o", "x."});
  EXPECT_TRUE(StretchBlt(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 2, 2, SRCCOPY));
  EXPECT_TRUE(PageIs(dst, {"##oo..", "##oo..", "xx....", "xx...."}, kLegend));
  // Traced: the 4 x 4 area shrinks by 2 across and 4 down. The centres fall on columns 1 and 3 of
  // row 2, which is xx...., so the result is x then a dot.
  EXPECT_TRUE(StretchBlt(dst.dc(), 4, 0, 2, 1, dst.dc(), 0, 0, 4, 4, SRCCOPY));  // shrink
  // Each destination pixel takes the source pixel under its centre.
  EXPECT_TRUE(PageIs(dst, {"##oox.", "##oo..", "xx....", "xx...."}, kLegend));
  // A width of -2 from x 5 covers columns 4 and 3, with source column 0 at column 4. The # lands
  // at 4, and the o lands at 3, which was o already.
  EXPECT_TRUE(StretchBlt(dst.dc(), 5, 1, -2, 1, src.dc(), 0, 0, 2, 1, SRCCOPY));  // mirrored
  EXPECT_TRUE(PageIs(dst, {"##oox.", "##oo#.", "xx....", "xx...."}, kLegend));
}

TEST(GdiBlit, MonochromeAndColourConvertThroughDcColours) {
  HDC mono_dc = CreateCompatibleDC(nullptr);
  const BYTE rows[4] = {0xA0, 0, 0x50, 0};  // 1010 / 0101
  // Each monochrome row takes two bytes, so the second row starts at byte 2.
  HBITMAP mono = CreateBitmap(4, 2, 1, 1, rows);
  HGDIOBJ old = SelectObject(mono_dc, mono);
  Page page(4, 2);
  SetTextColor(page.dc(), kInk);  // 0 bits
  SetBkColor(page.dc(), kFill);   // 1 bits
  BitBlt(page.dc(), 0, 0, 4, 2, mono_dc, 0, 0, SRCCOPY);
  EXPECT_TRUE(PageIs(page, {"o#o#", "#o#o"}));
  // Colour to monochrome: the source's background colour becomes 1 (white).
  SetBkColor(page.dc(), kInk);
  // Pixels equal to the background colour, kInk, become 1. Row o#o# reads 0101, which is 0x50, and
  // row #o#o reads 1010, which is 0xA0. Only the top four bits of each byte hold pixels.
  BitBlt(mono_dc, 0, 0, 4, 2, page.dc(), 0, 0, SRCCOPY);
  BYTE out[4] = {};
  GetBitmapBits(mono, 4, out);
  EXPECT_EQ(out[0] & 0xF0, 0x50);
  EXPECT_EQ(out[2] & 0xF0, 0xA0);
  EXPECT_EQ(GetPixel(mono_dc, 1, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mono_dc, 0, 0), RGB(0, 0, 0));
  SelectObject(mono_dc, old);
  DeleteObject(mono);
  DeleteDC(mono_dc);
}

TEST(GdiBlit, BadArguments) {
  Page page(2, 2);
  HDC screen = GetDC(nullptr);
  EXPECT_FALSE(BitBlt(page.dc(), 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(page.dc(), 0, 0, 1, 1, screen, 0, 0, SRCCOPY));  // no pixels to read
  EXPECT_FALSE(BitBlt(nullptr, 0, 0, 1, 1, page.dc(), 0, 0, SRCCOPY));
  EXPECT_TRUE(BitBlt(page.dc(), 0, 0, 1, 1, nullptr, 0, 0, BLACKNESS));  // no source needed
  EXPECT_EQ(page.at(0, 0), RGB(0, 0, 0));
  ReleaseDC(nullptr, screen);
}

}  // namespace
