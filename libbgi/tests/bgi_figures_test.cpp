// Viewport, current position, outline and filled figures, pixels, clearing.
#include <gtest/gtest.h>

#include "bgi/winbgitypes.h"
#include "bgi_test_support.h"

namespace {

// Each test gets a fresh 400 × 400 window, closed again after it.
class Figures : public ::testing::Test {
 protected:
  void SetUp() override { BGITEST_OPEN_WINDOW(400, 400, "figures"); }
  void TearDown() override { closegraph(-2); }
};

TEST_F(Figures, ViewportMovesTheOriginAndClips) {
  // Coordinates become relative to (100, 50); with clipping on, only x 100..299 and y 50..249 can
  // be drawn, so the right and bottom edges are outside.
  setviewport(100, 50, 300, 250, 1);
  putpixel(0, 0, RED);
  putpixel(199, 199, RED);  // window pixel (299, 249)
  putpixel(200, 200, RED);  // window pixel (300, 250): outside the clip
  // Maps to window (99, 49), outside the clip.
  putpixel(-1, -1, RED);
  setviewport(0, 0, 400, 400, 0);
  EXPECT_EQ(getpixel(100, 50), RED);
  EXPECT_EQ(getpixel(299, 249), RED);
  EXPECT_EQ(getpixel(300, 250), BLACK);
  EXPECT_EQ(getpixel(99, 49), BLACK);
  viewporttype vp;
  getviewsettings(&vp);
  // The settings read back are the ones last given, with clip off.
  EXPECT_EQ(vp.right, 400);
  EXPECT_EQ(vp.clip, 0);
}

TEST_F(Figures, ViewportWithoutClipReachesTheWholePage) {
  setviewport(100, 50, 300, 250, 1);
  // The same viewport with clip 0 drops the clip, so (250, 250) lands at window (350, 300).
  setviewport(100, 50, 300, 250, 0);
  putpixel(250, 250, GREEN);
  EXPECT_EQ(getpixel(250, 250), GREEN);
  setviewport(0, 0, 400, 400, 0);
  EXPECT_EQ(getpixel(350, 300), GREEN);
}

TEST_F(Figures, CurrentPosition) {
  moveto(10, 10);
  // (10, 10) moved by (5, −3) gives (15, 7).
  moverel(5, -3);
  EXPECT_EQ(getx(), 15);
  EXPECT_EQ(gety(), 7);
  line(50, 50, 60, 60);
  EXPECT_EQ(getx(), 15) << "line leaves the position alone";
  lineto(40, 7);
  EXPECT_EQ(getx(), 40);
  // From (40, 7) down 10 ends at (40, 17); (40, 12) lies on that segment.
  linerel(0, 10);
  EXPECT_EQ(gety(), 17);
  EXPECT_EQ(getpixel(40, 12), WHITE);
  // Page 1 has drawn nothing, so its position is still 0.
  setactivepage(1);
  EXPECT_EQ(getx(), 0) << "each page has its own position";
  // The viewport change leaves page 1's position at 0.
  setviewport(20, 20, 100, 100, 0);
  EXPECT_EQ(getx(), 0);
}

TEST_F(Figures, ArcEndPointsAndArcCoords) {
  struct Case {
    int x, y, st, end, r;
    arccoordstype expected;
  };
  // A start angle of 0 with r 25 is (305, 250), 180 is (255, 250); y grows downward, so 90 is
  // above the centre. At 135° r 100, cos gives −70.71, taken as −70, so x is 130 and y 200 − 70 =
  // 130.
  const Case cases[] = {
      {280, 250, 0, 180, 25, {280, 250, 305, 250, 255, 250}},
      {300, 320, 180, 360, 35, {300, 320, 265, 320, 335, 320}},
      {100, 100, 0, 90, 50, {100, 100, 150, 100, 100, 50}},
      {200, 200, 135, 45, 100, {200, 200, 130, 130, 270, 130}},  // truncated, not rounded
  };
  for (const Case& c : cases) {
    arc(c.x, c.y, c.st, c.end, c.r);
    arccoordstype got;
    getarccoords(&got);
    EXPECT_EQ(got.xstart, c.expected.xstart) << c.st;
    EXPECT_EQ(got.ystart, c.expected.ystart) << c.st;
    EXPECT_EQ(got.xend, c.expected.xend) << c.end;
    EXPECT_EQ(got.yend, c.expected.yend) << c.end;
    EXPECT_EQ(got.x, c.x);
    EXPECT_EQ(got.y, c.y);
  }
  // Neither call changes the coordinates the last arc left, xstart 130.
  circle(50, 50, 10);
  ellipse(50, 50, 0, 90, 20, 10);
  arccoordstype after;
  getarccoords(&after);
  EXPECT_EQ(after.xstart, 130) << "circle and ellipse leave the last arc's coordinates";
}

TEST_F(Figures, ArcDrawsTheCounterClockwisePart) {
  // Angles run counter-clockwise from the right with y pointing down, so 0..180 is the upper half.
  arc(200, 200, 0, 180, 50);
  EXPECT_EQ(getpixel(200, 150), WHITE) << "upper half";
  EXPECT_EQ(getpixel(200, 250), BLACK);
  for (int start : {0, 90}) {
    cleardevice();
    // 0..360 and 90..90 must both draw the whole ellipse, reaching 30 below and above the centre.
    ellipse(200, 200, start, start == 0 ? 360 : 90, 60, 30);
    // The box's bottom row is left out, as GDI does.
    EXPECT_EQ(getpixel(200, 229), WHITE) << "whole ellipse from " << start;
    EXPECT_EQ(getpixel(200, 170), WHITE);
  }
}

TEST_F(Figures, BarLeavesItsRightColumnAndBottomRow) {
  // Fills only x 10..19 and y 10..19.
  bar(10, 10, 20, 20);
  EXPECT_EQ(getpixel(10, 10), WHITE);
  EXPECT_EQ(getpixel(19, 19), WHITE);
  EXPECT_EQ(getpixel(20, 15), BLACK);
  EXPECT_EQ(getpixel(15, 20), BLACK);
}

TEST_F(Figures, Bar3dSideAndTop) {
  BGITEST_SKIP_ON_WINE("a line drawn with the 16-on dash pattern loses its end pixel");
  setfillstyle(SOLID_FILL, BLUE);
  setcolor(YELLOW);
  // Depth 20 moves the back edges 20 right and 11 up, from y 100 to 89 and x 200 to 220.
  bar3d(100, 100, 200, 200, 20, 1);
  EXPECT_EQ(getpixel(150, 150), BLUE) << "front face filled";
  EXPECT_EQ(getpixel(100, 150), YELLOW) << "front face outlined";
  // The slanted edges rise 11 over 20: halfway along they pass between two
  // pixels and light the upper one.
  for (auto [x, y] : {std::pair{220, 189}, {220, 140}, {220, 89}, {210, 94}, {170, 89}, {120, 89}, {110, 94}})
    EXPECT_EQ(getpixel(x, y), YELLOW) << x << "," << y;
  EXPECT_EQ(getpixel(210, 150), BLACK) << "the side face is not filled";
  EXPECT_EQ(getpixel(150, 95), BLACK) << "the top face is not filled";

  cleardevice();
  // With depth 0 the top outline coincides with the front edge at y 100.
  bar3d(100, 100, 200, 200, 0, 1);
  EXPECT_EQ(getpixel(150, 100), YELLOW) << "depth 0: the top line lies on the front edge";
  EXPECT_EQ(getpixel(150, 99), BLACK);
}

TEST_F(Figures, FilledFigures) {
  BGITEST_SKIP_ON_WINE("a line drawn with the 16-on dash pattern loses its end pixel");
  setcolor(YELLOW);
  setfillstyle(SOLID_FILL, RED);
  // With y down, 0..90 is the upper-right quarter.
  pieslice(100, 100, 0, 90, 50);
  EXPECT_EQ(getpixel(120, 80), RED) << "upper-right quarter filled";
  EXPECT_EQ(getpixel(80, 80), BLACK);
  EXPECT_EQ(getpixel(80, 120), BLACK);
  // (125, 100) lies on the radius at 0° and (100, 75) on the one at 90°.
  EXPECT_EQ(getpixel(125, 100), YELLOW) << "radius outlined";
  EXPECT_EQ(getpixel(100, 75), YELLOW);

  // A thickness of 3 centres the outline on y 80, the top of the 20-high ellipse, covering 79..81.
  setlinestyle(SOLID_LINE, 0, 3);
  fillellipse(300, 100, 40, 20);
  EXPECT_EQ(getpixel(300, 100), RED);
  for (int y : {79, 80, 81}) EXPECT_EQ(getpixel(300, y), YELLOW) << "thick outline at " << y;
  EXPECT_EQ(getpixel(300, 82), RED);
  setlinestyle(SOLID_LINE, 0, 1);

  // Base at y 300, apex at (100, 220).
  const int triangle[] = {50, 300, 150, 300, 100, 220};
  fillpoly(3, triangle);
  EXPECT_EQ(getpixel(100, 280), RED);
  EXPECT_EQ(getpixel(100, 300), YELLOW);

  // 180..270 is the lower-left quarter with y down.
  sector(300, 300, 180, 270, 60, 30);
  EXPECT_EQ(getpixel(280, 310), RED) << "lower-left quarter";
  EXPECT_EQ(getpixel(320, 310), BLACK);
}

TEST_F(Figures, FloodfillFillsTheFourConnectedArea) {
  BGITEST_SKIP_ON_WINE("outlines with missing pixels let the fill escape");
  setcolor(YELLOW);
  // A triangle whose long side is a one-pixel diagonal: only a 4-connected
  // fill stays on its side of it.
  line(100, 100, 150, 100);
  line(150, 100, 150, 150);
  line(100, 100, 150, 150);
  setfillstyle(SOLID_FILL, GREEN);
  // The seed has x > y, inside the triangle bounded by the diagonal x = y.
  floodfill(140, 110, YELLOW);
  EXPECT_EQ(getpixel(140, 110), GREEN);
  // (149, 148) sits one pixel right of the diagonal: the fill reaches up to the border.
  EXPECT_EQ(getpixel(149, 148), GREEN);
  EXPECT_EQ(getpixel(110, 140), BLACK) << "the fill leaked through the diagonal";
  EXPECT_EQ(getpixel(120, 120), YELLOW);
  floodfill(100, 100, YELLOW);  // seed on the border: nothing happens
  EXPECT_EQ(getpixel(100, 100), YELLOW);
}

TEST_F(Figures, PixelsAndTheirColourValues) {
  putpixel(5, 5, RED);
  EXPECT_EQ(getpixel(5, 5), RED);
  putpixel(6, 5, COLOR(1, 2, 3));
  EXPECT_EQ(getpixel(6, 5), 0x03030201);
  // Any point outside the 400 × 400 window reads as −1.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {400, 0}, {0, 400}, {5000, 5000}})
    EXPECT_EQ(getpixel(x, y), -1) << x << "," << y;
  setviewport(100, 100, 200, 200, 1);
  // Wine's GetPixel ignores the clip region (docs/wine-differences.md).
  if (!bgitest::runs_on_wine()) {
    EXPECT_EQ(getpixel(150, 50), -1) << "outside the clip area";
  }
  // Both a palette colour and an RGB colour come back unchanged.
  EXPECT_EQ(getdisplaycolor(LIGHTGREEN), LIGHTGREEN);
  EXPECT_EQ(getdisplaycolor(COLOR(9, 8, 7)), COLOR(9, 8, 7));
  EXPECT_EQ(getpixel(0, 0), BLACK) << "getdisplaycolor puts the pixel back";
}

TEST_F(Figures, CleardeviceUnderAClippedViewport) {
  putpixel(10, 10, RED);
  putpixel(399, 399, RED);
  setactivepage(1);
  putpixel(10, 10, RED);
  setactivepage(0);
  setviewport(100, 50, 300, 250, 1);
  setbkcolor(GREEN);
  cleardevice();
  // The position moves to window (0, 0), read relative to the viewport origin (100, 50).
  EXPECT_EQ(getx(), -100);
  EXPECT_EQ(gety(), -50);
  // (250, 250) in the viewport is window (350, 300), outside the clip, so it stays green.
  putpixel(250, 250, RED);  // still clipped to the viewport afterwards
  setviewport(0, 0, 400, 400, 0);
  // The whole active page is cleared, not just the viewport.
  EXPECT_EQ(getpixel(10, 10), GREEN);
  EXPECT_EQ(getpixel(399, 399), GREEN);
  EXPECT_EQ(getpixel(350, 300), GREEN);
  setactivepage(1);
  EXPECT_EQ(getpixel(10, 10), RED) << "other pages stay";
}

TEST_F(Figures, CleardeviceWithTheOriginLeftOfTheWindowClearsEverything) {
  putpixel(399, 399, RED);
  // The viewport origin at (−50, −50) lies outside the window.
  setviewport(-50, -50, 300, 300, 0);
  cleardevice();
  setviewport(0, 0, 400, 400, 0);
  EXPECT_EQ(getpixel(399, 399), BLACK);
}

TEST_F(Figures, ClearviewportFillsTheViewportOnly) {
  setbkcolor(BLUE);
  // The clip spans x 100..299 and y 50..249, and only that area is filled.
  setviewport(100, 50, 300, 250, 1);
  clearviewport();
  setviewport(0, 0, 400, 400, 0);
  EXPECT_EQ(getpixel(100, 50), BLUE);
  EXPECT_EQ(getpixel(299, 249), BLUE);
  EXPECT_EQ(getpixel(300, 250), BLACK);
  EXPECT_EQ(getpixel(99, 50), BLACK);
}

TEST_F(Figures, RectangleAndPolylines) {
  rectangle(50, 50, 10, 10);  // corners in any order draw the same outline
  EXPECT_EQ(getpixel(10, 30), WHITE);
  EXPECT_EQ(getpixel(50, 30), WHITE);
  EXPECT_EQ(getpixel(30, 30), BLACK);
  const int zigzag[] = {100, 100, 150, 100, 150, 150};
  // Three points draw two segments, right and then down.
  drawpoly(3, zigzag);
  EXPECT_EQ(getpixel(125, 100), WHITE);
  EXPECT_EQ(getpixel(150, 125), WHITE);
  EXPECT_EQ(getpixel(125, 125), BLACK) << "drawpoly does not close the figure";
}

}  // namespace
