// Text: the font requests the layer makes (read back from the page DCs), the
// alignment flags, the current position, the output stream, and the pixels.
#include <gtest/gtest.h>

#include <algorithm>

#include "bgi/winbgitypes.h"
#include "bgi_test_support.h"

namespace {

// A page DC belongs to one thread at a time: the window thread paints from
// them under the page lock, so the test reads them under it too.
class HeldPages {
 public:
    // Waits at most BGI__LockTimeout; a failure is only an EXPECT, so the test goes on and reads
    // the DCs without the lock.
    HeldPages() : data_(BGI__GetWindowDataPtr()) {
        owned_ = WaitForSingleObject(data_->hDCMutex, BGI__LockTimeout) == WAIT_OBJECT_0;
        EXPECT_TRUE(owned_) << "the page lock was not given";
    }
    ~HeldPages() {
        // Releases only a lock that was actually taken.
        if (owned_) ReleaseMutex(data_->hDCMutex);
    }
    HeldPages(const HeldPages&) = delete;
    HeldPages& operator=(const HeldPages&) = delete;
    // The index is not checked and must lie below BGI__Pages.
    HDC page(int index) const { return data_->hDC[index]; }

 private:
    WindowData* data_;
    bool owned_ = false;
};

// The lock is held only while the handle is read; tests compare handles by identity or with
// GetObjectType.
HGDIOBJ page_font_object(int page) {
    HeldPages pages;
    return GetCurrentObject(pages.page(page), OBJ_FONT);
}

// When the page holds no font, the zeroed LOGFONT is returned, and every field then reads 0.
LOGFONTA page_font(int page) {
    LOGFONTA lf{};
    HeldPages pages;
    HGDIOBJ f = GetCurrentObject(pages.page(page), OBJ_FONT);
    EXPECT_NE(f, nullptr) << "page " << page << " holds no font";
    if (f) {
        EXPECT_EQ(GetObjectA(f, sizeof lf, &lf), static_cast<int>(sizeof lf)) << "page " << page << "'s font";
    }
    return lf;
}

UINT page_align(int page) {
    HeldPages pages;
    return GetTextAlign(pages.page(page));
}

struct Box {
    // Starting far out on both sides lets the first match set all four edges: one pixel at (3, 4)
    // gives left 3, top 4, right 4, bottom 5.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right, bottom exclusive
    bool empty() const { return right < 0; }
};

// Where the pixels of one colour lie on the active page.
Box colour_box(int color, int width, int height) {
    // Reads the active page through getpixel, so width and height must stay inside the window.
    Box b;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (getpixel(x, y) == color) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x + 1);
                b.bottom = std::max(b.bottom, y + 1);
            }
    return b;
}

class Text : public ::testing::Test {
 protected:
    // Each test gets its own fresh 200×160 window titled "text", which TearDown closes again.
    void SetUp() override { BGITEST_OPEN_WINDOW(200, 160, "text"); }
    void TearDown() override { closegraph(-2); }
};

struct FontCase {
    int font, direction, charsize;
    const char* face;
    int weight, width, height, escapement, orientation, pitch_and_family;
};

class FontRequests : public Text, public ::testing::WithParamInterface<FontCase> {};

// One settextstyle must reach every page with the same font object as page 0, and that font must
// carry the table's LOGFONT fields.
TEST_P(FontRequests, EveryPageHoldsTheRequestedFont) {
    const FontCase& c = GetParam();
    settextstyle(c.font, c.direction, c.charsize);
    HGDIOBJ shared = page_font_object(0);
    for (int page = 0; page < BGI__Pages; ++page) {
        EXPECT_EQ(page_font_object(page), shared) << page;
        LOGFONTA lf = page_font(page);
        EXPECT_STREQ(lf.lfFaceName, c.face);
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(lf.lfWidth, c.width);
        EXPECT_EQ(lf.lfHeight, c.height);
        EXPECT_EQ(lf.lfEscapement, c.escapement);
        EXPECT_EQ(lf.lfOrientation, c.orientation);
        EXPECT_EQ(lf.lfPitchAndFamily, c.pitch_and_family);
        EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(lf.lfItalic | lf.lfUnderline | lf.lfStrikeOut, 0);
    }
}

// In the last two rows, font 42 with charsize 99 gets BOLD_FONT's face at height 128, the same
// height as GOTHIC_FONT's charsize 10, and font -1 with charsize -5 matches the DEFAULT_FONT
// charsize 0 row.
INSTANTIATE_TEST_SUITE_P(
    Table, FontRequests,
    ::testing::Values(FontCase{BOLD_FONT, 0, 4, "Courier New Bold", 700, 19, 32, 0, 0, 0x02},
                      FontCase{SANS_SERIF_FONT, 0, 3, "MS Sans Serif", 400, 14, 24, 0, 0, 0x02},
                      FontCase{DEFAULT_FONT, 0, 2, "Console", 700, 16, 16, 0, 0, 0x01},
                      FontCase{TRIPLEX_FONT, 1, 3, "Times New Roman", 400, 16, 23, 900, 900, 0x12},
                      FontCase{SMALL_FONT, 0, 1, "Small Fonts", 400, 3, 5, 0, 0, 0x32},
                      FontCase{GOTHIC_FONT, 0, 10, "Arial", 400, 88, 128, 0, 0, 0x22},
                      FontCase{SCRIPT_FONT, 2, 5, "Script", 400, 25, 42, 1800, 0, 0x42},
                      FontCase{TRIPLEX_SCR_FONT, 3, 1, "Script", 400, 13, 18, 2700, 900, 0x42},
                      FontCase{COMPLEX_FONT, 0, 7, "Courier New", 400, 38, 64, 0, 0, 0x02},
                      FontCase{EUROPEAN_FONT, 0, 9, "Times New Roman", 400, 57, 96, 0, 0, 0x02},
                      FontCase{SIMPLEX_FONT, 0, 0, "Times New Roman", 400, 19, 32, 0, 0, 0x02},
                      FontCase{DEFAULT_FONT, 0, 0, "Console", 700, 0, 0, 0, 0, 0x01},
                      // outside the tables: the nearest entry
                      FontCase{42, 0, 99, "Courier New Bold", 700, 76, 128, 0, 0, 0x02},
                      FontCase{-1, 0, -5, "Console", 700, 0, 0, 0, 0, 0x01}));

// With charsize 0, SANS_SERIF_FONT's base size is 19×32, as the last check shows. Factors of 3/2
// give 19·3/2 = 28 (truncated) by 32·3/2 = 48.
TEST_F(Text, UserScaledSizes) {
    setusercharsize(3, 2, 3, 2);
    settextstyle(SANS_SERIF_FONT, 0, 0);
    EXPECT_EQ(page_font(0).lfWidth, 28);
    EXPECT_EQ(page_font(0).lfHeight, 48);
    settextstyle(DEFAULT_FONT, 0, 0);  // GDI's own size whatever the factors
    EXPECT_EQ(page_font(3).lfWidth, 0);
    EXPECT_EQ(page_font(3).lfHeight, 0);
    // a zero divisor counts as a factor of 1 for its axis
    settextstyle(SANS_SERIF_FONT, 0, 0);
    // A zero x divisor leaves the width at 19, while 2/1 doubles the height from 32 to 64.
    setusercharsize(3, 0, 2, 1);
    EXPECT_EQ(page_font(1).lfWidth, 19);
    EXPECT_EQ(page_font(1).lfHeight, 64);
    // With both divisors zero, both axes fall back to the base size of 19×32.
    setusercharsize(0, 0, 0, 0);
    EXPECT_EQ(page_font(1).lfWidth, 19);
    EXPECT_EQ(page_font(1).lfHeight, 32);
}

// Factors set while charsize is 3 leave 14×24 alone; only charsize 0 applies them, giving 19·2 =
// 38 by 32·2 = 64.
TEST_F(Text, FactorsWaitForCharsizeZero) {
    settextstyle(SANS_SERIF_FONT, 0, 3);
    setusercharsize(2, 1, 2, 1);
    EXPECT_EQ(page_font(0).lfWidth, 14);
    EXPECT_EQ(page_font(0).lfHeight, 24);
    settextstyle(SANS_SERIF_FONT, 0, 0);
    EXPECT_EQ(page_font(0).lfWidth, 38);
    EXPECT_EQ(page_font(0).lfHeight, 64);
}

// GetObjectType returns 0 once a handle is deleted, so the first font is gone. The stock
// SYSTEM_FONT must survive.
TEST_F(Text, ReplacedFontsAreDeletedOnceNoPageHoldsThem) {
    settextstyle(BOLD_FONT, 0, 4);
    HGDIOBJ first = page_font_object(0);
    settextstyle(SANS_SERIF_FONT, 0, 3);
    EXPECT_EQ(GetObjectType(first), 0u);
    EXPECT_EQ(GetObjectType(page_font_object(2)),
              static_cast<DWORD>(OBJ_FONT));
    EXPECT_EQ(GetObjectType(GetStockObject(SYSTEM_FONT)), static_cast<DWORD>(OBJ_FONT));
}

// closegraph(-1) deletes the text font along with the window, but it must leave the stock font in
// place.
TEST_F(Text, ClosingTheWindowDeletesItsTextFont) {
    settextstyle(GOTHIC_FONT, 0, 2);
    HGDIOBJ font = page_font_object(0);
    ASSERT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
    closegraph(-1);
    EXPECT_EQ(GetObjectType(font), 0u);
    EXPECT_EQ(GetObjectType(GetStockObject(SYSTEM_FONT)), static_cast<DWORD>(OBJ_FONT));
}

// A null pointer passed to gettextsettings must be ignored, and graphdefaults must reset the font,
// charsize and justification.
TEST_F(Text, SettingsReadBack) {
    settextstyle(GOTHIC_FONT, 1, 5);
    settextjustify(RIGHT_TEXT, VCENTER_TEXT);
    textsettingstype t{};
    gettextsettings(&t);
    EXPECT_EQ(t.font, GOTHIC_FONT);
    EXPECT_EQ(t.direction, 1);
    EXPECT_EQ(t.charsize, 5);
    EXPECT_EQ(t.horiz, RIGHT_TEXT);
    EXPECT_EQ(t.vert, VCENTER_TEXT);
    gettextsettings(nullptr);
    graphdefaults();
    gettextsettings(&t);
    EXPECT_EQ(t.font, DEFAULT_FONT);
    EXPECT_EQ(t.charsize, 1);
    EXPECT_EQ(t.horiz, LEFT_TEXT);
    EXPECT_EQ(t.vert, TOP_TEXT);
}

struct AlignCase {
    int direction, horiz, vert;
    UINT flags;
};

class AlignmentFlags : public Text, public ::testing::WithParamInterface<AlignCase> {};

// While outtext is in use, TA_UPDATECP is added to every page's flags; the next outtextxy removes
// it again, checked on page 0.
TEST_P(AlignmentFlags, JustificationBecomesGdiFlagsOnEveryPage) {
    const AlignCase& c = GetParam();
    settextstyle(DEFAULT_FONT, c.direction, 1);
    outtextxy(0, 0, "");  // from now on the position stays put
    settextjustify(c.horiz, c.vert);
    for (int page = 0; page < BGI__Pages; ++page) EXPECT_EQ(page_align(page), c.flags) << page;
    outtext("");
    for (int page = 0; page < BGI__Pages; ++page) EXPECT_EQ(page_align(page), c.flags | TA_UPDATECP) << page;
    outtextxy(0, 0, "");
    EXPECT_EQ(page_align(0), c.flags);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AlignmentFlags,
    ::testing::Values(AlignCase{0, LEFT_TEXT, TOP_TEXT, TA_LEFT | TA_TOP},
                      AlignCase{0, CENTER_TEXT, TOP_TEXT, TA_CENTER | TA_TOP},
                      AlignCase{0, RIGHT_TEXT, BOTTOM_TEXT, TA_RIGHT | TA_BOTTOM},
                      AlignCase{0, LEFT_TEXT, VCENTER_TEXT, TA_LEFT | TA_BASELINE},
                      // turned text: the indexes cross
                      AlignCase{1, CENTER_TEXT, TOP_TEXT, TA_RIGHT | TA_BASELINE},
                      AlignCase{1, LEFT_TEXT, BOTTOM_TEXT, TA_LEFT | TA_BOTTOM},
                      AlignCase{1, RIGHT_TEXT, VCENTER_TEXT, TA_CENTER | TA_TOP},
                      AlignCase{1, 7, -3, TA_LEFT | TA_TOP}));  // out of range: nearest entries

// Changing the direction and drawing leave the flags as they were; only the next settextjustify
// maps them through the turned-text table.
TEST_F(Text, DirectionReachesTheFlagsOnlyAtTheNextJustifyOrSwitch) {
    settextjustify(CENTER_TEXT, TOP_TEXT);
    outtextxy(50, 50, "a");
    EXPECT_EQ(page_align(0), static_cast<UINT>(TA_CENTER | TA_TOP));
    settextstyle(DEFAULT_FONT, 1, 1);
    outtextxy(50, 50, "a");
    EXPECT_EQ(page_align(0), static_cast<UINT>(TA_CENTER | TA_TOP));
    settextjustify(CENTER_TEXT, TOP_TEXT);
    EXPECT_EQ(page_align(0), static_cast<UINT>(TA_RIGHT | TA_BASELINE));
}

// With TRIPLEX_FONT at charsize 2, text is 20 high. outtext moves the current position on by
// textwidth, while outtextxy leaves it where it was.
TEST_F(Text, OuttextAdvancesByTextwidthAndOuttextxyLeavesThePosition) {
    settextstyle(TRIPLEX_FONT, 0, 2);
    moveto(10, 40);
    outtext("Well");
    EXPECT_EQ(getx(), 10 + textwidth("Well"));
    EXPECT_EQ(gety(), 40);
    outtextxy(100, 100, "elsewhere");
    EXPECT_EQ(getx(), 10 + textwidth("Well"));
    outtext("ness");
    EXPECT_EQ(getx(), 10 + textwidth("Wellness"));
    EXPECT_EQ(textheight("X"), 20);
    // Wine measures an empty text 0 high (docs/wine-differences.md).
    if (!bgitest::runs_on_wine()) {
        EXPECT_EQ(textheight(""), 20);
    }
    EXPECT_EQ(textwidth(""), 0);
}

// The background-colour cell shows the extent of the text, so two runs must span the same left,
// right and top as one run. The bottom edge is not compared.
TEST_F(Text, TwoOuttextsDrawOneContinuousRun) {
    settextstyle(COMPLEX_FONT, 0, 1);
    setbkcolor(BLUE);
    moveto(10, 20);
    outtext("AB");
    outtext("CD");
    Box pieces = colour_box(BLUE, 200, 160);
    setbkcolor(BLACK);
    cleardevice();
    setbkcolor(BLUE);
    outtextxy(10, 20, "ABCD");
    Box whole = colour_box(BLUE, 200, 160);
    EXPECT_EQ(pieces.left, whole.left);
    EXPECT_EQ(pieces.right, whole.right);
    EXPECT_EQ(pieces.top, whole.top);
}

// BOLD_FONT at charsize 4 is 19×32 per glyph, so "OH" fills a 38×32 cell. (48, 42) is the first
// pixel past its exclusive right and bottom edges.
TEST_F(Text, TextInTheDrawingColourOnACellOfTheBackgroundColour) {
    BGITEST_SKIP_ON_WINE("its stand-in for the bold font is wider");
    setcolor(WHITE);
    setbkcolor(BLUE);
    settextstyle(BOLD_FONT, 0, 4);
    settextjustify(LEFT_TEXT, TOP_TEXT);
    outtextxy(10, 10, "OH");
    Box cell = colour_box(BLUE, 200, 160);
    EXPECT_EQ(cell.left, 10);
    EXPECT_EQ(cell.top, 10);
    EXPECT_EQ(cell.right, 10 + 38);
    EXPECT_EQ(cell.bottom, 10 + 32);
    EXPECT_FALSE(colour_box(WHITE, 200, 160).empty());
    EXPECT_EQ(getpixel(9, 9), BLACK);
    EXPECT_EQ(getpixel(48, 42), BLACK);
}

// The cell's left edge is 100 - w/2 using integer division, and it spans exactly w pixels.
TEST_F(Text, CentredTextIsCentred) {
    setbkcolor(GREEN);
    settextstyle(SANS_SERIF_FONT, 0, 3);
    settextjustify(CENTER_TEXT, TOP_TEXT);
    outtextxy(100, 30, "SCIENCE");
    Box cell = colour_box(GREEN, 200, 160);
    int w = textwidth("SCIENCE");
    EXPECT_EQ(cell.left, 100 - w / 2);
    EXPECT_EQ(cell.right, cell.left + w);
    EXPECT_EQ(cell.top, 30);
}

// Turned text moves the current position upwards by its width, so y ends at 150 - w while x stays
// at 60. The cell is textheight wide.
TEST_F(Text, TurnedTextRunsUpwards) {
    BGITEST_SKIP_ON_WINE("its stand-in for the triplex font is not turned");
    setbkcolor(RED);
    settextstyle(TRIPLEX_FONT, 1, 3);
    settextjustify(LEFT_TEXT, BOTTOM_TEXT);  // crossed: TA_LEFT | TA_BOTTOM
    moveto(60, 150);
    outtext("Up");
    int w = textwidth("Up");
    EXPECT_EQ(getx(), 60);
    EXPECT_EQ(gety(), 150 - w);
    Box cell = colour_box(RED, 200, 160);
    EXPECT_EQ(cell.bottom, 150);
    EXPECT_EQ(cell.bottom - cell.top, w);
    EXPECT_EQ(cell.right - cell.left, textheight("Up"));
}

// "A\n\nB" makes three lines, so B starts at y = 20 + 2h and the cells reach 20 + 3h. The middle
// line, which is empty, stays black at its mid-height.
TEST_F(Text, OutstreamxyStepsOneLinePerNewlineAndEmptiesTheStream) {
    setbkcolor(BLUE);
    settextstyle(COMPLEX_FONT, 0, 1);
    int h = textheight("X");
    bgiout << "A\n\nB";
    outstreamxy(10, 20, bgiout);
    EXPECT_EQ(bgiout.str(), "");
    EXPECT_EQ(getx(), 10 + textwidth("B"));
    EXPECT_EQ(gety(), 20 + 2 * h);
    Box cells = colour_box(BLUE, 200, 160);
    EXPECT_EQ(cells.left, 10);
    EXPECT_EQ(cells.top, 20);
    EXPECT_EQ(cells.bottom, 20 + 3 * h);
    EXPECT_EQ(getpixel(12, 20 + h + h / 2), BLACK) << "the empty line draws nothing";

    // outstream starts from the current position and moves it on by the width of the single line;
    // both calls leave bgiout empty.
    cleardevice();
    bgiout << "one line " << 42;
    moveto(5, 5);
    outstream(bgiout);
    EXPECT_EQ(getx(), 5 + textwidth("one line 42"));
    EXPECT_EQ(gety(), 5);
    EXPECT_EQ(bgiout.str(), "");
}

}  // namespace
