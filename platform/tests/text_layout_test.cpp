// Runs laid out for TextOutA: where the alignment flags put the cell, how the
// pen steps along the escapement, where TA_UPDATECP leaves the position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "text/font_engine.h"
#include "text_test_support.h"

namespace {

// Bounds of a quad in floating point, kept apart from the pixel box in the output tests so exact
// double comparisons stay possible.
struct Box {
  double left, top, right, bottom;
};

// Takes the smallest and largest of the four corner coordinates, so a turned quad still yields the
// upright rectangle that encloses it.
Box box_of(const text::Quad& q) {
  return {*std::min_element(q.x, q.x + 4), *std::min_element(q.y, q.y + 4), *std::max_element(q.x, q.x + 4),
          *std::max_element(q.y, q.y + 4)};
}

class Layout : public ::testing::Test {
 protected:
  // Each test gets a freshly realised 32-high, 19-wide bold font, and the fixed width makes
  // advances easy to predict.
  void SetUp() override {
    font = text::Font::realise(make_logfont("Courier New Bold", 32, 19, FW_BOLD));
    ASSERT_TRUE(font);
  }
  std::shared_ptr<const text::Font> font;
};

struct AlignCase {
  UINT align;
  double left, top;  // expected cell corner for "ORVA" (76 wide) at (300, 80)
  LONG next_x;       // where TA_UPDATECP would leave the position
};

class Alignment : public Layout, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(Alignment, CellSitsWhereTheFlagsSay) {
  const AlignCase& c = GetParam();
  const text::Metrics& m = font->metrics();
  // Decodes the top field: -1 puts the baseline at y = 80, giving a top of 80 - ascent, and -2
  // puts the bottom there, giving 80 - height.
  double top = c.top == -1 ? 80 - m.ascent : c.top == -2 ? 80 - m.height : c.top;
  text::TextRun run = text::layout_run(*font, "ORVA", 4, 300, 80, c.align);
  // Every expected corner assumes 4 × 19 = 76, so the case stops here if the run is measured
  // otherwise.
  ASSERT_EQ(run.advance, 76);
  Box b = box_of(run.cell);
  EXPECT_DOUBLE_EQ(b.left, c.left);
  EXPECT_DOUBLE_EQ(b.right, c.left + 76);
  EXPECT_DOUBLE_EQ(b.top, top);
  EXPECT_DOUBLE_EQ(b.bottom, top + 32);
  // The cases expect left alignment to end at 300 + 76 = 376, centre to stay at 300 and right to
  // end at 300 - 76 = 224.
  EXPECT_EQ(run.next.x, c.next_x);
  EXPECT_EQ(run.next.y, 80);
}

// top -1: the baseline at y; -2: the bottom at y
INSTANTIATE_TEST_SUITE_P(Flags, Alignment,
                         ::testing::Values(AlignCase{TA_LEFT | TA_TOP, 300, 80, 376},
                                           AlignCase{TA_CENTER | TA_TOP, 262, 80, 300},
                                           AlignCase{TA_RIGHT | TA_TOP, 224, 80, 224},
                                           AlignCase{TA_LEFT | TA_BASELINE, 300, -1, 376},
                                           AlignCase{TA_CENTER | TA_BASELINE, 262, -1, 300},
                                           AlignCase{TA_RIGHT | TA_BOTTOM, 224, -2, 224},
                                           AlignCase{TA_LEFT | TA_BOTTOM | TA_UPDATECP, 300, -2, 376}));

TEST_F(Layout, GlyphsStepByTheirAdvancesFromTheBaseline) {
  text::TextRun run = text::layout_run(*font, "AB", 2, 10, 20, TA_LEFT | TA_TOP);
  ASSERT_EQ(run.glyphs.size(), 2u);
  const text::Glyph& a = font->glyph('A');
  const text::Glyph& b = font->glyph('B');
  // With TA_TOP the cell's top is y = 20, so the baseline sits one ascent lower.
  int baseline = 20 + font->metrics().ascent;
  EXPECT_EQ(run.glyphs[0].x, 10 + a.left);
  EXPECT_EQ(run.glyphs[0].y, baseline + a.top);
  // The second pen position is 10 plus the 19-pixel advance of 'A'.
  EXPECT_EQ(run.glyphs[1].x, 10 + 19 + b.left);
  EXPECT_EQ(run.glyphs[1].y, baseline + b.top);
}

TEST_F(Layout, SpacesAdvanceWithoutAnImage) {
  text::TextRun run = text::layout_run(*font, "A A", 3, 0, 0, TA_LEFT | TA_TOP);
  EXPECT_EQ(run.glyphs.size(), 2u);
  // The space adds its 19-pixel advance, giving 3 × 19 = 57, but it contributes no glyph, so only
  // two glyphs remain.
  EXPECT_EQ(run.advance, 57);
}

TEST(TurnedLayout, TextAtNinetyDegreesRunsUpwards) {
  auto font = text::Font::realise(make_logfont("Times New Roman", 23, 16, FW_NORMAL, VARIABLE_PITCH | FF_ROMAN, 900));
  ASSERT_TRUE(font);
  const char* s = "Upward";
  text::TextRun run = text::layout_run(*font, s, 6, 100, 300, TA_LEFT | TA_BASELINE);
  int total = font->extent(s, 6).cx;
  ASSERT_EQ(run.glyphs.size(), 6u);
  // An escapement of 900 means 90 degrees, so each glyph has a smaller y than the one before it.
  for (size_t i = 1; i < run.glyphs.size(); ++i) EXPECT_LT(run.glyphs[i].y, run.glyphs[i - 1].y) << i;
  Box b = box_of(run.cell);
  // the baseline is the vertical line x = 100; the ascent lies to its left
  EXPECT_NEAR(b.left, 100 - font->metrics().ascent, 1e-9);
  // The descent lies to the right of the baseline, and the run reaches from the origin upwards.
  EXPECT_NEAR(b.right, 100 + font->metrics().descent, 1e-9);
  EXPECT_NEAR(b.bottom, 300, 1e-9);
  EXPECT_NEAR(b.top, 300 - total, 1e-9);
  EXPECT_EQ(run.next.x, 100);
  // The next position moves up by the full extent, while x stays on the baseline.
  EXPECT_EQ(run.next.y, 300 - total);
}

TEST(TurnedLayout, CentredTurnedTextIsCentredOnTheVerticalThroughThePoint) {
  auto font = text::Font::realise(make_logfont("Arial", 20, 0, FW_NORMAL, 0, 900));
  ASSERT_TRUE(font);
  text::TextRun run = text::layout_run(*font, "centre", 6, 50, 200, TA_CENTER | TA_TOP);
  Box b = box_of(run.cell);
  int total = run.advance;
  // Halving the length with integer division splits the run about y = 200, so a total of 61 gives
  // a bottom at 230.
  EXPECT_NEAR(b.bottom, 200 + total / 2, 1e-9);
  EXPECT_NEAR(b.left, 50, 1e-9);  // top of the turned cell is its left side
}

TEST(Rules, UnderlineBelowAndStrikeOutAboveTheBaseline) {
  LOGFONTA lf = make_logfont("Arial", 40);
  lf.lfUnderline = TRUE;
  lf.lfStrikeOut = TRUE;
  auto font = text::Font::realise(lf);
  ASSERT_TRUE(font);
  text::TextRun run = text::layout_run(*font, "ab", 2, 0, 0, TA_LEFT | TA_BASELINE);
  // Rule order is fixed: the underline comes first and the strike-out second.
  ASSERT_EQ(run.rules.size(), 2u);
  Box under = box_of(run.rules[0]), strike = box_of(run.rules[1]);
  // The baseline is y = 0, so a positive top puts the underline below it, and the strike-out must
  // lie between the baseline and the top of the ascent.
  EXPECT_GT(under.top, 0);
  EXPECT_LT(strike.bottom, 0);
  EXPECT_GT(strike.top, -font->metrics().ascent);
  EXPECT_DOUBLE_EQ(under.right - under.left, run.advance);
  // An alignment of 0 is TA_LEFT | TA_TOP, and without the two flags no rules are produced.
  EXPECT_TRUE(text::layout_run(*text::Font::realise(make_logfont("Arial", 40)), "ab", 2, 0, 0, 0).rules.empty());
}

TEST(QuadSpans, PixelCentresInsideTheQuad) {
  text::Quad upright{{2, 5, 5, 2}, {1, 1, 3, 3}};
  auto spans = text::quad_spans(upright);
  // Pixel (x, y) counts when its centre (x + 0.5, y + 0.5) lies inside and x1 is exclusive, so
  // rows 1 and 2 each cover x = 2, 3 and 4.
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].y, 1);
  EXPECT_EQ(spans[0].x0, 2);
  EXPECT_EQ(spans[0].x1, 5);
  EXPECT_EQ(spans[1].y, 2);

  // a diamond around (10, 10): rows narrow towards the tips, symmetric about x = 10
  text::Quad diamond{{10, 14.2, 10, 5.8}, {5.8, 10, 14.2, 10}};
  auto d = text::quad_spans(diamond);
  // Centres from 6.5 to 13.5 fall inside, which gives rows 6 to 13.
  ASSERT_EQ(d.size(), 8u);
  for (const auto& s : d) EXPECT_EQ(s.x0 + s.x1, 20) << s.y;
  // Row 9 has its centre 0.5 from the middle, so the half-width is 4.2 - 0.5 = 3.7; the centres
  // 6.5 to 13.5 give x0 = 6 and x1 = 14.
  EXPECT_EQ(d[3].x1 - d[3].x0, 8);
  // A quad collapsed to a single point covers no pixel centre.
  EXPECT_TRUE(text::quad_spans(text::Quad{{0, 0, 0, 0}, {0, 0, 0, 0}}).empty());
}

}  // namespace
