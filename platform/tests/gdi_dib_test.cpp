// DIBs and palettes: each DIB format there and back, row order and origins,
// palettes as colour tables, and the headers the calls refuse.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

namespace {

// A memory DC holding a 32-bit bitmap of w x h.
struct Canvas {
  // dc is declared first, so it exists before the constructor creates the bitmap and selects it.
  // The destructor selects the old bitmap back before deleting anything.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap;
  HGDIOBJ old;
  Canvas(int w, int h) : bitmap(CreateBitmap(w, h, 1, 32, nullptr)), old(SelectObject(dc, bitmap)) {}
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// Room for a header and a full colour table.
struct Info {
  // A header followed by 256 colour entries, laid out as a BITMAPINFO with a full table. get()
  // relies on this layout.
  BITMAPINFOHEADER header{};
  RGBQUAD colours[256]{};
  Info(int w, int h, int bpp) {
    header.biSize = sizeof header;
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bpp);
  }
  BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// Rows are padded to 32 bits. For example, 7 pixels at 4 bits are 28 bits, one word, 4 bytes; at
// 24 bits they are 168 bits, which rounds up to 6 words, 24 bytes.
int stride(int w, int bpp) { return ((w * bpp + 31) / 32) * 4; }

struct FormatCase {
  int bpp;
  std::vector<COLORREF> colours;  // exact in that format
};

class DibFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DibFormats, PixelsSurviveGetDIBitsThenSetDIBits) {
  const FormatCase& c = GetParam();
  const int w = 7, h = 3;
  Canvas source(w, h);
  // Pixel (x, y) takes colour (x + y) mod count, so every colour appears and neighbours differ.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel(source.dc, x, y, c.colours[(x + y) % c.colours.size()]);

  Info info(w, h, c.bpp);
  std::vector<uint8_t> bits(stride(w, c.bpp) * h);
  // Returns the number of scan lines and fills the header. Its biSizeImage must equal stride times
  // height.
  ASSERT_EQ(GetDIBits(source.dc, source.bitmap, 0, h, bits.data(), info.get(), DIB_RGB_COLORS), h);
  EXPECT_EQ(info.header.biSizeImage, bits.size());

  Canvas copy(w, h);
  ASSERT_EQ(SetDIBits(copy.dc, copy.bitmap, 0, h, bits.data(), info.get(), DIB_RGB_COLORS), h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(GetPixel(copy.dc, x, y), c.colours[(x + y) % c.colours.size()]) << c.bpp << " bits at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    EachBitCount, DibFormats,
    ::testing::Values(FormatCase{1, {RGB(0, 0, 0), RGB(255, 255, 255)}},
                      FormatCase{4, {RGB(255, 0, 0), RGB(0, 128, 128), RGB(192, 192, 192), RGB(0, 0, 0)}},
                      FormatCase{8, {RGB(255, 0, 0), RGB(51, 102, 153), RGB(255, 255, 255), RGB(0, 0, 0)}},
                      FormatCase{16, {RGB(0x84, 0, 0xFF), RGB(0xFF, 0xFF, 0xFF), RGB(0, 0x84, 0)}},
                      FormatCase{24, {RGB(1, 2, 3), RGB(250, 128, 7), RGB(0, 0, 0)}},
                      FormatCase{32, {RGB(1, 2, 3), RGB(250, 128, 7), RGB(255, 255, 255)}}));

TEST(DibRows, BottomUpStartsWithTheLastRowAndTopDownWithTheFirst) {
  Canvas c(2, 2);
  SetPixel(c.dc, 0, 0, RGB(255, 0, 0));  // top row red
  SetPixel(c.dc, 0, 1, RGB(0, 0, 255));  // bottom row blue
  // With height 2 the buffer starts with the bottom row, which is blue; with -2 it starts with the
  // top row, which is red. Two 24-bit pixels are 6 bytes, padded to 8, so 16 bytes hold both rows.
  for (int height : {2, -2}) {
    Info info(2, height, 24);
    uint8_t bits[16] = {};
    ASSERT_EQ(GetDIBits(c.dc, c.bitmap, 0, 2, bits, info.get(), DIB_RGB_COLORS), 2);
    // Bytes are blue, green, red.
    const bool first_is_red = bits[2] == 255 && bits[0] == 0;
    EXPECT_EQ(first_is_red, height < 0) << "height " << height;
  }
}

TEST(DibRows, HeaderWithoutBitsDescribesTheBitmap) {
  Canvas c(10, 4);
  Info info(0, 0, 0);
  // Given no bits and a zeroed header, the call describes the bitmap: 10 pixels of 4 bytes make 40
  // bytes a row, so 4 rows make 160.
  ASSERT_NE(GetDIBits(c.dc, c.bitmap, 0, 4, nullptr, info.get(), DIB_RGB_COLORS), 0);
  EXPECT_EQ(info.header.biWidth, 10);
  EXPECT_EQ(info.header.biHeight, 4);
  EXPECT_EQ(info.header.biBitCount, 32);
  EXPECT_EQ(info.header.biSizeImage, 160u);
}

// A 2 x 2 bottom-up DIB: the first row in memory is the bottom row.
struct SmallDib {
  Info info{2, 2, 24};
  uint8_t bits[16] = {};
  SmallDib() {
    auto put = [&](int row, int x, COLORREF c) {
      // Each row is 8 bytes: 6 for two 24-bit pixels, padded to 32 bits.
      uint8_t* p = bits + row * 8 + x * 3;
      p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    };
    put(0, 0, RGB(255, 0, 0));    // bottom left
    put(0, 1, RGB(0, 255, 0));    // bottom right
    put(1, 0, RGB(0, 0, 255));    // top left
    put(1, 1, RGB(255, 255, 0));  // top right
  }
};

TEST(DibToDevice, SourceOriginOfABottomUpDibIsItsLowerLeftCorner) {
  SmallDib dib;
  Canvas c(4, 4);
  // One pixel from DIB (0, 0): the lower-left one, red.
  EXPECT_EQ(SetDIBitsToDevice(c.dc, 1, 1, 1, 1, 0, 0, 0, 2, dib.bits, dib.info.get(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(GetPixel(c.dc, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0, 0, 0)) << "nothing else drawn";
  // The whole DIB keeps its picture upright.
  SetDIBitsToDevice(c.dc, 2, 2, 2, 2, 0, 0, 0, 2, dib.bits, dib.info.get(), DIB_RGB_COLORS);
  // The picture's top left, blue, lands at (2, 2), and its bottom right, green, at (3, 3).
  EXPECT_EQ(GetPixel(c.dc, 2, 2), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(c.dc, 3, 3), RGB(0, 255, 0));
}

TEST(DibToDevice, OnlyTheSuppliedScansAreDrawn) {
  SmallDib dib;
  Canvas c(2, 2);
  RECT all{0, 0, 2, 2};
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  FillRect(c.dc, &all, white);
  // Scan 1 only (the top row), its bytes at the start of the buffer.
  EXPECT_EQ(SetDIBitsToDevice(c.dc, 0, 0, 2, 2, 0, 0, 1, 1, dib.bits + 8, dib.info.get(), DIB_RGB_COLORS), 1);
  EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(c.dc, 0, 1), RGB(255, 255, 255)) << "bottom row not supplied";
}

TEST(DibToDevice, StretchDIBitsScalesUpright) {
  SmallDib dib;
  Canvas c(4, 4);
  // Doubled both ways, each DIB pixel covers a 2 x 2 block: blue top left, yellow top right, red
  // bottom left, green bottom right.
  EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 4, 4, 0, 0, 2, 2, dib.bits, dib.info.get(), DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(GetPixel(c.dc, 1, 1), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(c.dc, 3, 0), RGB(255, 255, 0));
  EXPECT_EQ(GetPixel(c.dc, 0, 3), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 2, 2), RGB(0, 255, 0));
}

TEST(DibToDevice, CreateDIBitmapTakesTheFormatOfTheDc) {
  SmallDib dib;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateDIBitmap(screen, &dib.info.header, CBM_INIT, dib.bits, dib.info.get(), DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  BITMAP bm{};
  ASSERT_TRUE(GetObjectA(colour, sizeof bm, &bm));
  EXPECT_EQ(bm.bmBitsPixel, 32);
  uint32_t px[4];
  GetBitmapBits(colour, sizeof px, px);
  EXPECT_EQ(px[0] & 0xFFFFFF, 0x0000FFu) << "top left blue (B, G, R, X bytes)";
  DeleteObject(colour);

  HDC fresh = CreateCompatibleDC(nullptr);  // holds a monochrome bitmap
  HBITMAP mono = CreateDIBitmap(fresh, &dib.info.header, CBM_INIT, dib.bits, dib.info.get(), DIB_RGB_COLORS);
  ASSERT_TRUE(GetObjectA(mono, sizeof bm, &bm));
  // The fresh DC's bitmap has one bit per pixel, and the new bitmap takes that format rather than
  // the DIB's 24 bits.
  EXPECT_EQ(bm.bmBitsPixel, 1);
  DeleteObject(mono);
  DeleteDC(fresh);
}

// An RLE stream paints what it names: a run past the row's end is cut, a
// delta jumps over pixels that keep their colour, and an absolute run the
// stream holds only part of ends the picture.
TEST(DibRows, RunLengthStreamPaintsOnlyWhatItNames) {
  Canvas c(4, 3);
  PatBlt(c.dc, 0, 0, 4, 3, WHITENESS);
  // Traced: 6, 1 is a run of six of entry 1, cut to the four pixels of the bottom row. 0, 0 ends
  // the row. 0, 2, 2, 1 is a delta two right and one up, to column 2 of the top row, where 1, 2
  // paints one pixel of entry 2. 0, 4 opens an absolute run of four entries with only two bytes
  // left, so it paints nothing and the rest stays white.
  const uint8_t stream[] = {6, 1, 0, 0, 0, 2, 2, 1, 1, 2, 0, 4, 1, 1};
  Info info(4, 3, 8);
  info.header.biCompression = BI_RLE8;
  info.header.biSizeImage = sizeof stream;
  info.header.biClrUsed = 3;
  // RGBQUAD is blue, green, red, so entry 1 is red and entry 2 is green. The stream never uses
  // entry 0.
  info.colours[1] = RGBQUAD{0, 0, 255, 0};
  info.colours[2] = RGBQUAD{0, 255, 0, 0};
  EXPECT_EQ(SetDIBits(c.dc, c.bitmap, 0, 3, stream, info.get(), DIB_RGB_COLORS), 3);
  const COLORREF W = RGB(255, 255, 255), R = RGB(255, 0, 0), G = RGB(0, 255, 0);
  const COLORREF expected[3][4] = {{W, W, G, W}, {W, W, W, W}, {R, R, R, R}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(c.dc, x, y), expected[y][x]) << x << ", " << y;
}

TEST(DibHeaders, UnreadableHeadersAreRefused) {
  Canvas c(2, 2);
  uint8_t bits[64] = {};
  struct Case {
    const char* what;
    LONG width;
    WORD bpp;
    DWORD compression;
    DWORD size;
    // Cases that do not state them keep a height of 2 and a biSizeImage of 0, so the first case
    // states no stream length.
    LONG height = 2;
    DWORD stream_bytes = 0;
  } cases[] = {
      {"run-length stream of no stated length", 2, 8, BI_RLE8, 40},
      {"RLE8 at 4 bits", 2, 4, BI_RLE8, 40, 2, 8},
      {"top-down RLE4", 2, 4, BI_RLE4, 40, -2, 8},
      {"seven bits", 2, 7, BI_RGB, 40},
      {"zero width", 0, 24, BI_RGB, 40},
      {"a header of 20 bytes", 2, 24, BI_RGB, 20},
      {"huge width", 1 << 30, 24, BI_RGB, 40},
  };
  for (const Case& k : cases) {
    Info info(k.width, k.height, k.bpp);
    info.header.biCompression = k.compression;
    info.header.biSizeImage = k.stream_bytes;
    info.header.biSize = k.size;
    EXPECT_EQ(SetDIBits(c.dc, c.bitmap, 0, 2, bits, info.get(), DIB_RGB_COLORS), 0) << k.what;
    // Each header has to be refused by both calls: SetDIBits with 0 scans, and CreateDIBitmap with
    // no bitmap.
    EXPECT_EQ(CreateDIBitmap(c.dc, &info.header, CBM_INIT, bits, info.get(), DIB_RGB_COLORS), nullptr) << k.what;
  }
}

TEST(Palettes, EntriesSelectionAndColourTable) {
  // A LOGPALETTE holds one entry, and the extra member makes room for the second. 0x300 is the
  // version field and 2 the entry count.
  struct {
    LOGPALETTE head;
    PALETTEENTRY more[1];
  } logical = {{0x300, 2, {{10, 20, 30, 0}}}, {{200, 100, 50, 0}}};
  HPALETTE palette = CreatePalette(&logical.head);
  ASSERT_NE(palette, nullptr);
  PALETTEENTRY entries[4] = {};
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 2u);
  // Given a null buffer, the call returns the palette's size, 2. Starting from entry 1 and asking
  // for 4 returns the single entry that exists.
  EXPECT_EQ(GetPaletteEntries(palette, 1, 4, entries), 1u);
  EXPECT_EQ(entries[0].peRed, 200);

  Canvas c(2, 1);
  SetPixel(c.dc, 1, 0, RGB(200, 100, 50));
  HPALETTE previous = SelectPalette(c.dc, palette, FALSE);
  EXPECT_EQ(previous, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(RealizePalette(c.dc), 0u) << "a true-colour device maps nothing";
  // An 8-bit DIB takes the selected palette as its colour table.
  Info info(2, 1, 8);
  uint8_t bits[4] = {};
  ASSERT_EQ(GetDIBits(c.dc, c.bitmap, 0, 1, bits, info.get(), DIB_RGB_COLORS), 1);
  EXPECT_EQ(info.colours[0].rgbRed, 10);
  EXPECT_EQ(info.colours[1].rgbBlue, 50);
  // Pixel 1 was set to 200, 100, 50, which is entry 1's colour, so its byte is 1.
  EXPECT_EQ(bits[1], 1) << "nearest entry";

  // Deletion succeeds while the palette is selected, but the object lasts until SelectPalette lets
  // go of it. After that, GetObjectType finds nothing.
  EXPECT_TRUE(DeleteObject(palette)) << "deleted once the DC lets go";
  EXPECT_EQ(GetObjectType(palette), static_cast<DWORD>(OBJ_PAL));
  SelectPalette(c.dc, previous, FALSE);
  EXPECT_EQ(GetObjectType(palette), 0u);

  LOGPALETTE empty = {0x300, 0, {}};
  // A palette with no entries is refused.
  EXPECT_EQ(CreatePalette(&empty), nullptr);
  EXPECT_EQ(GetSystemPaletteEntries(c.dc, 0, 4, entries), 0u) << "no system palette";
}

}  // namespace
