// Filled and outlined figures: Rectangle, Ellipse, Arc, Pie, Polygon.
#include <gtest/gtest.h>
#include <windows.h>

#include <random>

#include "gdi_picture.h"

namespace {

// A page with a one-pixel ink pen and a fill brush selected.
struct FigurePage : Page {
  // Every figure test starts from this page, so outlines come out in kInk and interiors in kFill
  // and the two can be told apart in the pictures. Tests that need something else replace the pen
  // or brush through use_pen and use_brush.
  FigurePage(int w, int h) : Page(w, h) {
    use_pen(CreatePen(PS_SOLID, 1, kInk));
    use_brush(CreateSolidBrush(kFill));
  }
};

// The box (0,0)-(6,5) puts the outline on columns 0 to 5 and rows 0 to 4. The right and bottom
// coordinates themselves stay unpainted, which leaves a 4x3 interior and two blank columns and one
// blank row on the 8x6 page.
TEST(GdiShape, RectangleOutlineOnTheEdgesInteriorInside) {
  FigurePage page(8, 6);
  EXPECT_TRUE(Rectangle(page.dc(), 0, 0, 6, 5));
  EXPECT_TRUE(PageIs(page, {"######..", "#oooo#..", "#oooo#..", "#oooo#..", "######..", "........"}));
}

TEST(GdiShape, RectangleWithoutPenIsOnePixelSmaller) {
  FigurePage page(8, 6);
  page.use_pen(static_cast<HPEN>(GetStockObject(NULL_PEN)));
  // The corners are normalised before drawing, so (6,5,0,0) gives the same result as (0,0,6,5).
  Rectangle(page.dc(), 6, 5, 0, 0);  // corners in any order
  EXPECT_TRUE(PageIs(page, {"ooooo...", "ooooo...", "ooooo...", "ooooo...", "........", "........"}));
}

// A 3-pixel pen reaches one pixel to each side of the path: columns 0-2 around x=1 and 6-8 around
// x=7, rows 0-2 around y=1 and 5-7 around y=6. The fill keeps to columns 3-5 and rows 3-4.
TEST(GdiShape, RectangleWithWidePenIsCentredOnThePath) {
  FigurePage page(9, 8);
  page.use_pen(geometric_pen(3, PS_ENDCAP_SQUARE | PS_JOIN_MITER));
  Rectangle(page.dc(), 1, 1, 8, 7);  // path from (1,1) to (7,6)
  // Pen columns 0-2 and 6-8, rows 0-2 and 5-7; the interior inside the path.
  EXPECT_TRUE(PageIs(
      page, {"#########", "#########", "#########", "###ooo###", "###ooo###", "#########", "#########", "#########"}));
}

// For the box 0..10 the ellipse touches columns 0 to 9 and rows 0 to 9, so column 10 and row 10
// stay blank, as does column 11 beyond the box.
TEST(GdiShape, EllipseFitsItsBoxLessRightColumnAndBottomRow) {
  FigurePage page(12, 11);
  EXPECT_TRUE(Ellipse(page.dc(), 0, 0, 10, 10));
  EXPECT_TRUE(
      PageIs(page, {"...####.....", ".##oooo##...", ".#oooooo#...", "#oooooooo#..", "#oooooooo#..", "#oooooooo#..",
                    "#oooooooo#..", ".#oooooo#...", ".##oooo##...", "...####.....", "............"}));
}

// The ring is checked against its distance from the centre rather than against a picture.
// NULL_BRUSH leaves the inside unpainted, so pixels inside the ring must be paper.
TEST(GdiShape, EllipseOutlineWithWidePen) {
  FigurePage page(13, 13);
  page.use_pen(geometric_pen(3, PS_ENDCAP_SQUARE | PS_JOIN_BEVEL));
  page.use_brush(static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
  Ellipse(page.dc(), 1, 1, 12, 12);  // centre (6,6), radius 5: ring from 3.5 to 6.5
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 13; ++x) {
      // r is the distance of the pixel's integer position from the centre (6,6).
      double r = std::hypot(x - 6.0, y - 6.0);
      // Pixels within 0.2 of either edge radius may round either way, so they are skipped. Every
      // other pixel must be ink strictly between 3.5 and 6.5 and paper everywhere else.
      if (r < 3.3 || r > 6.7) continue;  // stay clear of the edges' rounding
      EXPECT_EQ(page.at(x, y), (r > 3.5 && r < 6.5) ? kInk : kPaper) << x << "," << y;
    }
}

// The box of a circle of radius 5 about (5,5): radials from (5,5).
TEST(GdiShape, ArcRunsCounterClockwiseFromStartToEndRadial) {
  // The radial points need not lie on the ellipse; only their direction from the centre counts.
  // For example, (5,-9) points straight up from (5,5), and (20,5) and (30,5) point straight right.
  // The third case uses the same direction for both, which draws the whole ellipse.
  struct Case {
    POINT start, end;
    std::vector<std::string> picture;
  } cases[] = {
      // three o'clock to twelve: the top right quarter
      {{10, 5},
       {5, -9},
       {".....##....", ".......##..", "........#..", ".........#.", ".........#.", ".........#.", "...........",
        "...........", "...........", "...........", "..........."}},
      // twelve to three: the other three quarters
      {{5, -9},
       {20, 5},
       {"...###.....", ".##........", ".#.........", "#..........", "#..........", "#........#.", "#........#.",
        ".#......#..", ".##....##..", "...####....", "..........."}},
      // the same radial: the whole ellipse
      {{10, 5},
       {30, 5},
       {"...####....", ".##....##..", ".#......#..", "#........#.", "#........#.", "#........#.", "#........#.",
        ".#......#..", ".##....##..", "...####....", "..........."}},
  };
  // Each case gets a fresh page, and a failure reports the case's start point.
  for (const Case& c : cases) {
    FigurePage page(11, 11);
    EXPECT_TRUE(Arc(page.dc(), 0, 0, 10, 10, c.start.x, c.start.y, c.end.x, c.end.y));
    EXPECT_TRUE(PageIs(page, c.picture)) << c.start.x << "," << c.start.y;
  }
}

// This pie uses the same radials as the first arc case, the top-right quarter. Its two radii are
// drawn from the centre: row 5 from column 5 rightwards, and column 5 upwards. The fill lies
// between them and the arc.
TEST(GdiShape, PieIsTheWedgeWithOutlineAndInterior) {
  FigurePage page(11, 11);
  EXPECT_TRUE(Pie(page.dc(), 0, 0, 10, 10, 10, 5, 5, -9));
  EXPECT_TRUE(PageIs(page, {".....##....", ".....#o##..", ".....#oo#..", ".....#ooo#.", ".....#ooo#.", ".....#####.",
                            "...........", "...........", "...........", "...........", "..........."}));
}

// When the radials coincide the interior fills the whole ellipse, but the radius to three o'clock
// is still stroked. That radius shows as ink on row 5 from column 5 to column 9.
TEST(GdiShape, PieWithCoincidingRadialsIsTheWholeEllipse) {
  FigurePage page(11, 11);
  EXPECT_TRUE(Pie(page.dc(), 0, 0, 10, 10, 10, 5, 20, 5));
  EXPECT_TRUE(PageIs(page, {"...####....", ".##oooo##..", ".#oooooo#..", "#oooooooo#.", "#oooooooo#.", "#oooo#####.",
                            "#oooooooo#.", ".#oooooo#..", ".##oooo##..", "...####....", "..........."}));
}

// The box (2,2)-(14,14) has its centre at (8,8). The arc runs counterclockwise from three o'clock
// (14,8) to twelve (8,0), and the flat caps stop the 3-pixel stroke at its ends without extending
// it.
TEST(GdiShape, WideArcEndsWithItsCaps) {
  FigurePage page(16, 16);
  page.use_pen(geometric_pen(3, PS_ENDCAP_FLAT | PS_JOIN_BEVEL));
  EXPECT_TRUE(Arc(page.dc(), 2, 2, 14, 14, 14, 8, 8, 0));
  EXPECT_TRUE(PageIs(page, {"................", ".........##.....", ".........###....", "........#####...",
                            "..........####..", "...........####.", "............###.", "............###.",
                            "............#...", "................", "................", "................",
                            "................", "................", "................", "................"}));
}

// Square caps add half the pen width to each end of a dash, so with width 1 the pattern {1,3}
// becomes 2 on and 2 off. That gives the pairs of ink pixels, and the first pair lies at three
// o'clock, column 9, rows 4-5.
TEST(GdiShape, DashedCircleStartsAtThreeOClock) {
  FigurePage page(11, 11);
  page.use_pen(geometric_pen(1, PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, kInk, {1, 3}));
  page.use_brush(static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
  EXPECT_TRUE(Ellipse(page.dc(), 0, 0, 10, 10));
  EXPECT_TRUE(PageIs(page, {"...##......", ".......##..", ".#.........", "#..........", ".........#.", ".........#.",
                            "#..........", ".#.........", ".......##..", "...##......", "..........."}));
}

// The five points are joined in an order that crosses itself, so the centre pentagon lies inside
// two windings. In the initial fill mode the centre stays paper while the tip near (5,2) is
// filled; WINDING then fills the centre too.
TEST(GdiShape, PolygonAlternateLeavesTheStarsCentreEmpty) {
  FigurePage page(11, 11);
  page.use_pen(static_cast<HPEN>(GetStockObject(NULL_PEN)));
  POINT star[] = {{5, 0}, {8, 10}, {0, 3}, {10, 3}, {2, 10}};
  EXPECT_TRUE(Polygon(page.dc(), star, 5));
  EXPECT_EQ(page.at(5, 5), kPaper);
  EXPECT_EQ(page.at(5, 2), kFill);
  SetPolyFillMode(page.dc(), WINDING);
  // The second polygon is drawn over the first on the same page, and only the centre was unfilled
  // before, so checking the centre is enough.
  Polygon(page.dc(), star, 5);
  EXPECT_EQ(page.at(5, 5), kFill);
}

// With no pen, the triangle (0,0),(4,0),(0,4) fills 4 pixels on row 0 rather than 5, and stops
// above row 4. Its right and bottom edges are left out.
TEST(GdiShape, PolygonInteriorLeavesOutRightAndBottomEdges) {
  FigurePage page(6, 6);
  page.use_pen(static_cast<HPEN>(GetStockObject(NULL_PEN)));
  POINT tri[] = {{0, 0}, {4, 0}, {0, 4}};
  Polygon(page.dc(), tri, 3);
  EXPECT_TRUE(PageIs(page, {"oooo..", "ooo...", "oo....", "o.....", "......", "......"}));
  // The page is cleared first so that outline pixels added by the pen show against paper.
  page.clear(kPaper);
  page.use_pen(CreatePen(PS_SOLID, 1, kInk));
  Polygon(page.dc(), tri, 3);  // the outline runs through the points themselves
  // The outline passes through the vertices themselves, including (4,0) and (0,4), which the fill
  // alone leaves out.
  EXPECT_TRUE(PageIs(page, {"#####.", "#oo#..", "#o#...", "##....", "#.....", "......"}));
}

// Random polygons: the polygon and its complement (the page with the polygon
// as a hole) together cover every pixel exactly once.
TEST(GdiShape, PolygonAndComplementCoverEachPixelOnce) {
  const int w = 40, h = 30;
  // A fixed seed makes each round repeat exactly, so a failing round number can be reproduced.
  std::mt19937 rng(12345);
  // Vertices reach up to 5 pixels past every side, so many polygons are clipped. Each polygon has
  // between 3 and 9 vertices.
  std::uniform_int_distribution<int> xs(-5, w + 5), ys(-5, h + 5), count(3, 9);
  for (int round = 0; round < 200; ++round) {
    Page page(w, h, RGB(0, 0, 0));
    page.use_pen(static_cast<HPEN>(GetStockObject(NULL_PEN)));
    page.use_brush(CreateSolidBrush(RGB(255, 255, 255)));
    // XOR with a white brush toggles every pixel each fill touches. A pixel that both fills miss,
    // or that both fills hit, therefore differs from one hit exactly once.
    SetROP2(page.dc(), R2_XORPEN);
    std::vector<POINT> poly(count(rng));
    for (POINT& p : poly) p = POINT{xs(rng), ys(rng)};
    Polygon(page.dc(), poly.data(), static_cast<int>(poly.size()));
    // The complement traces the page border back to (0,0), then the polygon's vertices, then the
    // polygon's first vertex again.
    std::vector<POINT> complement = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
    complement.insert(complement.end(), poly.begin(), poly.end());
    // The implicit closing edge runs from the first vertex back to (0,0), so the seam between
    // border and hole is traced in both directions and adds no edge of its own. The edge rule from
    // the triangle test then gives each boundary pixel to exactly one of the two fills.
    complement.push_back(poly.front());
    Polygon(page.dc(), complement.data(), static_cast<int>(complement.size()));
    std::vector<std::string> all(h, std::string(w, '.'));
    ASSERT_TRUE(PageIs(page, all)) << "round " << round;
  }
}

// Random figures with wide dashed pens and patterned brushes: XOR twice
// restores the page, so no figure paints a pixel twice.
TEST(GdiShape, XorTwiceRestoresForEveryFigure) {
  const int w = 40, h = 30;
  // The fixed seed makes rounds repeatable. width picks the pen width, 1 to 6, and pick picks one
  // of six figures.
  std::mt19937 rng(777);
  std::uniform_int_distribution<int> xs(-5, w + 5), ys(-5, h + 5), width(1, 6), pick(0, 5);
  for (int round = 0; round < 120; ++round) {
    Page page(w, h);
    DWORD style = PS_ENDCAP_SQUARE | PS_JOIN_BEVEL;
    // The rounds cycle through three cap and join combinations.
    if (round % 3 == 1) style = PS_ENDCAP_ROUND | PS_JOIN_ROUND;
    if (round % 3 == 2) style = PS_ENDCAP_FLAT | PS_JOIN_MITER;
    // Odd rounds use the dash pattern {3,4}; even rounds use a solid pen.
    page.use_pen(geometric_pen(width(rng), style, kInk, round % 2 ? std::vector<DWORD>{3, 4} : std::vector<DWORD>{}));
    page.use_brush(CreateHatchBrush(HS_DIAGCROSS, kFill));
    SetROP2(page.dc(), R2_XORPEN);
    POINT p[4];
    for (POINT& q : p) q = POINT{xs(rng), ys(rng)};
    int figure = pick(rng);
    // Each figure is drawn twice with the same arguments. Under XOR the second drawing undoes the
    // first only if both drawings touch the same pixels the same way.
    for (int twice = 0; twice < 2; ++twice) switch (figure) {
        case 0:
          Rectangle(page.dc(), p[0].x, p[0].y, p[1].x, p[1].y);
          break;
        case 1:
          Ellipse(page.dc(), p[0].x, p[0].y, p[1].x, p[1].y);
          break;
        case 2:
          Arc(page.dc(), p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
          break;
        case 3:
          Pie(page.dc(), p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
          break;
        case 4:
          Polygon(page.dc(), p, 4);
          break;
        // pick values up to 5 reach this default, which draws the four points as an open polyline.
        default:
          Polyline(page.dc(), p, 4);
          break;
      }
    std::vector<std::string> blank(h, std::string(w, '.'));
    ASSERT_TRUE(PageIs(page, blank)) << "round " << round << " figure " << figure;
  }
}

// R2_NOT inverts the destination and ignores the pen and brush colours. The outline and the
// interior of the box 0..4 therefore both become inverted paper, a 4x4 block.
TEST(GdiShape, FiguresCombineWithThePageByRop2) {
  FigurePage page(6, 5);
  SetROP2(page.dc(), R2_NOT);
  Rectangle(page.dc(), 0, 0, 4, 4);
  std::map<COLORREF, char> legend = default_legend();
  // ~ also sets the top byte of the COLORREF; masking with 0xFFFFFF keeps only the 24 colour bits.
  legend[~kPaper & 0xFFFFFF] = 'n';
  EXPECT_TRUE(PageIs(page, {"nnnn..", "nnnn..", "nnnn..", "nnnn..", "......"}, legend));
}

}  // namespace

namespace {

// Figures reaching far past the page cost what their visible part costs (a
// hang here would time the test out) and still draw that part.
TEST(GdiShape, HugeFiguresDrawTheirVisiblePart) {
  FigurePage page(8, 4);
  page.use_pen(geometric_pen(3, PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, kInk, {1, 7}));  // 4 on, 4 off
  // The line spans about four billion units along row 1, yet only its 8 visible pixels should cost
  // any work.
  POINT far_line[] = {{-2000000000, 1}, {2000000000, 1}};
  EXPECT_TRUE(Polyline(page.dc(), far_line, 2));
  // A 4 on, 4 off pattern across 8 visible pixels inks exactly 4 of them, whatever the dash phase.
  int ink = 0;
  for (int x = 0; x < 8; ++x) ink += page.at(x, 1) == kInk;
  EXPECT_EQ(ink, 4);
  page.use_pen(geometric_pen(1, PS_ENDCAP_SQUARE, kInk, {1, 3}));
  // The start and end radials here are both (0,0), the same point, which the arc test shows draws
  // the whole ellipse.
  EXPECT_TRUE(Arc(page.dc(), -1000000000, -1000000000, 1000000000, 3, 0, 0, 0, 0));
  EXPECT_TRUE(Pie(page.dc(), -1000000000, -1000000000, 1000000000, 1000000000, 1, 0, 0, -1));
  EXPECT_TRUE(Ellipse(page.dc(), -1000000000, -1000000000, 1000000000, 1000000000));
  // The page lies far inside the huge ellipse, so its kFill brush covers (4,2).
  EXPECT_EQ(page.at(4, 2), kFill);  // deep inside the ellipse
  Page small(4, 4);
  // The destination rectangle lies mostly outside the 4x4 page; only the success of the call is
  // checked.
  EXPECT_TRUE(StretchBlt(small.dc(), -2000000000, -2000000000, 2100000000, 2100000000, page.dc(), 0, 0, 8, 4,
                         SRCCOPY));
}

}  // namespace
