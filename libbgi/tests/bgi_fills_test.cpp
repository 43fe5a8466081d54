// Fill styles, patterns and the colours they paint with.
#include <gtest/gtest.h>

#include "bgi/winbgitypes.h"
#include "bgi_test_support.h"

namespace {

// Each test gets a fresh 200 x 120 window from SetUp and loses it in TearDown, so a brush,
// background or page set in one test never reaches the next.
class Fills : public ::testing::Test {
 protected:
  void SetUp() override { BGITEST_OPEN_WINDOW(200, 120, "fills"); }
  void TearDown() override { closegraph(-2); }
};

TEST_F(Fills, SettingsReportTheConvertedColour) {
  fillsettingstype fill;
  setfillstyle(SOLID_FILL, RED);
  getfillsettings(&fill);
  EXPECT_EQ(fill.pattern, SOLID_FILL);
  // A palette index given to setfillstyle is reported back as a colour value: RED comes back as
  // 0x000080, not as the index RED.
  EXPECT_EQ(fill.color, 0x000080);

  // The last byte has its top bit set, so the round trip through getfillpattern must keep a byte
  // that is negative as a char.
  const char pattern[8] = {1, 2, 3, 4, 5, 6, 7, char(0x80)};
  setfillpattern(pattern, YELLOW);
  getfillsettings(&fill);
  EXPECT_EQ(fill.pattern, USER_FILL);
  EXPECT_EQ(fill.color, YELLOW);
  char back[8];
  getfillpattern(back);
  // Both strings are built with an explicit length of 8, so no terminating zero is needed and
  // every byte is compared.
  EXPECT_EQ(std::string(back, 8), std::string(pattern, 8));
}

TEST_F(Fills, UnknownStylesRecordAnErrorAndKeepTheFill) {
  setfillstyle(SOLID_FILL, GREEN);
  WindowData* data = BGI__GetWindowDataPtr();
  // A USER_FILL asked of setfillstyle leaves error_code at grOk, unlike the styles out of range
  // below.
  setfillstyle(USER_FILL, RED);
  EXPECT_EQ(data->error_code, grOk) << "USER_FILL is ignored silently";
  for (int style : {13, -1}) {
    // error_code is reset before each style, so each of 13 and -1 must set grError on its own.
    data->error_code = grOk;
    setfillstyle(style, RED);
    EXPECT_EQ(data->error_code, grError) << style;
  }
  fillsettingstype fill;
  getfillsettings(&fill);
  // None of the rejected calls took effect: the style is still SOLID_FILL and the bar below paints
  // the GREEN set first, not RED.
  EXPECT_EQ(fill.pattern, SOLID_FILL);
  bar(10, 10, 20, 20);
  EXPECT_EQ(getpixel(15, 15), GREEN);
}

TEST_F(Fills, SlashFillFirstRow) {
  setbkcolor(BLUE);
  setfillstyle(SLASH_FILL, YELLOW);
  bar(0, 0, 16, 8);
  const int row0[8] = {YELLOW, YELLOW, YELLOW, BLUE, BLUE, BLUE, BLUE, BLUE};
  // x % 8 checks two 8-pixel cells against one row, so the pattern must repeat from x = 8 on.
  for (int x = 0; x < 16; ++x) EXPECT_EQ(getpixel(x, 0), row0[x % 8]) << "x " << x;
  // The fill must not leave its colour as the drawing colour; WHITE is the colour the window
  // starts with.
  EXPECT_EQ(getcolor(), WHITE) << "the drawing colour is back after the fill";
}

// Hatch lines sit where Windows puts them in the 8 x 8 cell: the horizontal
// on row 3, the vertical on column 4, counted from the page's origin.
TEST_F(Fills, LineAndHatchFillsUseWindowsRowsAndColumns) {
  setbkcolor(BLACK);
  setfillstyle(LINE_FILL, RED);
  bar(62, 20, 163, 100);
  for (int y = 20; y < 100; ++y) EXPECT_EQ(getpixel(62, y), y % 8 == 3 ? RED : BLACK) << "y " << y;
  setfillstyle(HATCH_FILL, GREEN);
  bar(0, 0, 40, 16);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(getpixel(x, 1), x % 8 == 4 ? GREEN : BLACK) << "x " << x;
  EXPECT_EQ(getpixel(1, 11), GREEN) << "the horizontal line of the cross";
}

TEST_F(Fills, PatternTablesPaintTheirDots) {
  setbkcolor(BLACK);
  setfillstyle(WIDE_DOT_FILL, LIGHTRED);
  bar(0, 0, 8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // The four dots of WIDE_DOT_FILL in one cell: (0, 0), (0, 4), (4, 2) and (4, 6); every other
      // pixel shows the background.
      bool dot = (x == 0 && (y == 0 || y == 4)) || (x == 4 && (y == 2 || y == 6));
      EXPECT_EQ(getpixel(x, y), dot ? LIGHTRED : BLACK) << x << "," << y;
    }
}

TEST_F(Fills, UserPatternPaintsSetBitsInTheFillColour) {
  // Row 0 (0x81) sets only its two end pixels, x = 0 and x = 7, and row 7 (0xFF) sets all eight,
  // so (3, 0) is clear and (3, 7) is set.
  const char rows[8] = {char(0x81), 0, 0, 0, 0, 0, 0, char(0xFF)};
  setbkcolor(GREEN);
  setfillpattern(rows, YELLOW);
  bar(0, 0, 8, 8);
  EXPECT_EQ(getpixel(0, 0), YELLOW);
  EXPECT_EQ(getpixel(7, 0), YELLOW);
  EXPECT_EQ(getpixel(3, 0), GREEN);
  EXPECT_EQ(getpixel(3, 7), YELLOW);
}

TEST_F(Fills, EmptyFillUsesTheBackgroundOfTheMoment) {
  setbkcolor(CYAN);
  setfillstyle(EMPTY_FILL, RED);
  setbkcolor(BROWN);
  bar(10, 10, 20, 20);
  // EMPTY_FILL takes the background in force when setfillstyle runs: CYAN, not the BROWN set
  // before the bar.
  EXPECT_EQ(getpixel(12, 12), CYAN);
}

TEST_F(Fills, FillStyleChangesTheActivePageOnly) {
  setfillstyle(SOLID_FILL, RED);
  // setfillstyle reached page 0 only, so page 1 still paints with the WHITE brush it started with;
  // likewise GREEN, set while page 1 is active, does not reach page 0.
  setactivepage(1);
  bar(0, 0, 10, 10);
  EXPECT_EQ(getpixel(5, 5), WHITE) << "page 1 keeps the brush it had";
  setfillstyle(SOLID_FILL, GREEN);
  setactivepage(0);
  bar(0, 0, 10, 10);
  EXPECT_EQ(getpixel(5, 5), RED);
}

TEST_F(Fills, HatchGapsTakeTheBackgroundWhenDrawn) {
  setfillstyle(LINE_FILL, GREEN);
  setbkcolor(MAGENTA);
  bar(0, 0, 40, 40);
  int green = 0, magenta = 0;
  for (int y = 0; y < 40; ++y) {
    green += getpixel(20, y) == GREEN;
    magenta += getpixel(20, y) == MAGENTA;
  }
  // Every pixel of column 20 is painted by the bar. Rows 3, 11, 19, 27 and 35 are green (5 rows),
  // and the other 35 take the MAGENTA set after setfillstyle.
  EXPECT_EQ(green + magenta, 40);
  EXPECT_GT(green, 0);
  EXPECT_GT(magenta, green);
}

TEST_F(Fills, VeryDarkRedStaysRedInPatternFills) {
  setbkcolor(BLACK);
  setfillstyle(SLASH_FILL, COLOR(5, 0, 0));
  bar(0, 0, 8, 8);
  // COLOR(5, 0, 0) is a colour value whose red is 5, so it must not be read as palette index 5.
  EXPECT_EQ(getpixel(0, 0), COLOR(5, 0, 0)) << "not palette colour 5";
}

// Brushes are kept per page and reused: a brush coming back after many
// others must still paint its colour and style, a brush another page holds
// must survive the others coming and going, and user patterns mixed in must
// neither be kept nor take a kept brush with them.
TEST_F(Fills, BrushesComingBackAfterManyOthersPaintTheirColourAndStyle) {
  setrefreshingbgi(false);
  setbkcolor(BLACK);
  setactivepage(1);
  setfillstyle(SOLID_FILL, LIGHTCYAN);
  setactivepage(0);
  // A distinct colour for each round and brush, with red 1 to 199 and green round + 1; for
  // example, round 0 and brush 3 give COLOR(7, 1, 200).
  auto colour_of = [](int round, int i) { return COLOR(i * 2 + 1, round + 1, 200); };
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 100; ++i) {
      const bool hatched = i % 2;
      setfillstyle(hatched ? LINE_FILL : SOLID_FILL, colour_of(round, i));
      bar(0, 0, 8, 8);
      // LINE_FILL paints row 3 of each 8-row cell only.
      ASSERT_EQ(getpixel(3, 3), colour_of(round, i)) << "round " << round << " brush " << i;
      // Odd brushes are LINE_FILL, so row 2 shows the BLACK background; even brushes are solid and
      // paint it.
      ASSERT_EQ(getpixel(3, 2), hatched ? BLACK : colour_of(round, i)) << "round " << round << " brush " << i;
    }
  }
  setactivepage(1);
  bar(0, 0, 8, 8);
  // Page 1's LIGHTCYAN brush must still paint after the 300 brushes set on page 0.
  EXPECT_EQ(getpixel(3, 3), LIGHTCYAN) << "page 1 kept its brush through the others";
  setactivepage(0);

  // A user pattern (set on every page) replaced by a kept brush and back.
  const char rows[8] = {char(0xFF), 0, 0, 0, 0, 0, 0, 0};
  for (int i = 90; i < 100; ++i) {
    setfillpattern(rows, colour_of(2, i));
    bar(0, 0, 8, 8);
    ASSERT_EQ(getpixel(3, 0), colour_of(2, i)) << "user pattern " << i;
    ASSERT_EQ(getpixel(3, 1), BLACK) << "user pattern " << i;
    // i & ~1 drops the low bit (91 becomes 90), giving the colour of an even, solid brush from
    // round 2.
    setfillstyle(SOLID_FILL, colour_of(2, i & ~1));
    bar(0, 0, 8, 8);
    ASSERT_EQ(getpixel(3, 1), colour_of(2, i & ~1)) << "kept brush after user pattern " << i;
  }
  // graphdefaults brings back the solid WHITE brush.
  graphdefaults();
  bar(0, 0, 8, 8);
  EXPECT_EQ(getpixel(3, 3), WHITE) << "the defaults' brush after the kept ones are let go";
}

}  // namespace
