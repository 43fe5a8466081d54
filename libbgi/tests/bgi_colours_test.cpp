// Colour values, the palette, pens and line styles, write modes.
#include <gtest/gtest.h>

#include <vector>

#include "bgi/winbgitypes.h"
#include "bgi_test_support.h"

namespace {

class Colours : public ::testing::Test {
 protected:
  // Each test draws on a new 200 by 120 window and ends by calling closegraph(-2).
  void SetUp() override { BGITEST_OPEN_WINDOW(200, 120, "colours"); }
  void TearDown() override { closegraph(-2); }
};

TEST_F(Colours, ColorAndConvertToRgb) {
  struct Case {
    int r, g, b;
    int color;
  };
  // COLOR puts r, g and b in the low three bytes under a top byte of 3: (10, 20, 30) gives
  // 0x031E140A. The table expects an exact palette colour to come back as its palette number (255,
  // 255, 255 as WHITE) and a component of 256 to give BLACK.
  const Case colors[] = {
      {255, 255, 255, WHITE}, {0, 0, 128, BLUE},         {0, 0, 0, BLACK},          {255, 255, 0, YELLOW},
      {1, 2, 3, 0x03030201},  {256, 0, 0, BLACK},        {128, 128, 255, LIGHTBLUE}, {10, 20, 30, 0x031E140A},
  };
  for (const Case& c : colors) EXPECT_EQ(COLOR(c.r, c.g, c.b), c.color) << c.r << "," << c.g << "," << c.b;

  struct Conversion {
    int color;
    int rgb;
  };
  // The expected values keep red in the low byte, so RED is 0x000080. Numbers beyond the palette
  // pass through (16 gives 0x000010), -1 gives 0xFFFFFF, and the top byte is dropped: 0x7FABCDEF
  // gives 0xABCDEF.
  const Conversion conversions[] = {
      {16, 0x000010},       {-1, 0xFFFFFF},   {COLOR(1, 2, 3), 0x030201}, {RED, 0x000080},
      {YELLOW, 0x00FFFF},   {LIGHTRED, 0x8080FF}, {0x7FABCDEF, 0xABCDEF},  {BLACK, 0},
  };
  for (const Conversion& c : conversions) EXPECT_EQ(converttorgb(c.color), c.rgb) << c.color;
}

TEST_F(Colours, ColoursKeepTheirFlagBitsAndSmallValuesArePaletteNumbers) {
  setcolor(COLOR(10, 20, 30));
  // The flag byte set by COLOR survives the round trip through setcolor and getcolor.
  EXPECT_EQ(getcolor(), 0x031E140A);
  setbkcolor(COLOR(1, 2, 3));
  EXPECT_EQ(getbkcolor(), 0x03030201);
  putpixel(5, 5, 5);  // a bare value up to 15 is a palette number: magenta
  EXPECT_EQ(getpixel(5, 5), MAGENTA);
  EXPECT_EQ(getmaxcolor(), 15);
}

TEST_F(Colours, UserLineStyles) {
  struct Case {
    unsigned upattern;
    std::vector<DWORD> entries;
  };
  // Each 16-bit pattern maps to the dash entries CreateUserStyle must produce: 0x0000 gives {0,
  // 16} and 0xFFFF gives {15, 0}.
  const Case cases[] = {
      {0x0000, {0, 16}},
      {0xFFFF, {15, 0}},
      {0x00FF, {7, 9}},
      {0xFF00, {7, 8}},
      {0x0F0F, {3, 5, 3, 5}},
      {0xF0F0, {3, 5, 3, 4}},
      {0x3333, {1, 3, 1, 3, 1, 3, 1, 3}},
      {0x5555, {0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2}},
      {0xAAAA, {0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 1}},
      {0x8001, {0, 15, 0, 0}},
      {0x1249, {0, 3, 0, 3, 0, 3, 0, 3, 0, 4}},
      {0x1FFFF, {15, 0}},  // bits above 15 make no difference
  };
  for (const Case& c : cases) {
    setlinestyle(USERBIT_LINE, c.upattern, 1);
    LinePattern style = CreateUserStyle();
    EXPECT_EQ(std::vector<DWORD>(style.pattern, style.pattern + style.width), c.entries)
        << std::hex << c.upattern;
  }
}

// Pens are kept and reused: coming back to a colour or style after many
// others (more than are kept) must still draw that colour and style, on
// every page.
TEST_F(Colours, PensComingBackAfterManyOthersDrawTheirColourAndStyle) {
  setrefreshingbgi(false);
  for (int page = 0; page < 2; ++page) {
    setactivepage(page);
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < 100; ++i) {
        const int colour = COLOR(i * 2 + 1, round + 1, 200);
        setcolor(colour);
        setlinestyle(i % 2 ? DASHED_LINE : SOLID_LINE, 0, 1);
        line(i, 0, i, 20);
        // ASSERT stops the test at the first line drawn in the wrong colour, so the later checks
        // do not pile up failures.
        ASSERT_EQ(getpixel(i, 0), colour) << "page " << page << " round " << round << " line " << i;
        // Dashed lines leave a gap where solid ones go on.
        if (i % 2) {
          EXPECT_NE(getpixel(i, 9), colour) << "page " << page << " round " << round << " line " << i;
        } else {
          EXPECT_EQ(getpixel(i, 9), colour) << "page " << page << " round " << round << " line " << i;
        }
      }
    }
  }
  // Returning to page 0 and the solid style happens before TearDown closes the window.
  setactivepage(0);
  setlinestyle(SOLID_LINE, 0, 1);
}

TEST_F(Colours, LineSettingsAreStoredAsGiven) {
  linesettingstype settings;
  getlinesettings(&settings);
  // These are the settings a new window is expected to start with.
  EXPECT_EQ(settings.linestyle, SOLID_LINE);
  EXPECT_EQ(settings.upattern, 0u);
  EXPECT_EQ(settings.thickness, 1);
  setlinestyle(DASHED_LINE, 0x1234, 3);
  getlinesettings(&settings);
  EXPECT_EQ(settings.linestyle, DASHED_LINE);
  // The pattern is kept as given even though the style is not USERBIT_LINE.
  EXPECT_EQ(settings.upattern, 0x1234u);
  EXPECT_EQ(settings.thickness, 3);
}

// Counts the pixels of row y from x0 to x1 that have the colour.
int count_in_row(int y, int x0, int x1, int color) {
  int n = 0;
  // Both ends are counted, so x0 = 10 and x1 = 110 cover 101 pixels.
  for (int x = x0; x <= x1; ++x) n += getpixel(x, y) == color;
  return n;
}

TEST_F(Colours, DashedStylesLeaveGapsAndUnknownStylesDrawSolid) {
  BGITEST_SKIP_ON_WINE("a line drawn with the 16-on dash pattern loses its end pixel");
  setcolor(YELLOW);
  setlinestyle(DOTTED_LINE, 0, 1);
  line(10, 10, 110, 10);
  int dotted = count_in_row(10, 10, 110, YELLOW);
  // A dotted line over the 101 pixels should light more than 20 of them and fewer than 90.
  EXPECT_GT(dotted, 20);
  EXPECT_LT(dotted, 90);
  // Each of these style numbers must draw the full 101 pixels. Redrawing in BLACK clears the row
  // so the next style is counted from an empty row.
  for (int style : {5, -1, 99}) {
    setlinestyle(style, 0, 1);
    line(10, 20, 110, 20);
    EXPECT_EQ(count_in_row(20, 10, 110, YELLOW), 101) << "style " << style;
    setcolor(BLACK);
    line(10, 20, 110, 20);
    setcolor(YELLOW);
  }
}

TEST_F(Colours, ThicknessWidensTheLine) {
  setlinestyle(SOLID_LINE, 0, 3);
  line(20, 50, 80, 50);
  // A thickness of 3 covers rows 49 to 51, but not row 53.
  for (int y : {49, 50, 51}) EXPECT_EQ(getpixel(50, y), WHITE) << y;
  EXPECT_EQ(getpixel(50, 53), BLACK);
}

TEST_F(Colours, XorWriteModeBelongsToTheActivePage) {
  setwritemode(XOR_PUT);
  line(10, 60, 60, 60);
  line(10, 60, 60, 60);
  EXPECT_EQ(getpixel(30, 60), BLACK) << "drawing twice with XOR restores the page";
  setactivepage(1);
  line(10, 60, 60, 60);
  line(10, 60, 60, 60);
  // XOR_PUT was set while page 0 was active, so drawing twice on page 1 still leaves the line.
  EXPECT_EQ(getpixel(30, 60), WHITE) << "page 1 still copies";
  setwritemode(7);  // neither COPY_PUT nor XOR_PUT: ignored
  line(10, 70, 60, 70);
  EXPECT_EQ(getpixel(30, 70), WHITE);
}

}  // namespace
