// Text on memory DCs: font objects, TextOutA with its alignment and current
// position, colours and the opaque cell, clipping, the viewport origin, turned
// text, and measuring that agrees with drawing.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "gdi_picture.h"

namespace {

// TextPage paints cell backgrounds in this colour, so colour_box(page, kCell) finds exactly the
// opaque cell.
constexpr COLORREF kCell = kFill;  // background colour of text cells

struct Box {
  // Starts inverted, so the box is empty until the first add. Adding the single pixel (3, 4) gives
  // left 3, right 4, top 4 and bottom 5.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right, bottom exclusive
  bool empty() const { return right < 0; }
  void add(int x, int y) {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x + 1);
    bottom = std::max(bottom, y + 1);
  }
};

// Pixels that are neither paper nor the cell colour: the ink with its edges.
Box ink_box(const Page& p) {
  // Scans the whole page, so ink anywhere counts, including stray ink outside the cell.
  Box b;
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x)
      if (p.at(x, y) != kPaper && p.at(x, y) != kCell) b.add(x, y);
  return b;
}

// Only exact colour matches count, so blended edge pixels are left out.
Box colour_box(const Page& p, COLORREF c) {
  Box b;
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x)
      if (p.at(x, y) == c) b.add(x, y);
  return b;
}

// Pixel for pixel, blended edges included.
::testing::AssertionResult SamePixels(const Page& a, const Page& b) {
  // Walks only a's dimensions, so both pages are expected to be the same size; the first
  // difference is reported in row order.
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.at(x, y) != b.at(x, y))
        return ::testing::AssertionFailure() << "first difference at " << x << "," << y << ": " << std::hex
                                             << a.at(x, y) << " against " << b.at(x, y);
  return ::testing::AssertionSuccess();
}

// Passes the escapement as the orientation too. A width of 0 leaves the font to choose its width.
HFONT make_font(const char* face, int height, int width = 0, int escapement = 0, int weight = FW_NORMAL,
                DWORD quality = DEFAULT_QUALITY) {
  return CreateFontA(height, width, escapement, escapement, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0,
                     quality, VARIABLE_PITCH, face);
}

// A page with a selected font, ink and cell colours set; the font is deleted with the page.
class TextPage : public Page {
 public:
  // Keeps the object that was selected before, so the destructor can put it back and the font is
  // no longer selected when it is deleted.
  TextPage(int w, int h, HFONT font) : Page(w, h), font_(font) {
    old_ = SelectObject(dc(), font_);
    SetTextColor(dc(), kInk);
    SetBkColor(dc(), kCell);
  }
  ~TextPage() {
    SelectObject(dc(), old_);
    DeleteObject(font_);
  }
  // Measures with the selected font. If the call fails, the result is zero.
  SIZE extent(const char* s) const {
    SIZE sz{};
    GetTextExtentPoint32A(dc(), s, static_cast<int>(std::strlen(s)), &sz);
    return sz;
  }
  TEXTMETRICA metrics() const {
    TEXTMETRICA tm{};
    GetTextMetricsA(dc(), &tm);
    return tm;
  }
  // An ASSERT inside a helper returns only from the helper, so the calling test records the
  // failure and carries on.
  void out(int x, int y, const char* s) { ASSERT_TRUE(TextOutA(dc(), x, y, s, static_cast<int>(std::strlen(s)))); }

 private:
  HFONT font_;
  HGDIOBJ old_;
};

TEST(FontObjects, CreateFontKeepsTheRequestForGetObject) {
  HFONT f = CreateFontA(32, 19, 900, 900, FW_BOLD, TRUE, TRUE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                        CLIP_DEFAULT_PRECIS, PROOF_QUALITY, VARIABLE_PITCH | FF_MODERN, "Courier New Bold");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(GetObjectType(f), static_cast<DWORD>(OBJ_FONT));
  LOGFONTA lf{};
  ASSERT_EQ(GetObjectA(f, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfHeight, 32);
  EXPECT_EQ(lf.lfWidth, 19);
  EXPECT_EQ(lf.lfEscapement, 900);
  EXPECT_EQ(lf.lfOrientation, 900);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfUnderline, 1);
  // The strike-out argument passed above is FALSE, and it must read back as stored.
  EXPECT_EQ(lf.lfStrikeOut, 0);
  EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
  EXPECT_EQ(lf.lfOutPrecision, OUT_TT_PRECIS);
  EXPECT_EQ(lf.lfQuality, PROOF_QUALITY);
  EXPECT_EQ(lf.lfPitchAndFamily, VARIABLE_PITCH | FF_MODERN);
  EXPECT_STREQ(lf.lfFaceName, "Courier New Bold");
  // With no buffer, GetObjectA reports the size it needs, and a buffer one byte short is refused
  // with 0.
  EXPECT_EQ(GetObjectA(f, 0, nullptr), static_cast<int>(sizeof lf));
  EXPECT_EQ(GetObjectA(f, sizeof lf - 1, &lf), 0);
  EXPECT_TRUE(DeleteObject(f));
  // After deletion the handle no longer names any object, so its type reads as 0.
  EXPECT_EQ(GetObjectType(f), 0u);
}

TEST(FontObjects, LongFaceNamesAreCutAndNullRequestsRefused) {
  HFONT f = make_font("A face name longer than thirty-one characters", 10);
  LOGFONTA lf{};
  ASSERT_TRUE(GetObjectA(f, sizeof lf, &lf));
  // The face is cut to LF_FACESIZE - 1 = 31 characters, which leaves room for the terminator.
  EXPECT_EQ(std::strlen(lf.lfFaceName), static_cast<size_t>(LF_FACESIZE - 1));
  DeleteObject(f);
  EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
  HFONT unnamed = CreateFontA(10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(unnamed, nullptr);
  ASSERT_TRUE(GetObjectA(unnamed, sizeof lf, &lf));
  EXPECT_STREQ(lf.lfFaceName, "");
  DeleteObject(unnamed);
}

TEST(FontObjects, FreshDcDrawsInTheStockSystemFontOfSixteenPixels) {
  Page page(40, 20);
  EXPECT_EQ(GetCurrentObject(page.dc(), OBJ_FONT), GetStockObject(SYSTEM_FONT));
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(page.dc(), &tm));
  EXPECT_EQ(tm.tmHeight, 16);
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  LOGFONTA lf{};
  ASSERT_TRUE(GetObjectA(GetStockObject(SYSTEM_FONT), sizeof lf, &lf));
  EXPECT_EQ(lf.lfHeight, 16);
  // Deleting a stock object reports success, yet the next line shows that it remains.
  EXPECT_TRUE(DeleteObject(GetStockObject(SYSTEM_FONT)));  // stock objects survive
  EXPECT_EQ(GetObjectType(GetStockObject(SYSTEM_FONT)), static_cast<DWORD>(OBJ_FONT));
  // TA_LEFT, TA_TOP and TA_NOUPDATECP are all zero, so this expects the default of zero.
  EXPECT_EQ(GetTextAlign(page.dc()), static_cast<UINT>(TA_LEFT | TA_TOP | TA_NOUPDATECP));
  EXPECT_TRUE(TextOutA(page.dc(), 0, 0, "Hi", 2));
  EXPECT_FALSE(ink_box(page).empty());
}

TEST(TextOut, InkInTheTextColourOnAnOpaqueCellOfTheBackgroundColour) {
  TextPage page(60, 40, make_font("Courier New", 20, 12));
  page.out(5, 6, "IO");
  Box cell = colour_box(page, kCell);
  EXPECT_EQ(cell.left, 5);
  EXPECT_EQ(cell.top, 6);
  // The cell is 2 characters × 12 = 24 wide and 20 high.
  EXPECT_EQ(cell.right, 5 + 24);
  EXPECT_EQ(cell.bottom, 6 + 20);
  // every pixel of the cell is painted, nothing outside it
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      // The cell spans 5 to 28 and 6 to 25; the upper bounds are exclusive.
      bool inside = x >= 5 && x < 29 && y >= 6 && y < 26;
      ASSERT_EQ(page.at(x, y) != kPaper, inside) << x << "," << y;
    }
  EXPECT_FALSE(colour_box(page, kInk).empty());
}

TEST(TextOut, TransparentModeLeavesThePageBetweenTheStrokes) {
  TextPage page(60, 40, make_font("Courier New", 20, 12));
  SetBkMode(page.dc(), TRANSPARENT);
  page.out(5, 6, "IO");
  EXPECT_TRUE(colour_box(page, kCell).empty());
  EXPECT_EQ(page.at(5, 6), kPaper);
  EXPECT_FALSE(colour_box(page, kInk).empty());
}

TEST(TextOut, EdgesBlendTheTextColourWithThePage) {
  TextPage page(60, 40, make_font("Arial", 30));
  SetBkMode(page.dc(), TRANSPARENT);
  page.out(2, 2, "O");
  int partial = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      COLORREF c = page.at(x, y);
      // Counts only blended pixels, and at least one must exist for the edges to count as
      // antialiased.
      if (c == kPaper || c == kInk) continue;
      ++partial;
      // on the line from paper to ink: red between 200 and 255, green equal to blue
      EXPECT_GE(GetRValue(c), 200);
      EXPECT_EQ(GetGValue(c), GetBValue(c));
    }
  EXPECT_GT(partial, 0);
}

TEST(TextOut, NonAntialiasedFontsDrawInkOrNothing) {
  TextPage page(60, 40, make_font("Arial", 30, 0, 0, FW_NORMAL, NONANTIALIASED_QUALITY));
  SetBkMode(page.dc(), TRANSPARENT);
  page.out(2, 2, "O");
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) ASSERT_TRUE(page.at(x, y) == kPaper || page.at(x, y) == kInk);
  EXPECT_FALSE(colour_box(page, kInk).empty());
}

TEST(TextOut, TextIgnoresTheRasterOperation) {
  TextPage page(60, 40, make_font("Courier New", 20, 12));
  SetROP2(page.dc(), R2_XORPEN);
  page.out(5, 6, "IO");
  // If XOR applied, a second pass would undo the first; matching a single pass shows that the
  // raster operation is ignored.
  page.out(5, 6, "IO");
  TextPage once(60, 40, make_font("Courier New", 20, 12));
  once.out(5, 6, "IO");
  EXPECT_TRUE(SamePixels(page, once));
  EXPECT_FALSE(colour_box(page, kCell).empty());
}

struct AlignCase {
  UINT align;
  // The cell is 36 = 3 × 12 wide, so centring gives 50 - 18 = 32 and right alignment gives 50 - 36
  // = 14.
  int left;  // expected cell box, for a 36 x 20 cell drawn at (50, 30)
  int top;   // -1: baseline at y; -2: bottom at y
};

class TextAlignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(TextAlignment, CellSitsWhereTheFlagsPutIt) {
  const AlignCase& c = GetParam();
  TextPage page(100, 60, make_font("Courier New", 20, 12));
  TEXTMETRICA tm = page.metrics();
  // SetTextAlign returns the previous value, and a fresh page starts at the zero default.
  EXPECT_EQ(SetTextAlign(page.dc(), c.align), static_cast<UINT>(TA_LEFT | TA_TOP));
  EXPECT_EQ(GetTextAlign(page.dc()), c.align);
  page.out(50, 30, "HOH");
  Box cell = colour_box(page, kCell);
  // Decodes the sentinels in the same way as AlignCase describes: -1 gives 30 - ascent and -2
  // gives 30 - height.
  int top = c.top == -1 ? 30 - tm.tmAscent : c.top == -2 ? 30 - tm.tmHeight : c.top;
  EXPECT_EQ(cell.left, c.left);
  EXPECT_EQ(cell.right, c.left + 36);
  EXPECT_EQ(cell.top, top);
  EXPECT_EQ(cell.bottom, top + 20);
}

INSTANTIATE_TEST_SUITE_P(Flags, TextAlignment,
                         ::testing::Values(AlignCase{TA_LEFT | TA_TOP, 50, 30}, AlignCase{TA_CENTER | TA_TOP, 32, 30},
                                           AlignCase{TA_RIGHT | TA_TOP, 14, 30},
                                           AlignCase{TA_LEFT | TA_BASELINE, 50, -1},
                                           AlignCase{TA_CENTER | TA_BASELINE, 32, -1},
                                           AlignCase{TA_RIGHT | TA_BOTTOM, 14, -2}));

TEST(TextOut, CentredTextHasItsInkCentredOnThePoint) {
  TextPage page(120, 50, make_font("Arial", 30));
  SetBkMode(page.dc(), TRANSPARENT);
  SetTextAlign(page.dc(), TA_CENTER | TA_TOP);
  page.out(60, 5, "HOH");
  Box ink = ink_box(page);
  // Side bearings of a proportional face can move the ink by a pixel, hence the tolerance of 1.5.
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 60, 1.5);
}

TEST(TextOut, UpdateCpDrawsAtThePositionAndMovesItByTheExtent) {
  TextPage joined(120, 40, make_font("Times New Roman", 23, 16));
  SetTextAlign(joined.dc(), TA_UPDATECP);
  MoveToEx(joined.dc(), 4, 5, nullptr);
  // With TA_UPDATECP the text starts at the current position (4, 5), not at the given point.
  joined.out(99, 99, "Wel");  // the point is ignored
  POINT p{};
  GetCurrentPositionEx(joined.dc(), &p);
  EXPECT_EQ(p.x, 4 + joined.extent("Wel").cx);
  EXPECT_EQ(p.y, 5);
  joined.out(0, 0, "lness");
  GetCurrentPositionEx(joined.dc(), &p);
  // Two calls must advance the position exactly as one call over the joined text would, and the
  // pixels below must match as well.
  EXPECT_EQ(p.x, 4 + joined.extent("Wellness").cx);

  TextPage whole(120, 40, make_font("Times New Roman", 23, 16));
  whole.out(4, 5, "Wellness");
  EXPECT_TRUE(SamePixels(joined, whole));
}

TEST(TextOut, UpdateCpWithRightAndCentreAlignment) {
  TextPage page(120, 40, make_font("Courier New", 20, 12));
  SetTextAlign(page.dc(), TA_UPDATECP | TA_RIGHT);
  MoveToEx(page.dc(), 100, 5, nullptr);
  page.out(0, 0, "ab");
  POINT p{};
  GetCurrentPositionEx(page.dc(), &p);
  // Right alignment ends the cell at the position and then moves the position left by the 24-pixel
  // extent, to 76.
  EXPECT_EQ(p.x, 100 - 24);
  EXPECT_EQ(colour_box(page, kCell).right, 100);
  SetTextAlign(page.dc(), TA_UPDATECP | TA_CENTER);
  page.out(0, 0, "ab");
  GetCurrentPositionEx(page.dc(), &p);
  // Centred text leaves the current position where it was, at 76.
  EXPECT_EQ(p.x, 100 - 24);
}

TEST(TextOut, TurnedTextRunsUpwards) {
  TextPage page(60, 140, make_font("Times New Roman", 23, 16, 900));
  SetTextAlign(page.dc(), TA_LEFT | TA_BASELINE | TA_UPDATECP);
  MoveToEx(page.dc(), 30, 120, nullptr);
  page.out(0, 0, "Upward");
  int length = page.extent("Upward").cx;
  POINT p{};
  GetCurrentPositionEx(page.dc(), &p);
  EXPECT_EQ(p.x, 30);
  // At 90 degrees the position moves up by the extent, while x stays on the baseline.
  EXPECT_EQ(p.y, 120 - length);
  Box cell = colour_box(page, kCell);
  EXPECT_EQ(cell.bottom, 120);
  EXPECT_EQ(cell.top, 120 - length);
  EXPECT_GT(cell.bottom - cell.top, cell.right - cell.left);
  // The cell reaches past the baseline to the right by at most the descent.
  EXPECT_LE(cell.right, 30 + page.metrics().tmDescent);
  // the first letter, 'U', sits at the bottom
  Box ink = ink_box(page);
  // Ink within 20 pixels of the bottom shows that the first letter is drawn at the start of the
  // run.
  EXPECT_GE(ink.bottom, 120 - 20);
}

TEST(TextOut, ClipRegionAndViewportOrigin) {
  TextPage clipped(60, 40, make_font("Courier New", 20, 12));
  HRGN r = CreateRectRgn(10, 0, 20, 40);
  SelectClipRgn(clipped.dc(), r);
  // SelectClipRgn keeps a copy of the region, so r can be deleted at once.
  DeleteObject(r);
  clipped.out(5, 5, "HOH");
  Box painted = colour_box(clipped, kCell);
  // The cell would span 5 to 41, but only the clip strip from 10 to 20 is painted.
  EXPECT_EQ(painted.left, 10);
  EXPECT_EQ(painted.right, 20);
  EXPECT_GE(ink_box(clipped).left, 10);
  EXPECT_LE(ink_box(clipped).right, 20);

  TextPage shifted(60, 40, make_font("Courier New", 20, 12));
  SetViewportOrgEx(shifted.dc(), 7, 3, nullptr);
  shifted.out(1, 2, "HO");
  TextPage direct(60, 40, make_font("Courier New", 20, 12));
  // A viewport origin of (7, 3) plus the point (1, 2) lands at (8, 5), so the two pages must match
  // pixel for pixel.
  direct.out(8, 5, "HO");
  EXPECT_TRUE(SamePixels(shifted, direct));
}

TEST(TextOut, MonochromePagesTakeInkWhereCoverageIsHalfOrMore) {
  HDC dc = CreateCompatibleDC(nullptr);
  // A one-bit bitmap has only black and white, so each pixel must take ink or not; the test checks
  // only that a stroke's worth of black appears.
  HBITMAP bm = CreateBitmap(40, 30, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  HFONT f = make_font("Arial", 24);
  HGDIOBJ old_font = SelectObject(dc, f);
  RECT all{0, 0, 40, 30};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  ASSERT_TRUE(TextOutA(dc, 2, 2, "O", 1));
  int black = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) black += GetPixel(dc, x, y) == RGB(0, 0, 0);
  EXPECT_GT(black, 10);
  SelectObject(dc, old_font);
  SelectObject(dc, old);
  DeleteObject(f);
  DeleteObject(bm);
  DeleteDC(dc);
}

TEST(TextOut, RefusedCallsAndEmptyText) {
  TextPage page(20, 20, make_font("Arial", 12));
  EXPECT_FALSE(TextOutA(nullptr, 0, 0, "a", 1));
  EXPECT_FALSE(TextOutA(page.dc(), 0, 0, "a", -1));
  EXPECT_FALSE(TextOutA(page.dc(), 0, 0, nullptr, 3));
  // A null string with a count of zero succeeds and draws nothing, which leaves no cell.
  EXPECT_TRUE(TextOutA(page.dc(), 0, 0, nullptr, 0));
  EXPECT_TRUE(colour_box(page, kCell).empty());
  SIZE sz{};
  EXPECT_FALSE(GetTextExtentPoint32A(page.dc(), "a", -1, &sz));
  EXPECT_FALSE(GetTextExtentPoint32A(page.dc(), "a", 1, nullptr));
  EXPECT_FALSE(GetTextExtentPoint32A(nullptr, "a", 1, &sz));
  ASSERT_TRUE(GetTextExtentPoint32A(page.dc(), "", 0, &sz));
  EXPECT_EQ(sz.cx, 0);
  // Even empty text measures the font's full 12-pixel height.
  EXPECT_EQ(sz.cy, 12);
  EXPECT_EQ(SetTextAlign(nullptr, TA_CENTER), static_cast<UINT>(GDI_ERROR));
  EXPECT_EQ(GetTextAlign(nullptr), static_cast<UINT>(GDI_ERROR));
  TEXTMETRICA tm{};
  EXPECT_FALSE(GetTextMetricsA(nullptr, &tm));
  char face[LF_FACESIZE] = {};
  EXPECT_GT(GetTextFaceA(page.dc(), sizeof face, face), 1);
  // This expects the Arial request to resolve to this face.
  EXPECT_STREQ(face, "Liberation Sans");
}

// A thread drawing text while another ends the process: what the font
// lookup keeps must outlive the static clean-up at exit.
std::atomic<int> texts_drawn{0};

// The detached thread never stops. Once it has drawn five times, exit(0) runs the static clean-up
// while the thread may still be inside TextOutA, and the child must still exit with code 0.
[[noreturn]] void exit_while_a_thread_draws_text() {
  std::thread([] {
    Page page(60, 40);
    for (int i = 0;; ++i) {
      HFONT font = CreateFontA(8 + i % 50, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0,
                               "Sans");  // a new size each time: a new realisation and face lookup
      HGDIOBJ old = SelectObject(page.dc(), font);
      TextOutA(page.dc(), 0, 0, "Ag", 2);
      // SelectObject hands back the font created in this loop, which is deleted only after the old
      // object has been put back.
      DeleteObject(SelectObject(page.dc(), old));
      texts_drawn.fetch_add(1);
    }
  }).detach();
  while (texts_drawn.load() < 5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  exit(0);
}

TEST(TextOutAtExit, AnotherThreadMayStillBeDrawingWhenTheProcessExits) {
  // The threadsafe style runs the death test in a newly started child process rather than in a
  // fork of the threaded parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The timing of the exit against the drawing thread varies, so the race is tried five times.
  for (int run = 0; run < 5; ++run) {
    EXPECT_EXIT(exit_while_a_thread_draws_text(), ::testing::ExitedWithCode(0), "") << "run " << run;
  }
}

}  // namespace
