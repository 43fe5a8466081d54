// A bitmap nothing has written yet is known to be all black, and black
// copies onto it are skipped. Each case here writes through one path and
// then paints black over it in each of the ways that may be skipped: if a
// path forgot to say it wrote, the black would not land.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gdi/gdi_backend.h"
#include "gdi/zero_rows.h"

namespace {

constexpr int kSize = 8;
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A fresh 32-bit bitmap (zero pages, untouched) in a memory DC.
struct FreshPage {
  FreshPage() : FreshPage(CreateBitmap(kSize, kSize, 1, 32, nullptr)) {}
  explicit FreshPage(HBITMAP b) : bitmap(b), dc(CreateCompatibleDC(nullptr)) {
    old = SelectObject(dc, bitmap);
  }
  ~FreshPage() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  FreshPage(const FreshPage&) = delete;
  FreshPage& operator=(const FreshPage&) = delete;
  HBITMAP bitmap;
  HDC dc;
  HGDIOBJ old;
};

BITMAPINFO white_dib_info() {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kSize;
  info.bmiHeader.biHeight = -kSize;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}
const std::vector<uint32_t> kWhitePixels(kSize* kSize, 0x00FFFFFF);

void with_pen(HDC dc, COLORREF c, const std::function<void()>& draw) {
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ old = SelectObject(dc, pen);
  draw();
  SelectObject(dc, old);
  DeleteObject(pen);
}

void with_brush(HDC dc, COLORREF c, const std::function<void()>& draw) {
  HBRUSH brush = CreateSolidBrush(c);
  HGDIOBJ old = SelectObject(dc, brush);
  draw();
  SelectObject(dc, old);
  DeleteObject(brush);
}

// Each leaves pixel (2, 2) white, at least.
struct Writer {
  const char* name;
  std::function<void(FreshPage&)> write;
};

const std::vector<Writer>& writers() {
  static const std::vector<Writer> all = {
      {"FillRect",
       [](FreshPage& p) {
         HBRUSH b = CreateSolidBrush(kWhite);
         RECT r{1, 1, 4, 4};
         FillRect(p.dc, &r, b);
         DeleteObject(b);
       }},
      {"PatBlt", [](FreshPage& p) { PatBlt(p.dc, 1, 1, 3, 3, WHITENESS); }},
      {"LineTo",
       [](FreshPage& p) {
         with_pen(p.dc, kWhite, [&] {
           MoveToEx(p.dc, 0, 2, nullptr);
           LineTo(p.dc, kSize, 2);
         });
       }},
      {"Polyline",
       [](FreshPage& p) {
         POINT pts[] = {{0, 2}, {kSize, 2}};
         with_pen(p.dc, kWhite, [&] { Polyline(p.dc, pts, 2); });
       }},
      {"Rectangle", [](FreshPage& p) { with_brush(p.dc, kWhite, [&] { Rectangle(p.dc, 0, 0, kSize, kSize); }); }},
      {"Ellipse", [](FreshPage& p) { with_brush(p.dc, kWhite, [&] { Ellipse(p.dc, -4, -4, 12, 12); }); }},
      {"Polygon",
       [](FreshPage& p) {
         POINT pts[] = {{0, 0}, {kSize, 0}, {kSize, kSize}, {0, kSize}};
         with_brush(p.dc, kWhite, [&] { Polygon(p.dc, pts, 4); });
       }},
      {"SetPixelV", [](FreshPage& p) { SetPixelV(p.dc, 2, 2, kWhite); }},
      {"SetPixel", [](FreshPage& p) { SetPixel(p.dc, 2, 2, kWhite); }},
      {"BitBlt from a white page",
       [](FreshPage& p) {
         FreshPage white;
         PatBlt(white.dc, 0, 0, kSize, kSize, WHITENESS);
         BitBlt(p.dc, 0, 0, kSize, kSize, white.dc, 0, 0, SRCCOPY);
       }},
      {"StretchBlt from a white page",
       [](FreshPage& p) {
         FreshPage white;
         PatBlt(white.dc, 0, 0, kSize, kSize, WHITENESS);
         StretchBlt(p.dc, 0, 0, kSize, kSize, white.dc, 0, 0, 2, 2, SRCCOPY);
       }},
      {"BitBlt NOTSRCCOPY from a fresh page",
       [](FreshPage& p) {
         FreshPage black;
         BitBlt(p.dc, 0, 0, kSize, kSize, black.dc, 0, 0, NOTSRCCOPY);
       }},
      {"SetDIBits",
       [](FreshPage& p) {
         BITMAPINFO info = white_dib_info();
         SetDIBits(p.dc, p.bitmap, 0, kSize, kWhitePixels.data(), &info, DIB_RGB_COLORS);
       }},
      {"SetDIBitsToDevice",
       [](FreshPage& p) {
         BITMAPINFO info = white_dib_info();
         SetDIBitsToDevice(p.dc, 0, 0, kSize, kSize, 0, 0, 0, kSize, kWhitePixels.data(), &info, DIB_RGB_COLORS);
       }},
      {"StretchDIBits",
       [](FreshPage& p) {
         BITMAPINFO info = white_dib_info();
         StretchDIBits(p.dc, 0, 0, kSize, kSize, 0, 0, kSize, kSize, kWhitePixels.data(), &info, DIB_RGB_COLORS,
                       SRCCOPY);
       }},
      {"SetBitmapBits", [](FreshPage& p) { SetBitmapBits(p.bitmap, kSize * kSize * 4, kWhitePixels.data()); }},
      {"ExtFloodFill",
       [](FreshPage& p) {
         with_brush(p.dc, kWhite, [&] { ExtFloodFill(p.dc, 2, 2, RGB(0, 0, 0), FLOODFILLSURFACE); });
       }},
  };
  return all;
}

// Each paints (2, 2) black by copy, and may be skipped on an untouched page.
struct Blackener {
  const char* name;
  std::function<void(FreshPage&)> paint;
};

const std::vector<Blackener>& blackeners() {
  static const std::vector<Blackener> all = {
      {"FillRect with the black stock brush",
       [](FreshPage& p) {
         RECT r{0, 0, kSize, kSize};
         FillRect(p.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       }},
      {"LineTo with a black pen",
       [](FreshPage& p) {
         with_pen(p.dc, RGB(0, 0, 0), [&] {
           MoveToEx(p.dc, 0, 2, nullptr);
           LineTo(p.dc, kSize, 2);
         });
       }},
      {"Polyline with a black pen",
       [](FreshPage& p) {
         POINT pts[] = {{0, 2}, {kSize, 2}};
         with_pen(p.dc, RGB(0, 0, 0), [&] { Polyline(p.dc, pts, 2); });
       }},
      {"BitBlt from a fresh page",
       [](FreshPage& p) {
         FreshPage black;
         BitBlt(p.dc, 0, 0, kSize, kSize, black.dc, 0, 0, SRCCOPY);
       }},
      {"StretchBlt from a fresh page",
       [](FreshPage& p) {
         FreshPage black;
         StretchBlt(p.dc, 0, 0, kSize, kSize, black.dc, 0, 0, 2, 2, SRCCOPY);
       }},
      {"BitBlt from a page black but for its last row",
       [](FreshPage& p) {
         FreshPage source;
         PatBlt(source.dc, 0, kSize - 1, kSize, 1, WHITENESS);
         BitBlt(p.dc, 0, 0, kSize, kSize, source.dc, 0, 0, SRCCOPY);
       }},
  };
  return all;
}

TEST(UntouchedBitmap, EveryWriterEndsItSoBlackStillLands) {
  for (const Writer& w : writers()) {
    for (const Blackener& b : blackeners()) {
      FreshPage page;
      w.write(page);
      ASSERT_EQ(GetPixel(page.dc, 2, 2), kWhite) << w.name << " did not write";
      b.paint(page);
      EXPECT_EQ(GetPixel(page.dc, 2, 2), RGB(0, 0, 0)) << b.name << " after " << w.name;
    }
  }
}

TEST(UntouchedBitmap, BitmapsMadeWithPixelsAreNotUntouched) {
  {
    FreshPage page(CreateBitmap(kSize, kSize, 1, 32, kWhitePixels.data()));
    RECT r{0, 0, kSize, kSize};
    FillRect(page.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetPixel(page.dc, 2, 2), RGB(0, 0, 0)) << "CreateBitmap with bits";
  }
  {
    BITMAPINFO info = white_dib_info();
    FreshPage page(
        CreateDIBitmap(nullptr, &info.bmiHeader, CBM_INIT, kWhitePixels.data(), &info, DIB_RGB_COLORS));
    FreshPage black;
    BitBlt(page.dc, 0, 0, kSize, kSize, black.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(page.dc, 2, 2), RGB(0, 0, 0)) << "CreateDIBitmap with CBM_INIT";
  }
}

// The skipped calls keep their other effects.
TEST(UntouchedBitmap, SkippedLineStillMovesThePosition) {
  FreshPage page;
  with_pen(page.dc, RGB(0, 0, 0), [&] {
    MoveToEx(page.dc, 1, 1, nullptr);
    EXPECT_TRUE(LineTo(page.dc, 5, 6));
  });
  POINT now{};
  MoveToEx(page.dc, 0, 0, &now);
  EXPECT_EQ(now.x, 5);
  EXPECT_EQ(now.y, 6);
}

// Bitmaps over one window's back buffer share its flag: drawing through one
// DC must stop another from skipping its black.
TEST(UntouchedBitmap, BitmapsOverOneBufferShareTheState) {
  std::vector<uint32_t> memory(kSize * kSize, 0);
  auto zero = std::make_shared<std::atomic<bool>>(true);
  FreshPage first(gdi_create_bitmap_over(memory.data(), kSize, kSize, kSize * 4, zero));
  FreshPage second(gdi_create_bitmap_over(memory.data(), kSize, kSize, kSize * 4, zero));
  SetPixelV(first.dc, 2, 2, kWhite);
  EXPECT_FALSE(zero->load());
  RECT r{0, 0, kSize, kSize};
  FillRect(second.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(memory[2 * kSize + 2], 0u);
}

// Rows of fresh anonymous memory: written, read (the zero page mapped), given
// back, or never touched; a row across a page edge counts as touched when
// either of its pages is.
TEST(UntouchedRows, KnowsTheRowsNeverTouched) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  constexpr int kRows = 8;
  void* memory = mmap(nullptr, page * kRows, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  auto* bytes = static_cast<volatile uint8_t*>(memory);
  bytes[1 * page + 10] = 7;                            // written
  EXPECT_EQ(bytes[3 * page + 100], 0);                 // read: the zero page is mapped there now
  bytes[5 * page] = 1;                                 // written, then given back: zeros again
  ASSERT_EQ(madvise(const_cast<uint8_t*>(bytes) + 5 * page, page, MADV_DONTNEED), 0);
  bytes[7 * page] = 1;                                 // the next page of a row that starts in page 6

  // Rows of one page each, and rows of 3/4 page starting half a page in.
  const gdi::UntouchedRows whole(memory, page, page, kRows - 1);
  const bool expected_whole[kRows - 1] = {true, false, true, false, true, true, true};
  // Half-page offset rows: row i spans pages i and i+1.
  const gdi::UntouchedRows straddling(static_cast<uint8_t*>(memory) + page / 2, page, page * 3 / 4, kRows - 1);
  const bool expected_straddling[kRows - 1] = {false, false, false, false, true, true, false};
  for (int i = 0; i < kRows - 1; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(whole.untouched(i), expected_whole[i]);
    EXPECT_EQ(straddling.untouched(i), expected_straddling[i]);
  }
  munmap(memory, page * kRows);
}

// A page-sized bitmap drawn on in a few rows, copied onto a fresh one: the
// rows never touched are passed over unread, and every drawn row arrives.
TEST(UntouchedBitmap, CopyOfALargePageBringsEveryDrawnRow) {
  constexpr int kWidth = 640, kHeight = 480;
  FreshPage from(CreateBitmap(kWidth, kHeight, 1, 32, nullptr));
  FreshPage to(CreateBitmap(kWidth, kHeight, 1, 32, nullptr));
  const POINT drawn[] = {{0, 0}, {639, 1}, {320, 203}, {0, 204}, {5, 407}, {639, 479}};
  for (const POINT& p : drawn) SetPixelV(from.dc, p.x, p.y, kWhite);
  EXPECT_EQ(GetPixel(from.dc, 7, 300), 0u);  // a row only read: its zero page mapped
  ASSERT_TRUE(BitBlt(to.dc, 0, 0, kWidth, kHeight, from.dc, 0, 0, SRCCOPY));
  for (const POINT& p : drawn) EXPECT_EQ(GetPixel(to.dc, p.x, p.y), kWhite) << p.x << "," << p.y;
  EXPECT_EQ(GetPixel(to.dc, 1, 0), 0u);
  EXPECT_EQ(GetPixel(to.dc, 320, 300), 0u);
}

}  // namespace
