// Pages and refresh: what reaches the screen, and when.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>

#include "bgi/winbgitypes.h"
#include "bgi_test_support.h"

namespace {

using bgitest::XServer;

constexpr long kRedRGB = 0x000080;     // palette RED as a COLORREF
constexpr long kYellowRGB = 0x00FFFF;
constexpr long kWhiteRGB = 0xFFFFFF;
constexpr long kBlack = 0;

class Pages : public ::testing::Test {
 protected:
  void SetUp() override { BGITEST_OPEN_WINDOW(200, 150, kTitle); }
  void TearDown() override { closegraph(-2); }

  // Makes a marker pixel reach the screen twice, in two colours; once the
  // second shows, every earlier repaint request has been served. One marker
  // is not enough: a repaint asked for earlier (say of the whole window) can
  // carry the first marker while a later one, asked for before it, still
  // waits and would show whatever is drawn next.
  void sync_screen(int x, int y) {
    for (auto [colour, rgb] : {std::pair{RED, kRedRGB}, std::pair{YELLOW, kYellowRGB}}) {
      putpixel(x, y, colour);
      refreshbgi(x, y, x, y);
      ASSERT_TRUE(screen.wait_for_pixel(kTitle, x, y, rgb));
    }
  }

  static constexpr const char* kTitle = "pages";
  XServer screen;
};

TEST_F(Pages, OutOfRangePagesAreIgnored) {
  for (int page : {4, -1, 100}) {
    setactivepage(page);
    setvisualpage(page);
    EXPECT_EQ(getactivepage(), 0) << page;
    EXPECT_EQ(getvisualpage(), 0) << page;
  }
}

TEST_F(Pages, DrawingOnAHiddenPageShowsWhenItBecomesVisible) {
  setactivepage(1);
  putpixel(20, 20, RED);
  EXPECT_EQ(getpixel(20, 20), RED);
  setactivepage(0);
  EXPECT_EQ(getpixel(20, 20), BLACK) << "page 0 is untouched";
  sync_screen(150, 100);
  EXPECT_EQ(screen.screen_pixel(kTitle, 20, 20), kBlack);
  setvisualpage(1);
  EXPECT_TRUE(screen.wait_for_pixel(kTitle, 20, 20, kRedRGB));
}

// A thick pen spreads a figure beyond its geometry: what it covers reaches
// the screen with the figure, not only on the next repaint of the window.
TEST_F(Pages, ThickOutlinesReachTheScreenWhole) {
  struct Case {
    const char* name;
    int thickness;
    void (*draw)();
    POINT on_geometry, outer_edge;  // both covered by the pen
  };
  const Case cases[] = {
      {"line, 3", 3, [] { line(20, 50, 180, 50); }, {100, 50}, {100, 51}},
      {"line, 7", 7, [] { line(20, 50, 180, 50); }, {100, 50}, {100, 53}},
      {"rectangle, 7", 7, [] { rectangle(40, 40, 160, 110); }, {100, 40}, {100, 37}},
      {"rectangle from reversed corners, 3", 3, [] { rectangle(160, 110, 40, 40); }, {100, 110}, {100, 111}},
      {"circle, 7", 7, [] { circle(100, 75, 40); }, {100, 35}, {100, 32}},
      {"arc, 7", 7, [] { arc(100, 75, 0, 180, 40); }, {100, 35}, {100, 32}},
  };
  constexpr long kWhite = 0xFFFFFF;
  for (const Case& c : cases) {
    cleardevice();
    // The previous figure has gone from the screen too.
    ASSERT_TRUE(screen.wait_for_pixel(kTitle, c.on_geometry.x, c.on_geometry.y, kBlack)) << c.name;
    ASSERT_TRUE(screen.wait_for_pixel(kTitle, c.outer_edge.x, c.outer_edge.y, kBlack)) << c.name;
    setlinestyle(SOLID_LINE, 0, c.thickness);
    c.draw();
    ASSERT_EQ(getpixel(c.outer_edge.x, c.outer_edge.y), WHITE) << c.name << ": the page has the pen's width";
    ASSERT_TRUE(screen.wait_for_pixel(kTitle, c.on_geometry.x, c.on_geometry.y, kWhite)) << c.name;
    // One repaint carries the whole figure: once a part shows, all of it does.
    EXPECT_EQ(screen.screen_pixel(kTitle, c.outer_edge.x, c.outer_edge.y), kWhite) << c.name;
  }
}

// Text repaints only around itself, but all of itself, in every
// justification and direction.
TEST_F(Pages, TextReachesTheScreenWhole) {
  struct Case {
    int direction, horiz, vert, x, y;
  };
  const Case cases[] = {{HORIZ_DIR, LEFT_TEXT, TOP_TEXT, 10, 10},      {HORIZ_DIR, CENTER_TEXT, VCENTER_TEXT, 100, 75},
                        {HORIZ_DIR, RIGHT_TEXT, BOTTOM_TEXT, 190, 140}, {VERT_DIR, LEFT_TEXT, TOP_TEXT, 20, 140},
                        {VERT_DIR, RIGHT_TEXT, BOTTOM_TEXT, 180, 10}};
  for (const Case& c : cases) {
    cleardevice();
    // The clearing has reached the screen (the marker below is black again).
    ASSERT_TRUE(screen.wait_for_pixel(kTitle, 0, 149, kBlack));
    settextstyle(SANS_SERIF_FONT, c.direction, 3);
    settextjustify(c.horiz, c.vert);
    outtextxy(c.x, c.y, "Wgj");
    sync_screen(0, 149);  // every repaint asked for so far has been served
    int lit = 0, missing = 0;
    for (int y = 0; y < 149; ++y)
      for (int x = 1; x < 199; ++x) {
        if (getpixel(x, y) != WHITE) continue;
        ++lit;
        missing += screen.screen_pixel(kTitle, x, y) != kWhiteRGB;
      }
    EXPECT_GT(lit, 20) << "direction " << c.direction << " justify " << c.horiz << "," << c.vert;
    EXPECT_EQ(missing, 0) << "direction " << c.direction << " justify " << c.horiz << "," << c.vert;
  }
}

// Drawing calls made while a paint is pending only join it: every pixel of
// a burst still reaches the screen, whether it came before, during or after
// a paint of the ones before it.
TEST_F(Pages, EveryPixelOfABurstReachesTheScreen) {
  sync_screen(0, 149);
  const std::pair<int, long> colours[] = {{WHITE, kWhiteRGB}, {YELLOW, kYellowRGB}, {RED, kRedRGB}};
  for (auto [colour, rgb] : colours) {
    // Spread over the window, far apart, so each joins a pending area that
    // has to grow to hold it.
    for (int i = 0; i < 2000; ++i) putpixel((i * 37) % 199 + 1, (i * 53) % 148, colour);
    sync_screen(0, 149);
    int missing = 0;
    for (int i = 0; i < 2000; ++i) missing += screen.screen_pixel(kTitle, (i * 37) % 199 + 1, (i * 53) % 148) != rgb;
    EXPECT_EQ(missing, 0) << "colour " << colour;
  }
}

TEST_F(Pages, SwapBuffersShowsThePageJustDrawn) {
  closegraph(-2);
  ASSERT_TRUE(screen.wait_until_gone(kTitle));
  BGITEST_OPEN_WINDOW(200, 150, kTitle, 0, 0, true, false);
  putpixel(30, 30, RED);  // page 1
  swapbuffers();
  EXPECT_EQ(getvisualpage(), 1);
  EXPECT_EQ(getactivepage(), 0);
  EXPECT_TRUE(screen.wait_for_pixel(kTitle, 30, 30, kRedRGB));
  swapbuffers();
  EXPECT_EQ(getvisualpage(), 0);
  EXPECT_EQ(getactivepage(), 1);
  setactivepage(2);
  swapbuffers();
  EXPECT_EQ(getvisualpage(), 1);
  EXPECT_EQ(getactivepage(), 0);
}

TEST_F(Pages, WithRefreshingOffDrawingWaitsForRefreshAll) {
  sync_screen(150, 100);  // the window's first paint is done
  setrefreshingbgi(false);
  EXPECT_FALSE(getrefreshingbgi());
  line(10, 10, 60, 10);
  sync_screen(151, 100);
  EXPECT_EQ(screen.screen_pixel(kTitle, 30, 10), kBlack);
  refreshallbgi();
  EXPECT_TRUE(screen.wait_for_pixel(kTitle, 30, 10, 0xFFFFFF));
}

TEST_F(Pages, WithRefreshingOffCleardeviceStillReachesTheScreen) {
  setbkcolor(BLUE);
  setrefreshingbgi(false);
  cleardevice();
  EXPECT_TRUE(screen.wait_for_pixel(kTitle, 100, 75, 0x800000));
}

TEST_F(Pages, RefreshbgiTakesCornersInAnyOrderAndCoversTheLastRowAndColumn) {
  setrefreshingbgi(false);
  putpixel(10, 20, RED);
  putpixel(50, 60, RED);
  refreshbgi(50, 60, 10, 20);
  EXPECT_TRUE(screen.wait_for_pixel(kTitle, 10, 20, kRedRGB));
  EXPECT_TRUE(screen.wait_for_pixel(kTitle, 50, 60, kRedRGB));
}

TEST_F(Pages, RefreshbgiIsInViewportCoordinates) {
  setviewport(100, 100, 200, 150, 0);
  setrefreshingbgi(false);
  putpixel(0, 0, RED);
  putpixel(10, 10, RED);
  refreshbgi(0, 0, 10, 10);
  EXPECT_TRUE(screen.wait_for_pixel(kTitle, 100, 100, kRedRGB));
  EXPECT_TRUE(screen.wait_for_pixel(kTitle, 110, 110, kRedRGB));
}

TEST_F(Pages, FiguresFromReversedCornersReachTheScreen) {
  BGITEST_SKIP_ON_WINE("a line drawn with the 16-on dash pattern loses its end pixel");
  sync_screen(150, 100);
  rectangle(50, 50, 10, 10);
  EXPECT_TRUE(screen.wait_for_pixel(kTitle, 10, 30, 0xFFFFFF));
  EXPECT_TRUE(screen.wait_for_pixel(kTitle, 50, 30, 0xFFFFFF));
  setcolor(RED);
  line(90, 40, 60, 20);
  EXPECT_TRUE(screen.wait_for_pixel(kTitle, 60, 20, kRedRGB));
  EXPECT_TRUE(screen.wait_for_pixel(kTitle, 90, 40, kRedRGB));
}

TEST_F(Pages, EveryPixelOfARunReachesTheScreen) {
  for (int x = 0; x < 200; ++x) putpixel(x, 70, x % 2 ? RED : YELLOW);
  for (int x = 0; x < 200; x += 13)
    EXPECT_TRUE(screen.wait_for_pixel(kTitle, x, 70, x % 2 ? kRedRGB : kYellowRGB)) << x;
}

}  // namespace
