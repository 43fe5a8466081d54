// The font mapper and realised fonts: which installed face a request lands
// on, and the pixel sizes it is realised at.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "text/font_engine.h"
#include "text_test_support.h"

namespace {

// One font request and what resolve_face must report for it. family is compared exactly. bold and
// fixed are the expected style and pitch.
struct FaceCase {
  const char* face;
  int weight;
  bool italic;
  int pitch_and_family;
  const char* family;  // expected installed family; nullptr: a fallback, checked by kind
  bool bold;
  bool fixed;
};

class FaceByName : public ::testing::TestWithParam<FaceCase> {};

// Bold counts as met by a face weight at or above FW_BOLD or by emboldening, and italic by a true
// italic or a slant, so either way of providing the style passes.
TEST_P(FaceByName, LandsOnTheNamedFaceOrItsMetricTwin) {
  const FaceCase& c = GetParam();
  LOGFONTA lf = make_logfont(c.face, 20, 0, c.weight, c.pitch_and_family);
  lf.lfItalic = c.italic;
  text::FaceChoice f = text::resolve_face(lf);
  EXPECT_EQ(f.family, c.family);
  EXPECT_TRUE(f.by_name);
  EXPECT_EQ(f.weight >= FW_BOLD || f.embolden, c.bold) << f.weight;
  EXPECT_EQ(f.fixed_pitch, c.fixed);
  EXPECT_EQ(f.italic || f.slant, c.italic);
}

// The lower-case "arial" case checks that name matching ignores case. DejaVu Sans, requested with
// FIXED_PITCH, still resolves by name to a proportional face, so a name match outranks the pitch
// bits.
INSTANTIATE_TEST_SUITE_P(
    Faces, FaceByName,
    ::testing::Values(
        FaceCase{"Times New Roman", FW_NORMAL, false, VARIABLE_PITCH | FF_ROMAN, "Liberation Serif", false, false},
        FaceCase{"Arial", FW_NORMAL, false, VARIABLE_PITCH | FF_SWISS, "Liberation Sans", false, false},
        FaceCase{"arial", FW_BOLD, true, DEFAULT_PITCH, "Liberation Sans", true, false},
        FaceCase{"Courier New", FW_NORMAL, false, VARIABLE_PITCH, "Liberation Mono", false, true},
        // the style word in the name gives the bold face even at normal weight
        FaceCase{"Courier New Bold", FW_BOLD, false, VARIABLE_PITCH, "Liberation Mono", true, true},
        FaceCase{"Courier New Bold", FW_NORMAL, false, VARIABLE_PITCH, "Liberation Mono", true, true},
        FaceCase{"DejaVu Sans", FW_NORMAL, false, FIXED_PITCH, "DejaVu Sans", false, false}));

// Builds a 20-pixel request and returns whatever face it resolves to.
text::FaceChoice fallback(const char* face, int pitch_and_family, int weight = FW_NORMAL) {
  return text::resolve_face(make_logfont(face, 20, 0, weight, pitch_and_family));
}

// None of these names is matched (by_name false), yet each gets a non-empty family. Swiss, modern
// and no family all share the sans fallback. Roman gets a different face, and script a named
// script family.
TEST(FaceFallback, UnknownNamesFallBackByPitchThenFamily) {
  text::FaceChoice mono = fallback("Console", FIXED_PITCH, FW_BOLD);
  text::FaceChoice serif = fallback("No Such Face", VARIABLE_PITCH | FF_ROMAN);
  text::FaceChoice sans = fallback("MS Sans Serif", VARIABLE_PITCH);
  text::FaceChoice swiss = fallback("No Such Face", VARIABLE_PITCH | FF_SWISS);
  text::FaceChoice modern = fallback("Small Fonts", VARIABLE_PITCH | FF_MODERN);
  text::FaceChoice script = fallback("Script", VARIABLE_PITCH | FF_SCRIPT);
  text::FaceChoice unnamed = fallback("", DEFAULT_PITCH);

  for (const auto* f : {&mono, &serif, &sans, &swiss, &modern, &script, &unnamed}) {
    EXPECT_FALSE(f->by_name) << f->family;
    EXPECT_FALSE(f->family.empty());
  }
  EXPECT_TRUE(mono.fixed_pitch);
  EXPECT_TRUE(mono.weight >= FW_BOLD || mono.embolden);
  // fixed pitch wins over the family
  EXPECT_EQ(fallback("No Such Face", FIXED_PITCH | FF_ROMAN).family, mono.family);
  EXPECT_FALSE(serif.fixed_pitch);
  EXPECT_FALSE(sans.fixed_pitch);
  EXPECT_NE(serif.family, sans.family);
  EXPECT_EQ(swiss.family, sans.family);
  EXPECT_EQ(modern.family, sans.family);
  EXPECT_EQ(unnamed.family, sans.family);
  EXPECT_EQ(script.family, "Dancing Script");  // installed by scripts/install-deps.sh
}

// The script fallback has no italic face, so an italic request is met by slanting the upright one.
TEST(FaceFallback, ItalicOfAFaceWithoutOneIsSlanted) {
  LOGFONTA lf = make_logfont("Script", 20, 0, FW_NORMAL, VARIABLE_PITCH | FF_SCRIPT);
  lf.lfItalic = TRUE;
  text::FaceChoice f = text::resolve_face(lf);
  EXPECT_FALSE(f.italic);
  EXPECT_TRUE(f.slant);
}

// An empty result means no installed face answers the name. The empty name behaves the same way.
TEST(FaceFallback, MetricTwinsAreReportedForInstalledNames) {
  EXPECT_EQ(text::installed_family_for("Times New Roman"), "Liberation Serif");
  EXPECT_EQ(text::installed_family_for("Liberation Serif"), "Liberation Serif");
  EXPECT_EQ(text::installed_family_for("Console"), "");
  EXPECT_EQ(text::installed_family_for(""), "");
}

// One size request and the metrics it must realise at.
struct SizeCase {
  const char* face;
  int height;  // lfHeight
  int width;   // lfWidth
  int cell;    // expected cell height
  int ave;     // expected average width, -1: not fixed by the request
};

class RealisedSize : public ::testing::TestWithParam<SizeCase> {};

// A positive lfHeight asks for the cell height (23 gives 23). A negative one asks for the em
// height, so the cell minus internal leading must equal -height. Zero gives the default cell. ave
// -1 skips the width check.
TEST_P(RealisedSize, CellHeightAndAverageWidthFollowTheRequest) {
  const SizeCase& c = GetParam();
  auto font = text::Font::realise(make_logfont(c.face, c.height, c.width));
  ASSERT_TRUE(font);
  const text::Metrics& m = font->metrics();
  EXPECT_EQ(m.height, c.cell);
  EXPECT_EQ(m.ascent + m.descent, m.height);
  if (c.ave >= 0) {
    EXPECT_EQ(m.ave_char_width, c.ave);
  }
  if (c.height < 0) {
    EXPECT_EQ(m.height - m.internal_leading, -c.height);  // character (em) height
  }
}

// For Arial at -20, 20 em * 1.117 is about 22.3, which realises as a 22-pixel cell.
INSTANTIATE_TEST_SUITE_P(Sizes, RealisedSize,
                         ::testing::Values(SizeCase{"Courier New Bold", 32, 19, 32, 19},
                                           SizeCase{"MS Sans Serif", 24, 14, 24, 14},
                                           SizeCase{"Console", 16, 16, 16, 16},
                                           SizeCase{"Times New Roman", 23, 16, 23, 16},
                                           SizeCase{"Arial", 128, 88, 128, 88},
                                           SizeCase{"Small Fonts", 5, 3, 5, 3},
                                           SizeCase{"Arial", -20, 0, 22, -1},  // the cell of Arial's twin is 1.117 em
                                           SizeCase{"Arial", 0, 0, 16, -1}));  // default size

// Extreme heights and widths are clamped to 2048, and a negative width is taken by magnitude, so
// -12 gives 12. A 1x1 request still realises with a cell of 1 and a non-negative extent.
TEST(RealisedFont, OutlandishSizesAreKeptDrawable) {
  auto huge = text::Font::realise(make_logfont("Arial", 2000000000, -2000000000));
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->metrics().height, 2048);
  EXPECT_EQ(huge->metrics().ave_char_width, 2048);
  auto negative_width = text::Font::realise(make_logfont("Courier New", 20, -12));
  ASSERT_TRUE(negative_width);
  EXPECT_EQ(negative_width->metrics().ave_char_width, 12);
  auto smallest = text::Font::realise(make_logfont("Arial", 1, 1));
  ASSERT_TRUE(smallest);
  EXPECT_EQ(smallest->metrics().height, 1);
  EXPECT_GE(smallest->extent("abc", 3).cx, 0);
}

// With lfWidth 19 on a monospace face, narrow, wide, space and punctuation all advance exactly 19.
TEST(RealisedFont, MonospaceAdvanceIsTheRequestedWidth) {
  auto font = text::Font::realise(make_logfont("Courier New Bold", 32, 19, FW_BOLD));
  ASSERT_TRUE(font);
  for (char c : std::string("iMW .")) EXPECT_EQ(font->advance(static_cast<unsigned char>(c)), 19) << c;
}

// Doubling lfWidth from the natural average width must double the run's width within 5 %, while cy
// stays at the requested 40.
TEST(RealisedFont, WidthScalesTheRunButNotTheHeight) {
  auto natural = text::Font::realise(make_logfont("Arial", 40, 0));
  ASSERT_TRUE(natural);
  auto wide = text::Font::realise(make_logfont("Arial", 40, natural->metrics().ave_char_width * 2));
  ASSERT_TRUE(wide);
  const char* s = "Science and wellness";
  SIZE a = natural->extent(s, 20), b = wide->extent(s, 20);
  EXPECT_EQ(a.cy, 40);
  EXPECT_EQ(b.cy, 40);
  EXPECT_NEAR(b.cx, 2 * a.cx, 0.05 * a.cx);
}

// The 7 bytes include two above 0x7F, so high bytes are measured by the same per-byte advance. An
// empty string still reports the cell height.
TEST(RealisedFont, ExtentIsTheSumOfAdvancesAndTheCellHeight) {
  auto font = text::Font::realise(make_logfont("Times New Roman", 23, 16));
  ASSERT_TRUE(font);
  const char* s = "ORVA \x80\xE9";
  int sum = 0;
  for (const char* p = s; *p; ++p) sum += font->advance(static_cast<unsigned char>(*p));
  SIZE e = font->extent(s, 7);
  EXPECT_EQ(e.cx, sum);
  EXPECT_EQ(e.cy, 23);
  SIZE none = font->extent("", 0);
  EXPECT_EQ(none.cx, 0);
  EXPECT_EQ(none.cy, 23);
}

// The bold request must be realised at FW_BOLD and measure wider on the same text.
TEST(RealisedFont, BoldIsWiderThanRegularForTheSameRequest) {
  auto regular = text::Font::realise(make_logfont("Arial", 30, 0, FW_NORMAL));
  auto bold = text::Font::realise(make_logfont("Arial", 30, 0, FW_BOLD));
  ASSERT_TRUE(regular && bold);
  EXPECT_EQ(bold->metrics().weight, FW_BOLD);
  EXPECT_GT(bold->extent("wellness", 8).cx, regular->extent("wellness", 8).cx);
}

// Realisation is shared per request: an equal LOGFONT returns the same object, and height 31
// returns a different one.
TEST(RealisedFont, SameRequestSharesOneRealisation) {
  auto a = text::Font::realise(make_logfont("Arial", 30));
  auto b = text::Font::realise(make_logfont("Arial", 30));
  EXPECT_EQ(a.get(), b.get());
  EXPECT_NE(a.get(), text::Font::realise(make_logfont("Arial", 31)).get());
}

// 'O' must carry some partially covered pixels, which is the antialiasing. A negative top puts its
// bitmap above the baseline. Space has an empty bitmap but a positive advance.
TEST(Glyphs, InkForLettersNoneForSpaceAndAntialiasedEdges) {
  auto font = text::Font::realise(make_logfont("Arial", 40));
  ASSERT_TRUE(font);
  const text::Glyph& o = font->glyph('O');
  ASSERT_GT(o.width * o.height, 0);
  bool partial = false;
  for (uint8_t v : o.coverage) partial |= v > 0 && v < 255;
  EXPECT_TRUE(partial);
  EXPECT_LT(o.top, 0);  // above the baseline
  const text::Glyph& space = font->glyph(' ');
  EXPECT_EQ(space.width * space.height, 0);
  EXPECT_GT(space.advance, 0);
}

// Turning antialiasing off leaves only 0 or 255 coverage in every pixel.
TEST(Glyphs, NonAntialiasedQualityGivesFullOrNoCoverage) {
  LOGFONTA lf = make_logfont("Arial", 40);
  lf.lfQuality = NONANTIALIASED_QUALITY;
  auto font = text::Font::realise(lf);
  ASSERT_TRUE(font);
  const text::Glyph& o = font->glyph('O');
  ASSERT_GT(o.coverage.size(), 0u);
  for (uint8_t v : o.coverage) ASSERT_TRUE(v == 0 || v == 255) << int(v);
}

// Turning the font swaps which bitmap side is longer for 'm', while the advance stays the same.
TEST(Glyphs, TurnedGlyphIsTallerThanWideWhereTheLevelOneIsWider) {
  auto level = text::Font::realise(make_logfont("Arial", 40, 0, FW_NORMAL, 0, 0));
  auto turned = text::Font::realise(make_logfont("Arial", 40, 0, FW_NORMAL, 0, 900));
  ASSERT_TRUE(level && turned);
  const text::Glyph& a = level->glyph('m');
  const text::Glyph& b = turned->glyph('m');
  EXPECT_GT(a.width, a.height);
  EXPECT_GT(b.height, b.width);
  EXPECT_EQ(a.advance, b.advance);
}

// Bytes in the 0x80 to 0x9F range map to distinct code points, while 'A' and 0xE9 keep their own
// values.
TEST(Glyphs, CodePageBytesMapToTheirCharacters) {
  EXPECT_EQ(text::unicode_of_cp1252('A'), 0x41u);
  EXPECT_EQ(text::unicode_of_cp1252(0x80), 0x20ACu);  // euro sign
  EXPECT_EQ(text::unicode_of_cp1252(0x97), 0x2014u);  // em dash
  EXPECT_EQ(text::unicode_of_cp1252(0xE9), 0xE9u);
}

// Four threads measure a font at a size not requested elsewhere in this file, so its glyphs may be
// realised concurrently. All widths must agree and be positive.
TEST(Glyphs, ManyThreadsMeasureOneFreshFontAlike) {
  auto font = text::Font::realise(make_logfont("Times New Roman", 41, 29));
  ASSERT_TRUE(font);
  const std::string s = "The quick brown fox jumps over the lazy dog";
  std::vector<LONG> widths(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] { widths[t] = font->extent(s.c_str(), static_cast<int>(s.size())).cx; });
  for (auto& th : threads) th.join();
  for (int t = 1; t < 4; ++t) EXPECT_EQ(widths[t], widths[0]);
  EXPECT_GT(widths[0], 0);
}

}  // namespace
