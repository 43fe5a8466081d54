// Record access and refresh, outline and filled figures, clearing, image
// blocks, image files, picture files and printing.
//
// Every drawing call follows the same frame: find the record, compute the
// geometry, take the active page under hDCMutex, draw with GDI in viewport
// coordinates, release, then ask for a repaint of what was touched.
#include <windows.h>
#include <olectl.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "bgi/dibapi.h"
#include "bgi/winbgitypes.h"
#include "page_lock.h"

namespace {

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
    if (hWnd) return reinterpret_cast<WindowData*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    // This runs once per drawing call: one load, no lock.
    if (WindowData* pWndData = BGI__CurrentWindowData.load(std::memory_order_acquire)) return pWndData;
    showerrorbox("Drawing operation was attempted when there was no current window.");
    exit(0);
}

HDC BGI__GetWinbgiDC(HWND hWnd) {
    WindowData* pWndData = BGI__GetWindowDataPtr(hWnd);
    // After the time-out the caller draws anyway. Callers inside the library
    // use PageLock, which knows whether it got the lock.
    WaitForSingleObject(pWndData->hDCMutex, BGI__LockTimeout);
    return pWndData->hDC[pWndData->ActivePage];
}

// Releasing a mutex the thread does not own fails and changes nothing.
void BGI__ReleaseWinbgiDC(HWND hWnd) { ReleaseMutex(BGI__GetWindowDataPtr(hWnd)->hDCMutex); }

void RefreshWindow(RECT* rect) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    if (rect) {
        PageLock lock(pWndData);
        LPtoDP(pWndData->hDC[pWndData->ActivePage], reinterpret_cast<POINT*>(rect), 2);
        lock.release();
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
    {
        PageLock lock(pWndData);
        LPtoDP(pWndData->hDC[pWndData->ActivePage], reinterpret_cast<POINT*>(&rect), 2);
    }
    if (pWndData->VisualPage == pWndData->ActivePage) InvalidateRect(pWndData->hWnd, &rect, FALSE);
}

void refreshallbgi(void) { RefreshWindow(nullptr); }

// ---- Outline figures ----------------------------------------------------------

void line(int x1, int y1, int x2, int y2) {
    HeldPage page;
    POINT old;
    MoveToEx(page.dc, x1, y1, &old);
    LineTo(page.dc, x2, y2);
    MoveToEx(page.dc, old.x, old.y, nullptr);
    page.release_and_refresh_outline(x1, y1, x2, y2);
}

static void line_from_cp(int x, int y, bool relative) {
    HeldPage page;
    POINT cp;
    GetCurrentPositionEx(page.dc, &cp);
    if (relative) {
        x += cp.x;
        y += cp.y;
    }
    LineTo(page.dc, x, y);
    page.release_and_refresh_outline(cp.x, cp.y, x, y);
}

void lineto(int x, int y) { line_from_cp(x, y, false); }

void linerel(int dx, int dy) { line_from_cp(dx, dy, true); }

void rectangle(int left, int top, int right, int bottom) {
    const POINT outline[5] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
    HeldPage page;
    Polyline(page.dc, outline, 5);
    page.release_and_refresh_outline(left, top, right, bottom);
}

void drawpoly(int n_points, const int* points) {
    std::vector<POINT> pts = to_points(n_points, points);
    HeldPage page;
    Polyline(page.dc, pts.data(), static_cast<int>(pts.size()));
    page.release_and_refresh_all();
}

void circle(int x, int y, int radius) {
    int left, top, right, bottom;
    CenterToBox(x, y, radius, radius, &left, &top, &right, &bottom);
    HeldPage page;
    Arc(page.dc, left, top, right, bottom, x + radius, y, x + radius, y);
    page.release_and_refresh_outline(left, top, right, bottom);
}

static void elliptic_arc(int x, int y, int stangle, int endangle, int xradius, int yradius, bool record) {
    int left, top, right, bottom, xstart, ystart, xend, yend;
    CenterToBox(x, y, xradius, yradius, &left, &top, &right, &bottom);
    ArcEndPoints(x, y, xradius, yradius, stangle, endangle, &xstart, &ystart, &xend, &yend);
    HeldPage page;
    Arc(page.dc, left, top, right, bottom, xstart, ystart, xend, yend);
    page.release_and_refresh_outline(left, top, right, bottom);
    if (record) page.data->arcInfo = arccoordstype{x, y, xstart, ystart, xend, yend};
}

void arc(int x, int y, int stangle, int endangle, int radius) {
    elliptic_arc(x, y, stangle, endangle, radius, radius, true);
}

void ellipse(int x, int y, int stangle, int endangle, int xradius, int yradius) {
    elliptic_arc(x, y, stangle, endangle, xradius, yradius, false);
}

// ---- Filled figures ----------------------------------------------------------

void bar(int left, int top, int right, int bottom) {
    RECT area = {left, top, right, bottom};
    HeldPage page;
    {
        FillColour fill(page.dc, page.data);
        FillRect(page.dc, &area, static_cast<HBRUSH>(GetCurrentObject(page.dc, OBJ_BRUSH)));
    }
    page.release_and_refresh(left, top, right, bottom);
}

void bar3d(int left, int top, int right, int bottom, int depth, int topflag) {
    const int dy = static_cast<int>(depth * 0.5773502691896257);  // tan 30 degrees, truncated
    HeldPage page;
    {
        FillColour fill(page.dc, page.data);
        Rectangle(page.dc, left, top, right, bottom);
    }
    if (depth != 0) {
        const POINT side[4] = {{right, bottom}, {right + depth, bottom - dy}, {right + depth, top - dy}, {right, top}};
        Polyline(page.dc, side, 4);
    }
    if (topflag != 0) {
        const POINT roof[3] = {{right + depth, top - dy}, {left + depth, top - dy}, {left, top}};
        Polyline(page.dc, roof, 3);
    }
    // The faces' whole extent, whichever way the corners and the depth run.
    page.release_and_refresh_outline(std::min({left, right, left + depth, right + depth}),
                             std::min({top, bottom, top - dy, bottom - dy}),
                             std::max({left, right, left + depth, right + depth}),
                             std::max({top, bottom, top - dy, bottom - dy}));
}

void fillellipse(int x, int y, int xradius, int yradius) {
    int left, top, right, bottom;
    CenterToBox(x, y, xradius, yradius, &left, &top, &right, &bottom);
    HeldPage page;
    {
        FillColour fill(page.dc, page.data);
        Ellipse(page.dc, left, top, right, bottom);
    }
    page.release_and_refresh_outline(left, top, right, bottom);
}

void fillpoly(int n_points, const int* points) {
    std::vector<POINT> pts = to_points(n_points, points);
    HeldPage page;
    {
        FillColour fill(page.dc, page.data);
        Polygon(page.dc, pts.data(), static_cast<int>(pts.size()));
    }
    page.release_and_refresh_all();
}

// GDI's flood fill: the 4-connected area around the seed, up to the border colour.
void floodfill(int x, int y, int border) {
    HeldPage page;
    {
        FillColour fill(page.dc, page.data);
        FloodFill(page.dc, x, y, converttorgb(border));
    }
    page.release_and_refresh_all();
}

void sector(int x, int y, int stangle, int endangle, int xradius, int yradius) {
    int left, top, right, bottom, xstart, ystart, xend, yend;
    CenterToBox(x, y, xradius, yradius, &left, &top, &right, &bottom);
    ArcEndPoints(x, y, xradius, yradius, stangle, endangle, &xstart, &ystart, &xend, &yend);
    HeldPage page;
    {
        FillColour fill(page.dc, page.data);
        Pie(page.dc, left, top, right, bottom, xstart, ystart, xend, yend);
    }
    page.release_and_refresh_outline(left, top, right, bottom);
}

void pieslice(int x, int y, int stangle, int endangle, int radius) {
    sector(x, y, stangle, endangle, radius, radius);
}

void putpixel(int x, int y, int color) {
    COLORREF rgb = converttorgb(color);
    HeldPage page;
    SetPixelV(page.dc, x, y, rgb);
    page.release_and_refresh(x, y, x, y);
}

void cleardevice(void) {
    HeldPage held;
    WindowData* pWndData = held.data;
    HDC hDC = held.dc;
    COLORREF background = converttorgb(pWndData->bgColor);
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
    held.release_and_refresh_all();
}

void clearviewport(void) {
    HeldPage held;
    const viewporttype& vp = held.data->viewportInfo;
    RECT area = {0, 0, vp.right - vp.left, vp.bottom - vp.top};
    HBRUSH brush = CreateSolidBrush(converttorgb(held.data->bgColor));
    FillRect(held.dc, &area, brush);
    DeleteObject(brush);
    held.release();
    moveto(0, 0);
    RefreshWindow(nullptr);
}

}  // extern "C"

// ---- Image blocks and image files ----------------------------------------------
//
// An image block is the BITMAP record of a page-compatible bitmap (its bmBits
// pointing at the block's own pixel area) followed by that bitmap's rows as
// GetBitmapBits gives them. putimage reads the pixels through bmBits.

namespace {

const DWORD kPutRasterOps[] = {SRCCOPY, SRCINVERT, SRCPAINT, SRCAND, NOTSRCCOPY};

int span(int from, int to) { return abs(to - from) + 1; }

// A memory DC holding a fresh bitmap compatible with `page`, both deleted on
// the way out; ok() is false when either could not be made.
class ScratchBitmap {
 public:
    ScratchBitmap(HDC page, int width, int height)
        : dc(CreateCompatibleDC(page)), bitmap(CreateCompatibleBitmap(page, width, height)) {
        if (dc && bitmap) previous = SelectObject(dc, bitmap);
    }
    ~ScratchBitmap() {
        if (previous) SelectObject(dc, previous);
        if (bitmap) DeleteObject(bitmap);
        if (dc) DeleteDC(dc);
    }
    ScratchBitmap(const ScratchBitmap&) = delete;
    ScratchBitmap& operator=(const ScratchBitmap&) = delete;
    bool ok() const { return previous != nullptr; }

    HDC const dc;
    HBITMAP const bitmap;

 private:
    HGDIOBJ previous = nullptr;
};

int clamp_into(int value, int size) { return value < 0 ? 0 : (value >= size ? size - 1 : value); }

// A block's pixels as a top-down 32-bit DIB, which is the layout of a
// 32-bit page-compatible bitmap's rows.
BITMAPINFO block_format(int width, int height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Copies the page's pixels of the width x height rectangle at (left, top),
// viewport coordinates, straight into the block: the whole page in one
// GetBitmapBits, any other rectangle row by row. Pixels beyond the page are
// black. False, with nothing written, when the page is not 32 bits deep.
bool copy_page_into_block(HDC page, int left, int top, int width, int height, void* block) {
    HBITMAP page_bitmap = static_cast<HBITMAP>(GetCurrentObject(page, OBJ_BITMAP));
    BITMAP pb = {};
    if (!page_bitmap || !GetObjectA(page_bitmap, sizeof pb, &pb) || pb.bmBitsPixel != 32) return false;
    POINT corner = {left, top};
    LPtoDP(page, &corner, 1);

    BITMAP* header = static_cast<BITMAP*>(block);
    *header = BITMAP{0, width, height, width * 4, 1, 32, static_cast<char*>(block) + sizeof(BITMAP)};
    char* pixels = static_cast<char*>(header->bmBits);
    const size_t row_bytes = static_cast<size_t>(width) * 4;
    if (corner.x == 0 && corner.y == 0 && width == pb.bmWidth && height == pb.bmHeight &&
        pb.bmWidthBytes == width * 4) {
        GetBitmapBits(page_bitmap, static_cast<LONG>(row_bytes * height), pixels);
        return true;
    }
    // One page row at a time, bottom-up numbering: scan 0 is the last row.
    BITMAPINFO row_format = block_format(pb.bmWidth, 1);
    row_format.bmiHeader.biHeight = pb.bmHeight;
    const bool whole_rows = corner.x == 0 && width == pb.bmWidth;
    std::vector<uint32_t> page_row(whole_rows ? 0 : pb.bmWidth);
    const long long first = std::max(0LL, -static_cast<long long>(corner.x));
    const long long last = std::min<long long>(width, static_cast<long long>(pb.bmWidth) - corner.x);
    for (int row = 0; row < height; ++row) {
        char* to = pixels + row * row_bytes;
        const long long y = static_cast<long long>(corner.y) + row;
        if (y < 0 || y >= pb.bmHeight || first >= last) {
            memset(to, 0, row_bytes);
            continue;
        }
        const UINT scan = static_cast<UINT>(pb.bmHeight - 1 - y);
        if (whole_rows) {
            GetDIBits(page, page_bitmap, scan, 1, to, &row_format, DIB_RGB_COLORS);
            continue;
        }
        GetDIBits(page, page_bitmap, scan, 1, page_row.data(), &row_format, DIB_RGB_COLORS);
        memset(to, 0, row_bytes);
        memcpy(to + first * 4, page_row.data() + corner.x + first, static_cast<size_t>(last - first) * 4);
    }
    return true;
}

// A block of the page's own size and format put at its corner, where no
// clip region cuts it, replaces the page: copied in one SetBitmapBits.
bool copy_block_over_page(HDC page, int left, int top, const BITMAP* block) {
    HBITMAP page_bitmap = static_cast<HBITMAP>(GetCurrentObject(page, OBJ_BITMAP));
    BITMAP pb = {};
    if (!page_bitmap || !GetObjectA(page_bitmap, sizeof pb, &pb)) return false;
    if (block->bmWidth != pb.bmWidth || block->bmHeight != pb.bmHeight || block->bmBitsPixel != pb.bmBitsPixel ||
        block->bmWidthBytes != pb.bmWidthBytes)
        return false;
    POINT corner = {left, top};
    LPtoDP(page, &corner, 1);
    RECT clip;
    if (corner.x != 0 || corner.y != 0 || GetClipBox(page, &clip) != SIMPLEREGION) return false;
    LPtoDP(page, reinterpret_cast<POINT*>(&clip), 2);
    if (clip.left > 0 || clip.top > 0 || clip.right < pb.bmWidth || clip.bottom < pb.bmHeight) return false;
    SetBitmapBits(page_bitmap, static_cast<DWORD>(pb.bmWidthBytes * pb.bmHeight), block->bmBits);
    return true;
}

}  // namespace

extern "C" {

unsigned int imagesize(int left, int top, int right, int bottom) {
    BITMAP bm = {};
    {
        HeldPage held;
        ScratchBitmap scratch(held.dc, span(left, right), span(top, bottom));
        held.release();
        if (scratch.bitmap) GetObjectA(scratch.bitmap, sizeof bm, &bm);
    }
    return static_cast<unsigned int>(bm.bmHeight * bm.bmWidthBytes + sizeof(BITMAP));
}

void getimage(int left, int top, int right, int bottom, void* bitmap) {
    const int width = span(left, right), height = span(top, bottom);
    HeldPage held;
    if (copy_page_into_block(held.dc, left, top, width, height, bitmap)) return;
    {
        // A page of another depth: through a bitmap of its own format.
        ScratchBitmap scratch(held.dc, width, height);
        if (scratch.ok()) {
            BitBlt(scratch.dc, 0, 0, width, height, held.dc, left, top, SRCCOPY);
            BITMAP* header = static_cast<BITMAP*>(bitmap);
            GetObjectA(scratch.bitmap, sizeof(BITMAP), header);
            header->bmBits = static_cast<char*>(bitmap) + sizeof(BITMAP);
            GetBitmapBits(scratch.bitmap, header->bmWidthBytes * header->bmHeight, header->bmBits);
        }
    }
}

// Only the block's rectangle is repainted, and only when the page is shown
// and refreshing is on; an unknown operation draws and repaints nothing.
void putimage(int left, int top, void* bitmap, int op) {
    const BITMAP* header = static_cast<const BITMAP*>(bitmap);
    const int width = header->bmWidth, height = header->bmHeight;
    if (op < COPY_PUT || op > NOT_PUT || width <= 0 || height <= 0) {
        BGI__GetWindowDataPtr();  // no current window: the usual message
        return;
    }
    HeldPage held;
    if (op == COPY_PUT && copy_block_over_page(held.dc, left, top, header)) {
        // the whole page, nothing clipped: one copy
    } else if (header->bmBitsPixel == 32 && header->bmWidthBytes == width * 4) {
        // Straight from the block onto the page, clipped by the page's clip region.
        const BITMAPINFO format = block_format(width, height);
        StretchDIBits(held.dc, left, top, width, height, 0, 0, width, height, header->bmBits, &format,
                      DIB_RGB_COLORS, kPutRasterOps[op]);
    } else {
        ScratchBitmap scratch(held.dc, width, height);
        if (scratch.ok()) {
            SetBitmapBits(scratch.bitmap, static_cast<DWORD>(header->bmHeight * header->bmWidthBytes), header->bmBits);
            BitBlt(held.dc, left, top, width, height, scratch.dc, 0, 0, kPutRasterOps[op]);
        }
    }
    held.release_and_refresh(left, top, left + width - 1, top + height - 1);
}

void writeimagefile(const char* filename, int left, int top, int right, int bottom, bool active, HWND hwnd) {
    char chosen[MAX_PATH + 1] = {};
    if (!filename) {
        OPENFILENAMEA ofn = {};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = "Bitmap files (*.bmp)\0*.BMP\0";  // the literal adds the second NUL
        ofn.lpstrFile = chosen;
        ofn.nMaxFile = sizeof chosen;
        ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN;
        if (!GetSaveFileNameA(&ofn)) return;
        const size_t length = strlen(chosen);
        if (length < 4 || (chosen[length - 4] != '.' && length <= 255)) strcat(chosen, ".BMP");
        filename = chosen;
    }

    WindowData* pWndData = BGI__GetWindowDataPtr(hwnd);
    PageLock lock(pWndData);  // after the time-out, save anyway
    HDC source = pWndData->hDC[active ? pWndData->ActivePage : pWndData->VisualPage];
    left = clamp_into(left, pWndData->width);
    right = clamp_into(right, pWndData->width);
    top = clamp_into(top, pWndData->height);
    bottom = clamp_into(bottom, pWndData->height);
    const int width = span(left, right), height = span(top, bottom);

    HANDLE dib = nullptr;
    {
        ScratchBitmap scratch(source, width, height);
        if (scratch.ok()) {
            BitBlt(scratch.dc, 0, 0, width, height, source, left, top, SRCCOPY);
            dib = BitmapToDIB(scratch.bitmap, nullptr);
        }
        SaveDIB(dib, filename);  // a failed save is silent
        lock.release();
        DestroyDIB(dib);
    }
}

}  // extern "C"

// ---- Picture files ------------------------------------------------------------

// The picture in a file, through the platform's picture loader (a stream over
// a global memory block); null when the file cannot be read or is no picture
// the loader knows. Only running out of memory is reported.
static IPicture* readipicture(const char* filename) {
    HANDLE file = CreateFileA(filename, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    DWORD size = GetFileSize(file, nullptr);
    if (size == 0xFFFFFFFF) {
        CloseHandle(file);
        return nullptr;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block) {
        CloseHandle(file);
        showerrorbox("Insufficient memory to read image");
        return nullptr;
    }
    void* bytes = GlobalLock(block);
    DWORD read = 0;
    BOOL ok = FALSE;
    if (bytes) {
        ok = ReadFile(file, bytes, size, &read, nullptr);
        GlobalUnlock(block);
    }
    CloseHandle(file);
    if (!bytes || !ok || read < size) {
        GlobalFree(block);
        return nullptr;
    }
    IStream* stream = nullptr;
    HRESULT hr = CreateStreamOnHGlobal(block, TRUE, &stream);
    if (!stream) {
        GlobalFree(block);
        return nullptr;
    }
    if (FAILED(hr)) {
        stream->Release();  // frees the block too
        return nullptr;
    }
    IPicture* picture = nullptr;
    hr = OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture, reinterpret_cast<void**>(&picture));
    stream->Release();  // the block goes with it
    if (FAILED(hr)) {
        if (picture) picture->Release();
        return nullptr;
    }
    return picture;
}

extern "C" {

void readimagefile(const char* filename, int left, int top, int right, int bottom) {
    char chosen[MAX_PATH + 1] = {0};
    if (!filename) {
        if (!BGI__AskImageFileName(chosen, sizeof chosen)) return;  // cancelled
        filename = chosen;
    }
    IPicture* picture = readipicture(filename);
    if (!picture) return;
    // Either corner may come first; the picture fills the rectangle whatever
    // its own shape. (Sizes in 64 bits: far-apart corners do not overflow.)
    const long long width = llabs(static_cast<long long>(right) - left) + 1;
    const long long height = llabs(static_cast<long long>(bottom) - top) + 1;
    OLE_XSIZE_HIMETRIC full_width = 0;
    OLE_YSIZE_HIMETRIC full_height = 0;
    picture->get_Width(&full_width);
    picture->get_Height(&full_height);
    {
        HeldPage page;
        // HIMETRIC pictures are addressed from their bottom edge upwards
        picture->Render(page.dc, left, top, static_cast<LONG>(std::min(width, 0x7FFFFFFFLL)),
                        static_cast<LONG>(std::min(height, 0x7FFFFFFFLL)), 0, full_height, full_width, -full_height,
                        nullptr);
    }
    picture->Release();
    RefreshWindow(nullptr);
}

}  // extern "C"

// ---- Printing ---------------------------------------------------------------
//
// The dialogs come first, before the page lock; the lock is then held from
// the copy of the page until the job has been handed to the spooler.

namespace {

// Fills `pd_Printer` with the printer chosen now and a DC for it; false when
// there is no printer or the dialog was cancelled. The first time the choice
// starts from the default printer; later the dialog opens on the last one.
bool BGI__ChoosePrinter(PRINTDLGA& pd_Printer) {
    if (!pd_Printer.hDevMode && !pd_Printer.hDevNames) {
        pd_Printer = PRINTDLGA{};
        pd_Printer.lStructSize = sizeof(PRINTDLGA);
        pd_Printer.Flags = PD_RETURNDEFAULT;
        if (!PrintDlgA(&pd_Printer)) return false;
        pd_Printer.Flags &= ~PD_RETURNDEFAULT;
    }
    pd_Printer.Flags |= PD_RETURNDC;
    pd_Printer.hDC = nullptr;
    return PrintDlgA(&pd_Printer) && pd_Printer.hDC;
}

}  // namespace

extern "C" void printimage(const char* title, double width_inches, double border_left_inches,
                           double border_top_inches, int left, int top, int right, int bottom, bool active,
                           HWND hwnd) {
    static PRINTDLGA pd_Printer;  // the choice, kept for the whole process
    // Each window prints from its own thread: one choice at a time, or two
    // dialogs at once would free each other's device-mode blocks.
    static std::mutex choice_lock;
    HDC hPrinterDC;
    {
        std::lock_guard<std::mutex> hold(choice_lock);
        if (!BGI__ChoosePrinter(pd_Printer)) return;
        hPrinterDC = pd_Printer.hDC;
        pd_Printer.hDC = nullptr;
    }

    WindowData* pWndData = BGI__GetWindowDataPtr(hwnd);
    PageLock lock(pWndData);  // after the time-out, print anyway
    HDC hSource = pWndData->hDC[active ? pWndData->ActivePage : pWndData->VisualPage];
    left = std::clamp(left, 0, pWndData->width - 1);
    right = std::clamp(right, 0, pWndData->width - 1);
    top = std::clamp(top, 0, pWndData->height - 1);
    bottom = std::clamp(bottom, 0, pWndData->height - 1);
    // The copy starts at (left, top) whichever way the corners were given.
    const int w = abs(right - left) + 1;
    const int h = abs(bottom - top) + 1;
    HDC hCopyDC = CreateCompatibleDC(hSource);
    HBITMAP hCopy = CreateCompatibleBitmap(hSource, w, h);
    HGDIOBJ hOldCopy = SelectObject(hCopyDC, hCopy);
    BitBlt(hCopyDC, 0, 0, w, h, hSource, left, top, SRCCOPY);

    const int pixels_per_inch_x = GetDeviceCaps(hPrinterDC, LOGPIXELSX);
    const int pixels_per_inch_y = GetDeviceCaps(hPrinterDC, LOGPIXELSY);
    // One window pixel prints square even where the two resolutions differ.
    const double factor_x = pixels_per_inch_x * width_inches / w;
    const double factor_y = pixels_per_inch_y * factor_x / pixels_per_inch_x;

    DOCINFOA di{};
    di.cbSize = sizeof(DOCINFOA);
    di.lpszDocName = "Windows BGI";
    if (StartDocA(hPrinterDC, &di) > 0) {
        StartPage(hPrinterDC);
        const char* text = title ? title : pWndData->title.c_str();
        const int titlelen = static_cast<int>(strlen(text));
        if (titlelen > 0) {
            TextOutA(hPrinterDC, static_cast<int>(pixels_per_inch_x * border_left_inches),
                     static_cast<int>(pixels_per_inch_y * border_top_inches), text, titlelen);
            border_top_inches += 0.25;
        }
        if (GetDeviceCaps(hPrinterDC, RASTERCAPS) & RC_BITBLT) {
            StretchBlt(hPrinterDC, static_cast<int>(pixels_per_inch_x * border_left_inches),
                       static_cast<int>(pixels_per_inch_y * border_top_inches), static_cast<int>(w * factor_x),
                       static_cast<int>(h * factor_y), hCopyDC, 0, 0, w, h, SRCCOPY);
        }
        EndPage(hPrinterDC);
        EndDoc(hPrinterDC);
    }

    lock.release();
    SelectObject(hCopyDC, hOldCopy);
    DeleteObject(hCopy);
    DeleteDC(hCopyDC);
    // Only the choice is kept between calls; every call gets a DC of its own.
    DeleteDC(hPrinterDC);
}
