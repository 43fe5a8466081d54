// Figures of thousands of points on small pages: long enough that a stroke's
// spans are merged in a bitmap of the page rather than listed, and polygons
// whose rows cross many edges.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "gdi/raster.h"
#include "gdi/span_set.h"
#include "gdi_picture.h"

namespace {

std::vector<POINT> random_points(std::mt19937& rng, size_t n, int w, int h, int beyond) {
  std::uniform_int_distribution<int> xs(-beyond, w + beyond), ys(-beyond, h + beyond);
  std::vector<POINT> pts(n);
  for (POINT& p : pts) p = POINT{xs(rng), ys(rng)};
  return pts;
}

bool same_pixels(const Page& a, const Page& b) {
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.at(x, y) != b.at(x, y)) return false;
  return true;
}

// Spans handed over in any order come back sorted, merged and cut to the box,
// whether they were few enough to be listed or so many that they were or-ed
// into a bitmap.
TEST(GdiLongPath, SpanSetGivesTheNormalisedSpansWhateverTheirNumber) {
  const RECT box{3, 2, 303, 202};  // 300 columns: rows of five words
  std::mt19937 rng(4242);
  std::uniform_int_distribution<int> ys(-3, 206), xs(-10, 310), len(0, 40);
  for (size_t count : {0, 1, 50, 1023, 1025, 3000, 100000}) {
    gdi::SpanSet set(box);
    std::vector<gdi::Span> expected;
    for (size_t i = 0; i < count; ++i) {
      const int y = ys(rng), x0 = xs(rng), x1 = x0 + len(rng);
      set.add(y, x0, x1);
      if (y >= box.top && y < box.bottom)
        expected.push_back(gdi::Span{y, std::max<int>(x0, box.left), std::min<int>(x1, box.right)});
    }
    gdi::normalize_spans(expected);
    const std::vector<gdi::Span> got = set.take();
    ASSERT_EQ(got.size(), expected.size()) << count << " spans";
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_TRUE(got[i].y == expected[i].y && got[i].x0 == expected[i].x0 && got[i].x1 == expected[i].x1)
          << count << " spans, span " << i << ": row " << got[i].y << " [" << got[i].x0 << ", " << got[i].x1
          << ") against row " << expected[i].y << " [" << expected[i].x0 << ", " << expected[i].x1 << ")";
  }
}

// A polyline of 3,000 points paints each pixel once (XOR paints what a copy
// paints), and a one-pixel solid one paints what its segments drawn one by
// one with LineTo paint.
TEST(GdiLongPath, LongPolylinesPaintEachPixelOnce) {
  struct Case {
    const char* name;
    int width;
    DWORD style;
    std::vector<DWORD> dashes;
  };
  const Case cases[] = {
      {"one pixel", 1, PS_ENDCAP_FLAT, {}},
      {"one pixel dashed", 1, PS_ENDCAP_FLAT, {3, 2}},
      {"wide, round", 5, PS_ENDCAP_ROUND | PS_JOIN_ROUND, {}},
      {"wide, mitred, dashed", 4, PS_ENDCAP_SQUARE | PS_JOIN_MITER, {7, 3}},
  };
  const int w = 64, h = 48;
  std::mt19937 rng(99);
  for (const Case& c : cases) {
    const std::vector<POINT> pts = random_points(rng, 3000, w, h, 20);
    Page copy(w, h), xored(w, h);
    for (Page* p : {&copy, &xored}) p->use_pen(geometric_pen(c.width, c.style, RGB(0, 0, 0), c.dashes));
    SetROP2(xored.dc(), R2_XORPEN);  // black pen: XOR leaves the page
    xored.use_pen(geometric_pen(c.width, c.style, RGB(255, 255, 255), c.dashes));
    ASSERT_TRUE(Polyline(copy.dc(), pts.data(), static_cast<int>(pts.size())));
    ASSERT_TRUE(Polyline(xored.dc(), pts.data(), static_cast<int>(pts.size())));
    size_t painted = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) painted += copy.at(x, y) != kPaper;
    ASSERT_GT(painted, size_t{w * h / 4}) << c.name;  // the path does cover the page
    EXPECT_TRUE(same_pixels(copy, xored)) << c.name;
    if (c.width == 1 && c.dashes.empty()) {
      Page segments(w, h);
      segments.use_pen(geometric_pen(1, c.style, RGB(0, 0, 0)));
      MoveToEx(segments.dc(), pts[0].x, pts[0].y, nullptr);
      for (size_t i = 1; i < pts.size(); ++i) LineTo(segments.dc(), pts[i].x, pts[i].y);
      EXPECT_TRUE(same_pixels(copy, segments)) << c.name;
    }
  }
}

// Polygon's interior, pixel for pixel, against the plain scan that tests every
// edge on every row (the definition: a pixel is in when its point is, by the
// fill mode; left edges in, right edges out).
std::vector<std::string> reference_fill(const std::vector<POINT>& p, bool winding, int w, int h) {
  std::vector<std::string> rows(h, std::string(w, '.'));
  for (int y = 0; y < h; ++y) {
    std::vector<std::pair<double, int>> xs;
    for (size_t i = 0; i < p.size(); ++i) {
      const POINT &a = p[i], &b = p[(i + 1) % p.size()];
      if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y))
        xs.push_back({a.x + (y - a.y) * double(b.x - a.x) / (b.y - a.y), a.y < b.y ? 1 : -1});
    }
    std::sort(xs.begin(), xs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    int count = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      count = winding ? count + xs[i].second : count + 1;
      if (winding ? count == 0 : count % 2 == 0) continue;
      for (int x = std::max(0, int(std::ceil(xs[i].first - 1e-7))); x < std::min(w, int(std::ceil(xs[i + 1].first - 1e-7))); ++x)
        rows[y][x] = 'o';
    }
  }
  return rows;
}

TEST(GdiLongPath, PolygonFillMatchesTheEdgeByEdgeScan) {
  const int w = 48, h = 36;
  std::mt19937 rng(2718);
  std::uniform_int_distribution<int> count(3, 400);
  for (int round = 0; round < 150; ++round) {
    const bool winding = round % 2;
    const std::vector<POINT> poly = random_points(rng, static_cast<size_t>(count(rng)), w, h, 10);
    Page page(w, h);
    page.use_pen(static_cast<HPEN>(GetStockObject(NULL_PEN)));
    page.use_brush(CreateSolidBrush(kFill));
    SetPolyFillMode(page.dc(), winding ? WINDING : ALTERNATE);
    ASSERT_TRUE(Polygon(page.dc(), poly.data(), static_cast<int>(poly.size())));
    ASSERT_TRUE(PageIs(page, reference_fill(poly, winding, w, h))) << "round " << round << ", " << poly.size() << " points";
  }
}

}  // namespace
