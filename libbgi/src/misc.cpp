// Colours, pens and line styles, fill styles, the viewport, the current
// position, sizes, pixels read back, arc coordinates.
#include <windows.h>

#include <math.h>

#include <algorithm>
#include <vector>

#include "bgi/winbgitypes.h"
#include "page_lock.h"

COLORREF BGI__Colors[16];

namespace {

constexpr LinePattern SOLID = {2, {16, 0}};
constexpr LinePattern DOTTED = {2, {3, 4}};
constexpr LinePattern CENTER = {4, {3, 4, 7, 4}};
constexpr LinePattern DASHED = {2, {7, 4}};

// Pattern bitmaps: one 16-bit word per row, the first byte the row's pixels
// complemented (GDI paints 0 bits in the text colour, which holds the fill
// colour while a figure is filled).
constexpr BYTE Slash[16] = {0x1F, 0xFF, 0x3E, 0xFF, 0x7C, 0xFF, 0xF8, 0xFF,
                            0xF1, 0xFF, 0xE3, 0xFF, 0xC7, 0xFF, 0x8F, 0xFF};
constexpr BYTE BkSlash[16] = {0xF8, 0xFF, 0x7C, 0xFF, 0x3E, 0xFF, 0x1F, 0xFF,
                              0x8F, 0xFF, 0xC7, 0xFF, 0xE3, 0xFF, 0xF1, 0xFF};
constexpr BYTE Interleave[16] = {0x33, 0xFF, 0xCC, 0xFF, 0x33, 0xFF, 0xCC, 0xFF,
                                 0x33, 0xFF, 0xCC, 0xFF, 0x33, 0xFF, 0xCC, 0xFF};
constexpr BYTE WideDot[16] = {0x7F, 0xFF, 0xFF, 0xFF, 0xF7, 0xFF, 0xFF, 0xFF,
                              0x7F, 0xFF, 0xFF, 0xFF, 0xF7, 0xFF, 0xFF, 0xFF};
constexpr BYTE CloseDot[16] = {0x77, 0xFF, 0xFF, 0xFF, 0xDD, 0xFF, 0xFF, 0xFF,
                               0x77, 0xFF, 0xFF, 0xFF, 0xDD, 0xFF, 0xFF, 0xFF};

HBRUSH pattern_brush(const BYTE* rows) {
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = CreatePatternBrush(bitmap);
    DeleteObject(bitmap);
    return brush;
}

// Reverse palette lookup: the palette number of an RGB value, else the value
// flagged as RGB.
int colour_value(COLORREF rgb) {
    for (int i = 0; i < 16; ++i)
        if (BGI__Colors[i] == rgb) return i;
    return static_cast<int>(rgb | 0x03000000);
}

}  // namespace

LinePattern CreateUserStyle() {
    unsigned bits = BGI__GetWindowDataPtr()->lineInfo.upattern & 0xFFFF;
    LinePattern style = {};
    // A zero pattern is answered here because the zero-skipping loop below would never end when no
    // bit is set.
    if (bits == 0) return LinePattern{2, {0, 16}};
    int i = 0, sum = 0, zeroCount = 0;
    // Low bits are read first. Leading zeros are counted and shifted off so that the style starts
    // with a dash, as a user pen style does. For example, 0x00FF has no leading zeros, a run of 8
    // ones gives dash 7, and the end gives the gap 17 - 8 = 9, so the style is {7, 9}.
    while (!(bits & 1)) {
        ++zeroCount;
        bits >>= 1;
    }
    sum += zeroCount;
    for (;;) {
        int run = 0;
        while (bits & 1) {
            ++run;
            bits >>= 1;
        }
        // Square caps add half a pen width at each end of a dash.
        style.pattern[i++] = static_cast<DWORD>(run - 1);
        sum += run;
        if (!bits) {
            // The last run of ones used up the set bits, so the rest of the 16 becomes one final
            // gap, widened by one like the other gaps.
            if (sum != 16) style.pattern[i++] = static_cast<DWORD>(17 - sum);
            break;
        }
        run = 0;
        while (!(bits & 1)) {
            ++run;
            bits >>= 1;
        }
        // Each gap is one longer than its zero run, to balance the dash shortened above.
        style.pattern[i++] = static_cast<DWORD>(run + 1);
        sum += run;
    }
    // An even count means the style ends on a gap. The leading zeros are added to that gap, or
    // they are appended as a gap after a final dash.
    if (zeroCount > 0) {
        // The leading zeros follow the last gap when the pattern repeats.
        if (i % 2 == 0)
            style.pattern[i - 1] += static_cast<DWORD>(zeroCount);
        else
            style.pattern[i++] = static_cast<DWORD>(zeroCount);
    } else if (i % 2 == 1) {
        // An odd count ends on a dash, so a zero gap is appended to keep dash and gap pairs.
        style.pattern[i++] = 0;
    }
    style.width = i;
    return style;
}

namespace {
// Enough for the 16 colours in a style or two; beyond it the least recently
// used pen goes.
constexpr size_t kCachedPens = 40;
}  // namespace

// The current colour, line style, user pattern and thickness select a cached pen, or a new one is
// made with one handle per page. The cache is kept in order of use, with the most recently used
// entry at the back, so the front is the one evicted past the limit.
void CreateNewPen() {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    const linesettingstype& line = pWndData->lineInfo;
    const COLORREF rgb = converttorgb(pWndData->drawColor);
    // The user pattern counts only for USERBIT_LINE. Zeroing it otherwise lets two solid pens that
    // differ only in a stale upattern share one entry.
    const unsigned upattern = line.linestyle == USERBIT_LINE ? line.upattern : 0;
    PageLock lock(pWndData);
    std::vector<BGI__CachedPen>& cache = pWndData->penCache;
    auto same = [&](const BGI__CachedPen& p) {
        return p.rgb == rgb && p.linestyle == line.linestyle && p.upattern == upattern && p.thickness == line.thickness;
    };
    auto found = std::find_if(cache.begin(), cache.end(), same);
    if (found != cache.end()) {
        // The rotate moves the hit to the back and keeps the rest in order. A hit at index 2 of 5
        // becomes the last entry, and entries 3 and 4 move down one place.
        std::rotate(found, found + 1, cache.end());  // most recently used last
    } else {
        LOGBRUSH lb = {};
        lb.lbStyle = BS_SOLID;
        lb.lbColor = rgb;
        LinePattern style;
        switch (line.linestyle) {
        case DOTTED_LINE: style = DOTTED; break;
        case CENTER_LINE: style = CENTER; break;
        case DASHED_LINE: style = DASHED; break;
        case USERBIT_LINE: style = CreateUserStyle(); break;
        default: style = SOLID; break;  // SOLID_LINE, and any unknown style draws solid
        }
        BGI__CachedPen entry = {rgb, line.linestyle, upattern, line.thickness, {}};
        // Each page's DC gets its own pen handle, created from the same brush and style.
        for (int i = 0; i < BGI__Pages; ++i) {
            entry.pen[i] = ExtCreatePen(PS_GEOMETRIC | PS_JOIN_BEVEL | PS_ENDCAP_SQUARE | PS_USERSTYLE,
                                        static_cast<DWORD>(line.thickness), &lb, static_cast<DWORD>(style.width),
                                        style.pattern);
        }
        cache.push_back(entry);
    }
    // Both branches leave the wanted entry at the back, the hit after the rotate or the new entry
    // after push_back.
    for (int i = 0; i < BGI__Pages; ++i) SelectObject(pWndData->hDC[i], cache.back().pen[i]);
    // The oldest is selected nowhere now: every page holds the newest.
    if (cache.size() > kCachedPens) {
        for (HPEN pen : cache.front().pen) DeleteObject(pen);
        cache.erase(cache.begin());
    }
}

// The stock pen is selected into every page first, so no cached pen is still selected in a DC when
// it is deleted.
void BGI__ReleasePens(WindowData* pWndData) {
    for (int i = 0; i < BGI__Pages; ++i) SelectObject(pWndData->hDC[i], GetStockObject(WHITE_PEN));
    for (const BGI__CachedPen& cached : pWndData->penCache) {
        for (HPEN pen : cached.pen) DeleteObject(pen);
    }
    pWndData->penCache.clear();
}

namespace {

// The 16 colours in a style or two, as for pens.
constexpr size_t kCachedBrushes = 40;

// The hatch brushes take the colour. The bitmap pattern brushes ignore rgb and are coloured from
// the DC when they paint.
HBRUSH create_fill_brush(int pattern, COLORREF rgb) {
    switch (pattern) {
    case LINE_FILL: return CreateHatchBrush(HS_HORIZONTAL, rgb);
    case LTSLASH_FILL: return CreateHatchBrush(HS_BDIAGONAL, rgb);
    case SLASH_FILL: return pattern_brush(Slash);
    case BKSLASH_FILL: return pattern_brush(BkSlash);
    case LTBKSLASH_FILL: return CreateHatchBrush(HS_FDIAGONAL, rgb);
    case HATCH_FILL: return CreateHatchBrush(HS_CROSS, rgb);
    case XHATCH_FILL: return CreateHatchBrush(HS_DIAGCROSS, rgb);
    case INTERLEAVE_FILL: return pattern_brush(Interleave);
    case WIDE_DOT_FILL: return pattern_brush(WideDot);
    case CLOSE_DOT_FILL: return pattern_brush(CloseDot);
    default: return CreateSolidBrush(rgb);  // EMPTY_FILL (in the background colour), SOLID_FILL
    }
}

bool selected_anywhere(const WindowData* pWndData, const BGI__CachedBrush& cached) {
    for (int i = 0; i < BGI__Pages; ++i)
        if (cached.brush[i] && GetCurrentObject(pWndData->hDC[i], OBJ_BRUSH) == cached.brush[i]) return true;
    return false;
}

// hDCMutex held. The page's brush for a fill style (EMPTY_FILL through
// CLOSE_DOT_FILL) and colour, made once and kept.
HBRUSH fill_brush(WindowData* pWndData, int page, int pattern, COLORREF rgb) {
    // EMPTY_FILL shares SOLID_FILL's entries. setfillstyle passes the background colour for it, so
    // EMPTY_FILL over a white background finds or makes a solid white brush.
    if (pattern == EMPTY_FILL) pattern = SOLID_FILL;
    const bool takes_colour = pattern == SOLID_FILL || pattern == LINE_FILL || pattern == LTSLASH_FILL ||
                              pattern == LTBKSLASH_FILL || pattern == HATCH_FILL || pattern == XHATCH_FILL;
    // Brushes that ignore colour are keyed with rgb 0, so one entry serves every colour of that
    // pattern.
    if (!takes_colour) rgb = 0;
    std::vector<BGI__CachedBrush>& cache = pWndData->brushCache;
    auto found = std::find_if(cache.begin(), cache.end(), [&](const BGI__CachedBrush& b) {
        return b.rgb == rgb && b.pattern == pattern;
    });
    if (found == cache.end()) {
        // If every cached brush is selected on some page, nothing is evicted and the cache grows
        // past the limit.
        if (cache.size() >= kCachedBrushes) {
            // The least recently used one no page holds now: a selected
            // brush must not be deleted.
            auto oldest = cache.end();
            for (auto it = cache.begin(); it != cache.end(); ++it) {
                if ((oldest == cache.end() || it->lastUse < oldest->lastUse) && !selected_anywhere(pWndData, *it))
                    oldest = it;
            }
            if (oldest != cache.end()) {
                for (HBRUSH brush : oldest->brush)
                    if (brush) DeleteObject(brush);
                cache.erase(oldest);
            }
        }
        found = cache.insert(cache.end(), BGI__CachedBrush{pattern, rgb, 0, {}});
    }
    // A counter bumped on each lookup: a smaller lastUse means an older use.
    found->lastUse = ++pWndData->brushUses;
    HBRUSH& brush = found->brush[page];
    // Each page's brush is created only on the first request for that page.
    if (!brush) brush = create_fill_brush(pattern, rgb);
    return brush;
}

// hDCMutex held. Selects brush into the page; a user pattern it replaces is
// deleted (each is made for its page), a kept brush stays in the cache.
void select_fill_brush(WindowData* pWndData, int page, HBRUSH brush, bool user_pattern) {
    HGDIOBJ old = SelectObject(pWndData->hDC[page], brush);
    // A user pattern brush lives outside the cache and belongs to one page, so it is deleted when
    // replaced. A cached brush that is replaced is left alive.
    if (old && old == pWndData->userBrush[page]) DeleteObject(old);
    pWndData->userBrush[page] = user_pattern ? brush : nullptr;
}

}  // namespace

// Selecting the stock brush through select_fill_brush also deletes any user pattern brush on each
// page before the cached brushes are freed.
void BGI__ReleaseBrushes(WindowData* pWndData) {
    for (int i = 0; i < BGI__Pages; ++i)
        select_fill_brush(pWndData, i, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), false);
    for (const BGI__CachedBrush& cached : pWndData->brushCache)
        for (HBRUSH brush : cached.brush)
            if (brush) DeleteObject(brush);
    pWndData->brushCache.clear();
}

// The box bounding an ellipse of these radii: centre (100, 50) with radii 30 and 20 gives left 70,
// top 30, right 130, bottom 70.
void CenterToBox(int x, int y, int xradius, int yradius, int* left, int* top, int* right, int* bottom) {
    *left = x - xradius;
    *top = y - yradius;
    *right = x + xradius;
    *bottom = y + yradius;
}

// Angles are in degrees, counter-clockwise from the positive x axis. At 0 degrees from centre
// (100, 100) with xradius 50 the point is (150, 100); at 90 degrees it is (100, 100 - yradius).
void ArcEndPoints(int x, int y, int xradius, int yradius, int stangle, int endangle, int* xstart, int* ystart,
                  int* xend, int* yend) {
    const double pi = 3.141592653589793;
    double start = (pi * stangle) / 180;
    double end = (pi * endangle) / 180;
    // Truncated toward zero; y grows downwards.
    *xstart = x + static_cast<int>(cos(start) * xradius);
    *ystart = y - static_cast<int>(sin(start) * yradius);
    *xend = x + static_cast<int>(cos(end) * xradius);
    *yend = y - static_cast<int>(sin(end) * yradius);
}

extern "C" {

// ---- Colours --------------------------------------------------------------------

int converttorgb(int color) {
    // Values outside 0..15 keep only their low 24 bits, dropping the flag byte that colour_value
    // adds. So the flagged value for RGB(1, 2, 3) comes back as 0x030201.
    if (color < 0 || color > 15) return color & 0x00FFFFFF;
    return static_cast<int>(BGI__Colors[color]);
}

// Each component is masked to one byte. A result equal to a palette entry comes back as that
// entry's number, not as an RGB value.
int COLOR(int r, int g, int b) { return colour_value(RGB(r & 0xFF, g & 0xFF, b & 0xFF)); }

int getmaxcolor(void) { return 15; }

// drawColor is stored before CreateNewPen, which reads it. The text colour is set too, because
// pattern fills paint in the text colour.
void setcolor(int color) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    pWndData->drawColor = color;
    COLORREF rgb = converttorgb(color);
    {
        // The scope ends this lock before CreateNewPen takes its own.
        PageLock lock(pWndData);
        for (int i = 0; i < BGI__Pages; ++i) SetTextColor(pWndData->hDC[i], rgb);
    }
    CreateNewPen();
}

int getcolor(void) { return BGI__GetWindowDataPtr()->drawColor; }

// Only the DCs' background colour changes. An EMPTY_FILL brush already chosen keeps the background
// colour it was made with.
void setbkcolor(int color) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    pWndData->bgColor = color;
    COLORREF rgb = converttorgb(color);
    {
        PageLock lock(pWndData);
        for (int i = 0; i < BGI__Pages; ++i) SetBkColor(pWndData->hDC[i], rgb);
    }
}

int getbkcolor(void) { return BGI__GetWindowDataPtr()->bgColor; }

// ---- Line styles ------------------------------------------------------------------

void setlinestyle(int linestyle, unsigned upattern, int thickness) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    pWndData->lineInfo.linestyle = linestyle;
    pWndData->lineInfo.upattern = upattern;
    pWndData->lineInfo.thickness = thickness;
    CreateNewPen();
}

void getlinesettings(struct linesettingstype* lineinfo) { *lineinfo = BGI__GetWindowDataPtr()->lineInfo; }

// Modes other than COPY_PUT and XOR_PUT leave the held page's raster operation unchanged.
void setwritemode(int mode) {
    HeldPage held;
    HDC hDC = held.dc;
    if (mode == COPY_PUT)
        SetROP2(hDC, R2_COPYPEN);
    else if (mode == XOR_PUT)
        SetROP2(hDC, R2_XORPEN);
    held.release();
}

// ---- Fill styles --------------------------------------------------------------------

void setfillstyle(int pattern, int color) {
    HeldPage held;
    WindowData* pWndData = held.data;
    const COLORREF rgb = converttorgb(color);
    // An out-of-range pattern only records grError. USER_FILL changes nothing here, because user
    // patterns are set by setfillpattern.
    if (pattern < EMPTY_FILL || pattern > USER_FILL) {
        pWndData->error_code = grError;
    } else if (pattern != USER_FILL) {
        // Only the active page gets the new brush, while setfillpattern replaces the brush on
        // every page.
        HBRUSH brush = fill_brush(pWndData, pWndData->ActivePage, pattern,
                                  pattern == EMPTY_FILL ? converttorgb(pWndData->bgColor) : rgb);
        pWndData->fillInfo.pattern = pattern;
        // A converted value of 1..15 (a very dark pure red) would read as a
        // palette number when the fill is drawn: keep it flagged as RGB.
        pWndData->fillInfo.color = (rgb >= 1 && rgb <= 15) ? static_cast<int>(rgb | 0x03000000)
                                                           : static_cast<int>(rgb);
        select_fill_brush(pWndData, pWndData->ActivePage, brush, false);
    }
    held.release();
}

// Eight pattern bytes are read, one per row. Each row is complemented and padded to a 16-bit word,
// so a row of 0xF0 is stored as 0x0F, 0x00.
void setfillpattern(const char* upattern, int color) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    BYTE rows[16];
    for (int i = 0; i < 8; ++i) {
        pWndData->uPattern[i] = upattern[i];
        // The mask keeps one byte where char is signed and ~ widens it to int.
        rows[2 * i] = static_cast<BYTE>(~upattern[i] & 0xFF);
        rows[2 * i + 1] = 0x00;
    }
    pWndData->fillInfo.pattern = USER_FILL;
    pWndData->fillInfo.color = color;
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, rows);
    {
        PageLock lock(pWndData);
        // Each page gets a brush of its own from the same bitmap, because select_fill_brush
        // deletes a replaced user brush per page.
        for (int i = 0; i < BGI__Pages; ++i) select_fill_brush(pWndData, i, CreatePatternBrush(bitmap), true);
    }
    DeleteObject(bitmap);
}

void getfillpattern(char* pattern) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    for (int i = 0; i < 8; ++i) pattern[i] = pWndData->uPattern[i];
}

void getfillsettings(struct fillsettingstype* fillinfo) { *fillinfo = BGI__GetWindowDataPtr()->fillInfo; }

// ---- Viewport and current position ------------------------------------------------------

void setviewport(int left, int top, int right, int bottom, int clip) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    pWndData->viewportInfo = viewporttype{left, top, right, bottom, clip};
    // The clip rectangle uses the absolute window coordinates. A zero clip passes a null region,
    // which removes clipping.
    HRGN region = clip ? CreateRectRgn(left, top, right, bottom) : nullptr;
    {
        PageLock lock(pWndData);
        for (int i = 0; i < BGI__Pages; ++i) {
            SelectClipRgn(pWndData->hDC[i], region);  // GDI keeps a copy
            // Moving the origin makes later drawing coordinates relative to the viewport's corner.
            // The current position is then reset to that corner.
            SetViewportOrgEx(pWndData->hDC[i], left, top, nullptr);
            MoveToEx(pWndData->hDC[i], 0, 0, nullptr);
        }
    }
    if (region) DeleteObject(region);
}

void getviewsettings(struct viewporttype* viewport) { *viewport = BGI__GetWindowDataPtr()->viewportInfo; }

void moveto(int x, int y) {
    HeldPage held;
    HDC hDC = held.dc;
    MoveToEx(hDC, x, y, nullptr);
    held.release();
}

// The offset is added to the held page's current position, in viewport coordinates.
void moverel(int dx, int dy) {
    HeldPage held;
    HDC hDC = held.dc;
    POINT cp;
    GetCurrentPositionEx(hDC, &cp);
    MoveToEx(hDC, cp.x + dx, cp.y + dy, nullptr);
    held.release();
}

// The position is read from the held page's DC, so getx and gety answer relative to the viewport
// origin.
static POINT current_position() {
    HeldPage held;
    HDC hDC = held.dc;
    POINT cp;
    GetCurrentPositionEx(hDC, &cp);
    held.release();
    return cp;
}

int getx(void) { return current_position().x; }

int gety(void) { return current_position().y; }

// ---- Sizes ----------------------------------------------------------------------------------

int getmaxx(void) { return BGI__GetWindowDataPtr()->width - 1; }

// The last row's coordinate: a height of 480 gives 479.
int getmaxy(void) { return BGI__GetWindowDataPtr()->height - 1; }

// The screen width minus a dialog frame on each side, so a client area this wide still fits on the
// screen.
int getmaxwidth(void) { return GetSystemMetrics(SM_CXSCREEN) - 2 * GetSystemMetrics(SM_CXDLGFRAME); }

int getmaxheight(void) {
    // The screen height minus the caption and a top and bottom frame.
    return GetSystemMetrics(SM_CYSCREEN) - (2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION));
}

// The client width plus a dialog frame on each side.
int getwindowwidth(void) { return BGI__GetWindowDataPtr()->width + 2 * GetSystemMetrics(SM_CXDLGFRAME); }

// The caption is counted even for a window opened without a title.
int getwindowheight(void) {
    return BGI__GetWindowDataPtr()->height + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYDLGFRAME);
}

void delay(int msec) {
    // A pacing loop's delay(16 - elapsed) can go negative: that means no
    // wait, not the near-endless wait its DWORD value would ask for.
    if (msec > 0) Sleep(static_cast<DWORD>(msec));
}

// ---- Pixels and arcs --------------------------------------------------------------------------

int getpixel(int x, int y) {
    // A point GetPixel cannot read gives CLR_INVALID, which becomes -1. Any other value becomes a
    // palette number or a flagged RGB value.
    HeldPage held;
    HDC hDC = held.dc;
    COLORREF rgb = GetPixel(hDC, x, y);
    held.release();
    if (rgb == CLR_INVALID) return -1;
    return colour_value(rgb);
}

// The colour is painted at (0, 0) and read back to learn how the display renders it, and then the
// pixel's previous value is put back.
int getdisplaycolor(int color) {
    int saved = getpixel(0, 0);
    putpixel(0, 0, color);
    int shown = getpixel(0, 0);
    putpixel(0, 0, saved);
    return shown;
}

void getarccoords(struct arccoordstype* arccoords) { *arccoords = BGI__GetWindowDataPtr()->arcInfo; }

}  // extern "C"
