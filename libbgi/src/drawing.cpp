// Record access and refresh, outline and filled figures, clearing.
//
// Every drawing call follows the same frame: find the record, compute the
// geometry, take the active page under hDCMutex, draw with GDI in viewport
// coordinates, release, then ask for a repaint of what was touched.
#include <windows.h>

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "bgi/winbgitypes.h"

namespace {

HWND resolve_window(HWND hWnd) {
    if (!hWnd && BGI__CurrentWindow >= 0 && BGI__CurrentWindow < BGI__WindowCount)
        hWnd = BGI__WindowTable[BGI__CurrentWindow];
    return hWnd;
}

RECT refresh_rect(int left, int top, int right, int bottom) { return RECT{left, top, right, bottom}; }

// Fill colour in the text colour around a fill call: pattern brushes paint
// their set bits in it.
struct FillColour {
    HDC hDC;
    WindowData* pWndData;
    FillColour(HDC dc, WindowData* data) : hDC(dc), pWndData(data) {
        SetTextColor(hDC, converttorgb(pWndData->fillInfo.color));
    }
    ~FillColour() { SetTextColor(hDC, converttorgb(pWndData->drawColor)); }
};

std::vector<POINT> to_points(int n_points, const int* points) {
    std::vector<POINT> pts(n_points > 0 ? n_points : 0);
    for (size_t i = 0; i < pts.size(); ++i) pts[i] = POINT{points[2 * i], points[2 * i + 1]};
    return pts;
}

}  // namespace

WindowData* BGI__GetWindowDataPtr(HWND hWnd) {
    hWnd = resolve_window(hWnd);
    if (!hWnd) {
        showerrorbox("Drawing operation was attempted when there was no current window.");
        exit(0);
    }
    return reinterpret_cast<WindowData*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
}

HDC BGI__GetWinbgiDC(HWND hWnd) {
    WindowData* pWndData = BGI__GetWindowDataPtr(hWnd);
    // After the time-out the caller draws anyway.
    WaitForSingleObject(pWndData->hDCMutex, BGI__LockTimeout);
    return pWndData->hDC[pWndData->ActivePage];
}

void BGI__ReleaseWinbgiDC(HWND hWnd) { ReleaseMutex(BGI__GetWindowDataPtr(hWnd)->hDCMutex); }

void RefreshWindow(RECT* rect) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    if (rect) {
        HDC hDC = BGI__GetWinbgiDC();
        LPtoDP(hDC, reinterpret_cast<POINT*>(rect), 2);
        BGI__ReleaseWinbgiDC();
        if (!pWndData->refreshing) return;
    }
    if (pWndData->VisualPage == pWndData->ActivePage) InvalidateRect(pWndData->hWnd, rect, FALSE);
}

extern "C" {

void refreshbgi(int left, int top, int right, int bottom) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    // Inclusive corners: the right column and bottom row are repainted too.
    RECT rect = {std::min(left, right), std::min(top, bottom), std::max(left, right) + 1,
                 std::max(top, bottom) + 1};
    HDC hDC = BGI__GetWinbgiDC();
    LPtoDP(hDC, reinterpret_cast<POINT*>(&rect), 2);
    BGI__ReleaseWinbgiDC();
    if (pWndData->VisualPage == pWndData->ActivePage) InvalidateRect(pWndData->hWnd, &rect, FALSE);
}

void refreshallbgi(void) { RefreshWindow(nullptr); }

// ---- Outline figures ----------------------------------------------------------

void line(int x1, int y1, int x2, int y2) {
    BGI__GetWindowDataPtr();
    HDC hDC = BGI__GetWinbgiDC();
    POINT old;
    MoveToEx(hDC, x1, y1, &old);
    LineTo(hDC, x2, y2);
    MoveToEx(hDC, old.x, old.y, nullptr);
    BGI__ReleaseWinbgiDC();
    RECT rect = refresh_rect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1);
    RefreshWindow(&rect);
}

static void line_from_cp(int x, int y, bool relative) {
    BGI__GetWindowDataPtr();
    HDC hDC = BGI__GetWinbgiDC();
    POINT cp;
    GetCurrentPositionEx(hDC, &cp);
    if (relative) {
        x += cp.x;
        y += cp.y;
    }
    LineTo(hDC, x, y);
    BGI__ReleaseWinbgiDC();
    RECT rect = refresh_rect(std::min<int>(cp.x, x), std::min<int>(cp.y, y), std::max<int>(cp.x, x) + 1,
                             std::max<int>(cp.y, y) + 1);
    RefreshWindow(&rect);
}

void lineto(int x, int y) { line_from_cp(x, y, false); }

void linerel(int dx, int dy) { line_from_cp(dx, dy, true); }

void rectangle(int left, int top, int right, int bottom) {
    BGI__GetWindowDataPtr();
    const POINT outline[5] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
    HDC hDC = BGI__GetWinbgiDC();
    Polyline(hDC, outline, 5);
    BGI__ReleaseWinbgiDC();
    RECT rect = refresh_rect(left, top, right + 1, bottom + 1);
    RefreshWindow(&rect);
}

void drawpoly(int n_points, const int* points) {
    BGI__GetWindowDataPtr();
    std::vector<POINT> pts = to_points(n_points, points);
    HDC hDC = BGI__GetWinbgiDC();
    Polyline(hDC, pts.data(), static_cast<int>(pts.size()));
    BGI__ReleaseWinbgiDC();
    RefreshWindow(nullptr);
}

void circle(int x, int y, int radius) {
    BGI__GetWindowDataPtr();
    int left, top, right, bottom;
    CenterToBox(x, y, radius, radius, &left, &top, &right, &bottom);
    HDC hDC = BGI__GetWinbgiDC();
    Arc(hDC, left, top, right, bottom, x + radius, y, x + radius, y);
    BGI__ReleaseWinbgiDC();
    RECT rect = refresh_rect(left, top, right + 1, bottom + 1);
    RefreshWindow(&rect);
}

static void elliptic_arc(int x, int y, int stangle, int endangle, int xradius, int yradius, bool record) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    int left, top, right, bottom, xstart, ystart, xend, yend;
    CenterToBox(x, y, xradius, yradius, &left, &top, &right, &bottom);
    ArcEndPoints(x, y, xradius, yradius, stangle, endangle, &xstart, &ystart, &xend, &yend);
    HDC hDC = BGI__GetWinbgiDC();
    Arc(hDC, left, top, right, bottom, xstart, ystart, xend, yend);
    BGI__ReleaseWinbgiDC();
    RECT rect = refresh_rect(left, top, right + 1, bottom + 1);
    RefreshWindow(&rect);
    if (record) pWndData->arcInfo = arccoordstype{x, y, xstart, ystart, xend, yend};
}

void arc(int x, int y, int stangle, int endangle, int radius) {
    elliptic_arc(x, y, stangle, endangle, radius, radius, true);
}

void ellipse(int x, int y, int stangle, int endangle, int xradius, int yradius) {
    elliptic_arc(x, y, stangle, endangle, xradius, yradius, false);
}

// ---- Filled figures ----------------------------------------------------------

void bar(int left, int top, int right, int bottom) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    RECT area = {left, top, right, bottom};
    HDC hDC = BGI__GetWinbgiDC();
    {
        FillColour fill(hDC, pWndData);
        FillRect(hDC, &area, static_cast<HBRUSH>(GetCurrentObject(hDC, OBJ_BRUSH)));
    }
    BGI__ReleaseWinbgiDC();
    RECT rect = refresh_rect(left, top, right + 1, bottom + 1);
    RefreshWindow(&rect);
}

void bar3d(int left, int top, int right, int bottom, int depth, int topflag) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    const int dy = static_cast<int>(depth * 0.5773502691896257);  // tan 30 degrees, truncated
    HDC hDC = BGI__GetWinbgiDC();
    {
        FillColour fill(hDC, pWndData);
        Rectangle(hDC, left, top, right, bottom);
    }
    if (depth != 0) {
        const POINT side[4] = {{right, bottom}, {right + depth, bottom - dy}, {right + depth, top - dy}, {right, top}};
        Polyline(hDC, side, 4);
    }
    if (topflag != 0) {
        const POINT roof[3] = {{right + depth, top - dy}, {left + depth, top - dy}, {left, top}};
        Polyline(hDC, roof, 3);
    }
    BGI__ReleaseWinbgiDC();
    RECT rect = refresh_rect(left, top - dy, right + depth + 1, bottom + 1);
    RefreshWindow(&rect);
}

void fillellipse(int x, int y, int xradius, int yradius) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    int left, top, right, bottom;
    CenterToBox(x, y, xradius, yradius, &left, &top, &right, &bottom);
    HDC hDC = BGI__GetWinbgiDC();
    {
        FillColour fill(hDC, pWndData);
        Ellipse(hDC, left, top, right, bottom);
    }
    BGI__ReleaseWinbgiDC();
    RECT rect = refresh_rect(left, top, right + 1, bottom + 1);
    RefreshWindow(&rect);
}

void fillpoly(int n_points, const int* points) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    std::vector<POINT> pts = to_points(n_points, points);
    HDC hDC = BGI__GetWinbgiDC();
    {
        FillColour fill(hDC, pWndData);
        Polygon(hDC, pts.data(), static_cast<int>(pts.size()));
    }
    BGI__ReleaseWinbgiDC();
    RefreshWindow(nullptr);
}

void floodfill(int x, int y, int border) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    HDC hDC = BGI__GetWinbgiDC();
    {
        FillColour fill(hDC, pWndData);
        FloodFill(hDC, x, y, converttorgb(border));
    }
    BGI__ReleaseWinbgiDC();
    RefreshWindow(nullptr);
}

void sector(int x, int y, int stangle, int endangle, int xradius, int yradius) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    int left, top, right, bottom, xstart, ystart, xend, yend;
    CenterToBox(x, y, xradius, yradius, &left, &top, &right, &bottom);
    ArcEndPoints(x, y, xradius, yradius, stangle, endangle, &xstart, &ystart, &xend, &yend);
    HDC hDC = BGI__GetWinbgiDC();
    {
        FillColour fill(hDC, pWndData);
        Pie(hDC, left, top, right, bottom, xstart, ystart, xend, yend);
    }
    BGI__ReleaseWinbgiDC();
    RECT rect = refresh_rect(left, top, right + 1, bottom + 1);
    RefreshWindow(&rect);
}

void pieslice(int x, int y, int stangle, int endangle, int radius) {
    sector(x, y, stangle, endangle, radius, radius);
}

void putpixel(int x, int y, int color) {
    BGI__GetWindowDataPtr();
    COLORREF rgb = converttorgb(color);
    HDC hDC = BGI__GetWinbgiDC();
    SetPixelV(hDC, x, y, rgb);
    BGI__ReleaseWinbgiDC();
    RECT rect = refresh_rect(x, y, x + 1, y + 1);
    RefreshWindow(&rect);
}

void cleardevice(void) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    COLORREF background = converttorgb(pWndData->bgColor);
    HDC hDC = BGI__GetWinbgiDC();
    POINT corner = {0, 0};
    DPtoLP(hDC, &corner, 1);
    // The whole page in viewport coordinates, wherever the origin lies.
    RECT page = {corner.x, corner.y, corner.x + pWndData->width, corner.y + pWndData->height};
    HRGN saved = CreateRectRgn(0, 0, 5, 5);
    bool clipped = GetClipRgn(hDC, saved) != 0;
    if (clipped) SelectClipRgn(hDC, nullptr);
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(hDC, &page, brush);
    DeleteObject(brush);
    moveto(corner.x, corner.y);  // hDCMutex is re-entrant
    if (clipped) SelectClipRgn(hDC, saved);
    DeleteObject(saved);
    BGI__ReleaseWinbgiDC();
    RefreshWindow(nullptr);
}

void clearviewport(void) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    COLORREF background = converttorgb(pWndData->bgColor);
    const viewporttype& vp = pWndData->viewportInfo;
    RECT area = {0, 0, vp.right - vp.left, vp.bottom - vp.top};
    HDC hDC = BGI__GetWinbgiDC();
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(hDC, &area, brush);
    DeleteObject(brush);
    BGI__ReleaseWinbgiDC();
    moveto(0, 0);
    RefreshWindow(nullptr);
}

}  // extern "C"
