// Text in the BGI fonts. Each BGI font number stands for a GDI face, weight,
// pitch-and-family and a table of cell sizes; the font made from them is
// shared by the four pages, so text settings hold on every page. BGI
// justification becomes GDI text-alignment flags, also on all four pages.
#include <windows.h>

#include <string.h>

#include <algorithm>

#include <sstream>
#include <string>

#include "bgi/winbgitypes.h"
#include "page_lock.h"

std::ostringstream bgiout;

namespace {

const char* const font_name[] = {
    "Console", "Times New Roman", "Small Fonts", "MS Sans Serif", "Arial",           "Script",
    "Times New Roman", "Script", "Courier New", "Times New Roman", "Courier New Bold",
};
const int font_weight[] = {FW_BOLD, FW_NORMAL, FW_NORMAL, FW_NORMAL, FW_NORMAL, FW_NORMAL,
                           FW_NORMAL, FW_NORMAL, FW_NORMAL, FW_NORMAL, FW_BOLD};
const BYTE font_family[] = {
    FIXED_PITCH | FF_DONTCARE, VARIABLE_PITCH | FF_ROMAN, VARIABLE_PITCH | FF_MODERN, VARIABLE_PITCH | FF_DONTCARE,
    VARIABLE_PITCH | FF_SWISS, VARIABLE_PITCH | FF_SCRIPT, VARIABLE_PITCH, VARIABLE_PITCH | FF_SCRIPT,
    VARIABLE_PITCH, VARIABLE_PITCH, VARIABLE_PITCH,
};

struct CellSize {
    int width;   // average character width
    int height;  // cell height
};
// Cell sizes by [font][size step]; step 0 lets GDI choose.
#define BGI_STEPS_8N {0, 0}, {8, 8}, {16, 16}, {24, 24}, {32, 32}, {40, 40}, {48, 48}, {56, 56}, {64, 64}, {72, 72}, {80, 80}
#define BGI_STEPS_ROMAN {0, 0}, {13, 18}, {14, 20}, {16, 23}, {22, 31}, {29, 41}, {36, 51}, {44, 62}, {55, 77}, {66, 93}, {88, 124}
#define BGI_STEPS_SMALL {0, 0}, {3, 5}, {4, 6}, {4, 6}, {6, 9}, {8, 12}, {10, 15}, {12, 18}, {15, 22}, {18, 27}, {24, 36}
#define BGI_STEPS_PLAIN {0, 0}, {11, 19}, {12, 21}, {14, 24}, {19, 32}, {25, 42}, {31, 53}, {38, 64}, {47, 80}, {57, 96}, {76, 128}
#define BGI_STEPS_SWISS {0, 0}, {13, 19}, {14, 21}, {16, 24}, {22, 32}, {29, 42}, {36, 53}, {44, 64}, {55, 80}, {66, 96}, {88, 128}
const CellSize font_metrics[11][11] = {
    {BGI_STEPS_8N},    {BGI_STEPS_ROMAN}, {BGI_STEPS_SMALL}, {BGI_STEPS_PLAIN}, {BGI_STEPS_SWISS}, {BGI_STEPS_PLAIN},
    {BGI_STEPS_PLAIN}, {BGI_STEPS_ROMAN}, {BGI_STEPS_PLAIN}, {BGI_STEPS_PLAIN}, {BGI_STEPS_PLAIN},
};
#undef BGI_STEPS_8N
#undef BGI_STEPS_ROMAN
#undef BGI_STEPS_SMALL
#undef BGI_STEPS_PLAIN
#undef BGI_STEPS_SWISS

// GDI alignment by BGI justification. VCENTER_TEXT is the baseline.
const UINT horiz_align[3] = {TA_LEFT, TA_CENTER, TA_RIGHT};
const UINT vert_align[3] = {TA_BOTTOM, TA_BASELINE, TA_TOP};

// The tables have 11 fonts, 11 size steps and 3 justifications; a value
// outside is taken as the nearest end rather than read past a table.
int table_index(int value, int last) { return value < 0 ? 0 : value > last ? last : value; }

// A factor of setusercharsize; a zero divisor counts as a factor of 1.
double user_factor(int mult, int div) { return div == 0 ? 1.0 : static_cast<double>(mult) / div; }

// Builds the font from textInfo and t_scale and selects it into the four
// pages. Called with hDCMutex held.
void set_font(WindowData* pWndData) {
    const textsettingstype& t = pWndData->textInfo;
    int font = table_index(t.font, 10);
    double xscale = 1.0, yscale = 1.0;
    int mindex;
    if (t.charsize == 0) {
        xscale = user_factor(pWndData->t_scale[0], pWndData->t_scale[1]);
        yscale = user_factor(pWndData->t_scale[2], pWndData->t_scale[3]);
        mindex = font == DEFAULT_FONT ? 0 : 4;
    } else {
        mindex = table_index(t.charsize, 10);
    }
    const CellSize& size = font_metrics[font][mindex];
    HFONT hFont = CreateFontA(static_cast<int>(size.height * yscale), static_cast<int>(size.width * xscale),
                              t.direction * 900, (t.direction % 2 != 0) ? 900 : 0, font_weight[font], FALSE, FALSE,
                              FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              font_family[font], font_name[font]);
    // The fonts the pages let go of: deleted once no page holds them (a
    // stock font survives its DeleteObject).
    HGDIOBJ replaced[BGI__Pages] = {};
    for (int page = 0; page < BGI__Pages; ++page)
        replaced[page] = SelectObject(pWndData->hDC[page], hFont);
    for (int page = 0; page < BGI__Pages; ++page) {
        HGDIOBJ old = replaced[page];
        if (!old || old == hFont) continue;
        bool first = true;
        for (int before = 0; before < page; ++before) first = first && replaced[before] != old;
        if (first) DeleteObject(old);
    }
}

// Sets alignment | the justification flags on the four pages; for turned
// text the indexes cross, so justification follows the text. Called with
// hDCMutex held.
void set_align(WindowData* pWndData) {
    const textsettingstype& t = pWndData->textInfo;
    int horiz = table_index(t.horiz, 2), vert = table_index(t.vert, 2);
    UINT flags = pWndData->alignment;
    if (t.direction == 0)
        flags |= horiz_align[horiz] | vert_align[vert];
    else
        flags |= horiz_align[vert] | vert_align[horiz];
    for (int page = 0; page < BGI__Pages; ++page) SetTextAlign(pWndData->hDC[page], flags);
}

// outtextxy and outtext: the alignment wanted (0 = keep the position, 1 =
// move it), applied to the pages when it differs from the last one applied.
void draw_text(int x, int y, const char* textstring, UINT alignment) {
    HeldPage held;
    WindowData* pWndData = held.data;
    HDC hDC = held.dc;
    if (pWndData->alignment != alignment) {
        pWndData->alignment = alignment;
        set_align(pWndData);
    }
    const int length = static_cast<int>(strlen(textstring));
    POINT at = {x, y};
    if (alignment == TA_UPDATECP) GetCurrentPositionEx(hDC, &at);
    SIZE extent{0, 0};
    GetTextExtentPoint32A(hDC, textstring, length, &extent);
    TextOutA(hDC, x, y, textstring, length);
    // Whatever the justification and direction, the text lies within its
    // length and height of the reference point, either way; glyphs may
    // overhang their cells by a part of the height.
    // With refreshing off, text still repaints the whole window, as it
    // always has (programs may count on it).
    const int reach = std::max(extent.cx, extent.cy) + extent.cy / 2 + 2;
    if (pWndData->refreshing)
        held.release_and_refresh(at.x - reach, at.y - reach, at.x + reach, at.y + reach);
    else
        held.release_and_refresh_all();
}

SIZE text_extent(const char* textstring) {
    HeldPage held;
    HDC hDC = held.dc;
    SIZE extent{0, 0};
    GetTextExtentPoint32A(hDC, textstring, static_cast<int>(strlen(textstring)), &extent);
    held.release();
    return extent;
}

}  // namespace

extern "C" {

void settextstyle(int font, int direction, int charsize) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    pWndData->textInfo.font = font;
    pWndData->textInfo.direction = direction;
    pWndData->textInfo.charsize = charsize;
    {
        PageLock lock(pWndData);
        set_font(pWndData);
    }
}

void setusercharsize(int multx, int divx, int multy, int divy) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    pWndData->t_scale[0] = multx;
    pWndData->t_scale[1] = divx;
    pWndData->t_scale[2] = multy;
    pWndData->t_scale[3] = divy;
    {
        PageLock lock(pWndData);
        set_font(pWndData);
    }
}

void settextjustify(int horiz, int vert) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    pWndData->textInfo.horiz = horiz;
    pWndData->textInfo.vert = vert;
    {
        PageLock lock(pWndData);
        set_align(pWndData);
    }
}

void gettextsettings(struct textsettingstype* texttypeinfo) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    if (texttypeinfo) *texttypeinfo = pWndData->textInfo;
}

void outtextxy(int x, int y, const char* textstring) { draw_text(x, y, textstring, TA_NOUPDATECP); }

void outtext(const char* textstring) { draw_text(0, 0, textstring, TA_UPDATECP); }

int textwidth(const char* textstring) { return text_extent(textstring).cx; }

void outstreamxy(int x, int y, std::ostringstream& out) {
    std::string all = out.str();
    out.str("");
    int startx = x;
    moveto(x, y);
    std::string line;
    for (char c : all) {
        if (c != '\n') {
            line += c;
            continue;
        }
        if (!line.empty()) outtext(line.c_str());
        y += textheight("X");
        line.clear();
        moveto(startx, y);
    }
    if (!line.empty()) outtext(line.c_str());
}

void outstream(std::ostringstream& out) { outstreamxy(getx(), gety(), out); }

}  // extern "C"

int textheight(const char* textstring) { return text_extent(textstring).cy; }
