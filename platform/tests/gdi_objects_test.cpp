// Objects, selection, stock objects, bitmaps and device capabilities.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "gdi/gdi_backend.h"

namespace {

// Fails the current test without stopping it when GetObjectA does not fill the whole struct; the
// zero-initialised struct is returned either way, so later checks after a failed read see zero
// fields.
BITMAP bitmap_info(HBITMAP b) {
  BITMAP bm{};
  EXPECT_EQ(GetObjectA(b, sizeof bm, &bm), static_cast<int>(sizeof bm));
  return bm;
}

// A memory DC made with no reference DC starts with a 1x1, 1-bit bitmap selected, and BITSPIXEL
// reports that depth; the second DeleteDC checks that a freed DC handle is refused.
TEST(GdiObjects, FreshMemoryDcHoldsOneByOneMonochromeBitmap) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  BITMAP bm = bitmap_info(static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP)));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 1);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));  // the handle is gone
}

// CreateCompatibleBitmap takes its format from the bitmap the DC currently holds. Worked numbers:
// 5 pixels at 32 bits are 20 bytes per row, while 5 pixels at 1 bit are 5 bits, rounded up to one
// 16-bit word, so 2 bytes.
TEST(GdiObjects, CompatibleBitmapFollowsWhatTheDcHolds) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP colour = CreateCompatibleBitmap(screen, 5, 3);
  HBITMAP mono = CreateCompatibleBitmap(mem, 5, 3);  // fresh memory DC: monochrome
  BITMAP c = bitmap_info(colour), m = bitmap_info(mono);
  EXPECT_EQ(c.bmBitsPixel, 32);
  EXPECT_EQ(c.bmWidthBytes, 20);
  EXPECT_EQ(m.bmBitsPixel, 1);
  EXPECT_EQ(m.bmWidthBytes, 2);  // rows are whole 16-bit words
  // Selecting the colour bitmap makes the memory DC a 32-bit surface, so bitmaps made from it now
  // are colour; the original bitmap is put back first so that colour can be deleted, as selected
  // bitmaps are refused by DeleteObject.
  HGDIOBJ old = SelectObject(mem, colour);
  HBITMAP colour2 = CreateCompatibleBitmap(mem, 40, 2);
  EXPECT_EQ(bitmap_info(colour2).bmBitsPixel, 32);
  EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), 32);
  SelectObject(mem, old);
  for (HBITMAP b : {colour, mono, colour2}) EXPECT_TRUE(DeleteObject(b));
  DeleteDC(mem);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

// The screen DC has fixed capabilities that do not depend on a display: 32 bits in one plane,
// 1024x768 at 96 dpi, and no palette.
TEST(GdiObjects, ScreenDcWorksWithoutDisplay) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(screen, PLANES), 1);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1024);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 768);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(screen, NUMCOLORS), -1);
  EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 0);
  EXPECT_TRUE(GetDeviceCaps(screen, RASTERCAPS) & RC_BITBLT);
  // The new size shows at once on a screen DC obtained earlier; the default is restored so later
  // tests see 1024x768 again.
  gdi_set_screen_size(800, 600);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 800);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 600);
  gdi_set_screen_size(1024, 768);
  EXPECT_EQ(GetPixel(screen, 0, 0), CLR_INVALID);  // no pixels behind it
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

// The hook lambdas below capture nothing, so the DC they hand out and the window they are told to
// release pass through these globals.
HDC hooked_dc = nullptr;
HWND released_window = nullptr;
// With no hooks registered GetDC on a window gives null; once registered, GetDC and ReleaseDC for
// a window go to the hooks, and the release hook's return becomes ReleaseDC's. Clearing the hooks
// at the end leaves later tests without them.
TEST(GdiObjects, WindowDcsComeFromTheRegisteredHooks) {
  // The handle is only a value to pass through the hooks and compare.
  HWND window = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(GetDC(window), nullptr);  // no USER yet
  hooked_dc = CreateCompatibleDC(nullptr);
  gdi_set_window_dc_hooks([](HWND) { return hooked_dc; },
                          [](HWND w, HDC) {
                            released_window = w;
                            return 1;
                          });
  EXPECT_EQ(GetDC(window), hooked_dc);
  EXPECT_EQ(ReleaseDC(window, hooked_dc), 1);
  EXPECT_EQ(released_window, window);
  gdi_set_window_dc_hooks(nullptr, nullptr);
  DeleteDC(hooked_dc);
}

// A new DC holds BLACK_PEN and WHITE_BRUSH; SelectObject returns the object it replaced, and null
// for a null object or a null DC.
TEST(GdiObjects, SelectObjectReturnsThePreviousObject) {
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  EXPECT_EQ(SelectObject(dc, red), GetStockObject(BLACK_PEN));  // the defaults
  EXPECT_EQ(SelectObject(dc, blue), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), red);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), blue);
  EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_PEN)), red);
  EXPECT_EQ(SelectObject(dc, nullptr), nullptr);
  EXPECT_EQ(SelectObject(nullptr, red), nullptr);
  EXPECT_TRUE(DeleteObject(red));
  DeleteDC(dc);  // lets go of blue
  EXPECT_TRUE(DeleteObject(blue));
}

// DeleteObject on a stock object reports success yet the object stays alive and GetStockObject
// keeps returning the same handle; indices 9 and 99 give null.
TEST(GdiObjects, StockObjectsSurviveDeleteObject) {
  for (int i : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN,
                NULL_PEN, SYSTEM_FONT, DEFAULT_PALETTE}) {
    HGDIOBJ o = GetStockObject(i);
    ASSERT_NE(o, nullptr) << i;
    EXPECT_TRUE(DeleteObject(o)) << i;
    EXPECT_EQ(GetStockObject(i), o) << i;
    EXPECT_NE(GetObjectType(o), 0u) << i;  // still alive
  }
  EXPECT_EQ(GetStockObject(9), nullptr);
  EXPECT_EQ(GetStockObject(99), nullptr);
  LOGBRUSH lb{};
  ASSERT_EQ(GetObjectA(GetStockObject(LTGRAY_BRUSH), sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbColor, RGB(192, 192, 192));
}

// A pen deleted while selected keeps drawing until the DC lets go of it.
TEST(GdiObjects, SelectedObjectIsNotDestroyedUnderTheDc) {
  // The bitmap is compatible with the screen, so it is 32-bit and GetPixel can return the exact
  // RGB(1, 2, 3); a monochrome one would round it to black or white.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 4, 4);
  ReleaseDC(nullptr, screen);
  SelectObject(dc, bmp);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  SelectObject(dc, brush);
  // Deleting a selected brush succeeds but only defers the freeing: the brush stays current and
  // still paints, and is freed when SelectObject replaces it, after which its type is 0 and a
  // second delete fails.
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
  EXPECT_TRUE(PatBlt(dc, 0, 0, 4, 4, PATCOPY));
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(1, 2, 3));
  EXPECT_FALSE(DeleteObject(bmp));  // a selected bitmap is refused
  EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_BRUSH)), brush);
  EXPECT_EQ(GetObjectType(brush), 0u);  // freed on deselection
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_TRUE(DeleteDC(dc));  // lets go of the bitmap too
  EXPECT_TRUE(DeleteObject(bmp));
}

// While a holds the bitmap, selecting it into b fails with null; deleting a frees it for b.
TEST(GdiObjects, BitmapInOneDcAtATime) {
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(8, 8, 1, 1, nullptr);
  EXPECT_NE(SelectObject(a, bmp), nullptr);
  EXPECT_EQ(SelectObject(b, bmp), nullptr);
  DeleteDC(a);
  EXPECT_NE(SelectObject(b, bmp), nullptr);
  DeleteDC(b);
  EXPECT_TRUE(DeleteObject(bmp));
}

// One plane with 1 or 32 bits per pixel is accepted; two planes, 7 bits or a negative width each
// give null.
TEST(GdiObjects, CreateBitmapRejectsFormatsItCannotHold) {
  struct Case {
    int w, h;
    UINT planes, bpp;
    bool ok;
  } cases[] = {{8, 8, 1, 1, true}, {8, 8, 1, 32, true}, {8, 8, 2, 1, false}, {8, 8, 1, 7, false}, {-1, 8, 1, 1, false}};
  for (const Case& c : cases) {
    HBITMAP b = CreateBitmap(c.w, c.h, c.planes, c.bpp, nullptr);
    EXPECT_EQ(b != nullptr, c.ok) << c.w << "x" << c.h << " " << c.planes << " " << c.bpp;
    if (b) DeleteObject(b);
  }
}

// Eight 8-pixel monochrome rows take one byte of bits each but are stored as whole 16-bit words,
// so the bitmap holds 16 bytes; GetBitmapBits with a null buffer reports that size.
TEST(GdiObjects, BitmapBitsRoundTripInWordAlignedRows) {
  const BYTE rows[8 * 2] = {0x1F, 0xFF, 0x80, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  HBITMAP b = CreateBitmap(8, 8, 1, 1, rows);
  BYTE out[16] = {};
  EXPECT_EQ(GetBitmapBits(b, 0, nullptr), 16);
  EXPECT_EQ(GetBitmapBits(b, sizeof out, out), 16);
  EXPECT_EQ(std::vector<BYTE>(out, out + 16), std::vector<BYTE>(rows, rows + 16));
  const BYTE other[4] = {0xAA, 0, 0x55, 0};
  EXPECT_EQ(SetBitmapBits(b, sizeof other, other), 4);  // a short write changes only its bytes
  // Reading back shows byte 0 took the new value while byte 4 still holds the 1 it was created
  // with.
  EXPECT_EQ(GetBitmapBits(b, 4, out), 4);
  EXPECT_EQ(out[0], 0xAA);
  EXPECT_EQ(GetBitmapBits(b, 16, out), 16);
  EXPECT_EQ(out[4], 1);
  EXPECT_EQ(GetBitmapBits(nullptr, 16, out), 0);
  DeleteObject(b);
}

// The bitmap wraps the vector without copying: SetPixelV through the DC writes straight into it.
// The stride is in bytes, 6 * 4 = 24, so rows are 6 pixels apart for a width of 5, and pixel (4,
// 3) is element 3 * 6 + 4 = 22.
TEST(GdiObjects, BitmapOverCallerMemory) {
  std::vector<uint32_t> memory(6 * 4, 0);
  HBITMAP b = gdi_create_bitmap_over(memory.data(), 5, 4, 6 * 4);  // stride wider than a row
  ASSERT_NE(b, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, b);
  SetPixelV(dc, 4, 3, RGB(0x11, 0x22, 0x33));
  EXPECT_EQ(memory[3 * 6 + 4], 0x00112233u);  // bytes B, G, R, X
  GdiPixels px{};
  ASSERT_TRUE(gdi_get_bitmap_pixels(b, &px));
  EXPECT_EQ(px.bits, memory.data());
  EXPECT_EQ(px.width, 5);
  EXPECT_EQ(px.height, 4);
  EXPECT_EQ(px.stride, 24);
  EXPECT_EQ(px.bits_per_pixel, 32);
  // A DC handle is not taken as a bitmap, and creation fails for null memory or for a stride of 8
  // bytes, narrower than 5 pixels * 4 bytes = 20.
  EXPECT_FALSE(gdi_get_bitmap_pixels(reinterpret_cast<HBITMAP>(dc), &px));
  EXPECT_EQ(gdi_create_bitmap_over(nullptr, 5, 4, 24), nullptr);
  EXPECT_EQ(gdi_create_bitmap_over(memory.data(), 5, 4, 8), nullptr);
  DeleteDC(dc);
  DeleteObject(b);
}

// Each setter returns the previous value; out-of-range values return 0 and change nothing, so ROP2
// accepts only R2_BLACK through R2_WHITE.
TEST(GdiObjects, DcStateDefaultsAndExchanges) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(SetBkColor(dc, RGB(4, 5, 6)), RGB(255, 255, 255));
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkMode(dc, 7), 0);  // refused, unchanged
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  for (int r = R2_BLACK; r <= R2_WHITE; ++r) EXPECT_NE(SetROP2(dc, r), 0);
  EXPECT_EQ(SetROP2(dc, 0), 0);
  EXPECT_EQ(SetROP2(dc, 17), 0);
  POINT old{};
  EXPECT_TRUE(MoveToEx(dc, 7, 8, &old));
  EXPECT_EQ(old.x, 0);
  POINT cp{};
  EXPECT_TRUE(GetCurrentPositionEx(dc, &cp));
  EXPECT_EQ(cp.x, 7);
  EXPECT_EQ(cp.y, 8);
  // With the viewport origin at (10, 20) and the default mapping, LPtoDP adds the origin, turning
  // (5, -5) into (15, 15), and DPtoLP subtracts it, bringing (10, 20) back to (0, 0).
  EXPECT_TRUE(SetViewportOrgEx(dc, 10, 20, nullptr));
  POINT pts[2] = {{0, 0}, {5, -5}};
  EXPECT_TRUE(LPtoDP(dc, pts, 2));
  EXPECT_EQ(pts[1].x, 15);
  EXPECT_EQ(pts[1].y, 15);
  EXPECT_TRUE(DPtoLP(dc, pts, 2));
  EXPECT_EQ(pts[0].x, 0);
  EXPECT_EQ(pts[0].y, 0);
  EXPECT_EQ(SetTextColor(nullptr, 0), CLR_INVALID);
  EXPECT_FALSE(MoveToEx(nullptr, 0, 0, nullptr));
  DeleteDC(dc);
}

// GetClipRgn returns 0 when the DC has no clip, 1 after copying the clip into the given region,
// and -1 for a null region.
TEST(GdiObjects, ClipRegionIsCopiedIntoTheDc) {
  HDC dc = CreateCompatibleDC(nullptr);
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(dc, probe), 0);     // no clipping yet
  HRGN r = CreateRectRgn(30, 40, 10, 20);  // corners in any order
  EXPECT_EQ(SelectClipRgn(dc, r), SIMPLEREGION);
  SetRectRgn(r, 0, 0, 1, 1);  // the DC kept its own copy
  EXPECT_TRUE(DeleteObject(r));
  EXPECT_EQ(GetClipRgn(dc, probe), 1);
  RECT box{};
  EXPECT_EQ(GetRgnBox(probe, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.top, 20);
  EXPECT_EQ(box.right, 30);
  EXPECT_EQ(box.bottom, 40);
  EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
  EXPECT_EQ(GetClipRgn(dc, probe), 0);
  EXPECT_EQ(GetClipRgn(dc, nullptr), -1);
  DeleteObject(probe);
  DeleteDC(dc);
}

// a is (0,0)-(10,10) and b is (5,5)-(15,15); each case names a point inside the result and one
// outside. AND is the single rectangle (5,5)-(10,10), so it is simple, while the other modes need
// several rectangles; XOR, for one, leaves out (7, 7), which lies in both.
TEST(GdiObjects, CombineRegions) {
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode;
    int type;
    POINT in, out;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {5, 5}, {4, 4}},
      {RGN_OR, COMPLEXREGION, {14, 14}, {14, 0}},
      {RGN_XOR, COMPLEXREGION, {0, 0}, {7, 7}},
      {RGN_DIFF, COMPLEXREGION, {9, 4}, {9, 9}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.type) << c.mode;
    EXPECT_TRUE(PtInRegion(d, c.in.x, c.in.y)) << c.mode;
    EXPECT_FALSE(PtInRegion(d, c.out.x, c.out.y)) << c.mode;
  }
  EXPECT_FALSE(PtInRegion(a, 10, 5));  // the right column is left out
  // A null source region makes CombineRgn fail with ERROR.
  EXPECT_EQ(CombineRgn(d, a, nullptr, RGN_AND), ERROR);
  for (HRGN r : {a, b, d}) DeleteObject(r);
}

// A deleted handle stays invalid even after a new object of the same kind is made.
TEST(GdiObjects, StaleHandlesNameNothing) {
  HBRUSH b = CreateSolidBrush(0);
  EXPECT_TRUE(DeleteObject(b));
  HBRUSH c = CreateSolidBrush(0);  // may reuse the slot, never the handle
  EXPECT_NE(b, c);
  EXPECT_EQ(GetObjectType(b), 0u);
  EXPECT_EQ(GetObjectType(c), static_cast<DWORD>(OBJ_BRUSH));
  DeleteObject(c);
}

}  // namespace

namespace {

// Drawing on a monochrome bitmap: colours become black or white (the
// brighter half white), bits run from bit 7 of the first byte.
TEST(GdiObjects, DrawingOnAMonochromeBitmap) {
  // A fresh memory DC yields a monochrome 10x2 bitmap with 2-byte rows. Dark fills everything,
  // light columns 1 to 8 of row 0: byte 0 is x0 dark then x1..x7 light, 0x7F; byte 1 has x8 light
  // and x9 dark in its top bits, 0x80; row 1 is all dark, 0x00.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP mono = CreateCompatibleBitmap(dc, 10, 2);
  HGDIOBJ old = SelectObject(dc, mono);
  HBRUSH light = CreateSolidBrush(RGB(200, 200, 100)), dark = CreateSolidBrush(RGB(100, 50, 200));
  RECT all{0, 0, 10, 2}, part{1, 0, 9, 1};
  FillRect(dc, &all, dark);
  FillRect(dc, &part, light);
  BYTE bits[4] = {};
  ASSERT_EQ(GetBitmapBits(mono, sizeof bits, bits), 4);
  EXPECT_EQ(bits[0], 0x7F);
  EXPECT_EQ(bits[1] & 0xC0, 0x80);
  EXPECT_EQ(bits[2], 0x00);
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
  // R2_NOT inverts whatever is there, and LineTo leaves out its end point, so x = 0..2 of row 1
  // turn from black to white while x = 3 stays black.
  SetROP2(dc, R2_NOT);
  MoveToEx(dc, 0, 1, nullptr);
  LineTo(dc, 3, 1);
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 3, 1), RGB(0, 0, 0));
  SelectObject(dc, old);
  DeleteObject(mono);
  DeleteObject(light);
  DeleteObject(dark);
  DeleteDC(dc);
}

// GetObjectA with a null buffer returns the size it needs and fills nothing into a buffer one byte
// short; a zero-width compatible bitmap becomes 1x1 monochrome, while a negative width is refused.
TEST(GdiObjects, GetObjectSizesAndEmptyBitmaps) {
  HBITMAP b = CreateBitmap(3, 3, 1, 32, nullptr);
  EXPECT_EQ(GetObjectA(b, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
  BITMAP bm{};
  EXPECT_EQ(GetObjectA(b, sizeof bm - 1, &bm), 0);  // too small
  EXPECT_EQ(GetObjectA(nullptr, sizeof bm, &bm), 0);
  DeleteObject(b);
  HDC screen = GetDC(nullptr);
  HBITMAP empty = CreateCompatibleBitmap(screen, 0, 5);  // a 1x1 monochrome bitmap
  ASSERT_EQ(GetObjectA(empty, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_EQ(CreateCompatibleBitmap(screen, -1, 5), nullptr);
  ReleaseDC(nullptr, screen);
}

}  // namespace

namespace {

// SetLastError(0) before each call makes sure the code checked afterwards was set by that call.
TEST(GdiObjects, FailuresSayWhy) {
  SetLastError(0);
  EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(0x7777)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  SetLastError(0);
  EXPECT_FALSE(DeleteObject(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  SetLastError(0);
  EXPECT_EQ(CreateBitmap(4, 4, 1, 24, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_EQ(CreateBitmap(0x7FFFFFFF, 0x7FFFFFFF, 1, 32, nullptr), nullptr);  // far beyond any memory
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

}  // namespace
