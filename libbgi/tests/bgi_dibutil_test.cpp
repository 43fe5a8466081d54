// DIB utilities and BMP files: sizes and colour counts, conversions, files
// written and read back, and hostile files. GDI only: no display needed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bgi/dibapi.h"
#include "bgi_test_support.h"

namespace {

// A packed DIB's bytes while locked.
struct Locked {
    // The handle stays owned by the caller: the destructor only unlocks it, so each DIB still
    // needs its own DestroyDIB.
    HANDLE handle;
    LPSTR p;
    // GlobalLock gives null when it fails; p is then null and the destructor skips the unlock.
    explicit Locked(HANDLE h) : handle(h), p(static_cast<LPSTR>(GlobalLock(h))) {}
    ~Locked() {
        if (p) GlobalUnlock(handle);
    }
    // Reads the block's first bytes as an info header, so p must be non-null and the DIB must
    // start with a 40-byte or longer header, not a 12-byte core one.
    BITMAPINFOHEADER& header() { return *reinterpret_cast<BITMAPINFOHEADER*>(p); }
};

// The process id in the name keeps test processes running at once from sharing a file.
std::string temp_path(const std::string& name) {
    return ::testing::TempDir() + "dibutil_" + std::to_string(getpid()) + "_" + name;
}

// A file that cannot be opened reads as an empty vector, the same as an empty file; the
// core-header case relies on that.
std::vector<uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// trunc lets a shorter file fully replace a longer one, since the hostile cases reuse one path.
// The ASSERT only returns from this helper, not from the calling test.
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// EXPECT, not ASSERT, so the helper can return a HANDLE; if opening failed, ReadDIBFile is handed
// INVALID_HANDLE_VALUE and the caller checks the null result.
HANDLE read_file(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    HANDLE dib = ReadDIBFile(file);
    CloseHandle(file);
    return dib;
}

// The bytes of a BMP file: file header, info header, table, pixels.
struct BmpBytes {
    // Value-initialised, so bfSize, bfOffBits, compression and colour counts stay 0 (BI_RGB for
    // compression) unless a case sets them.
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    std::vector<uint8_t> tail;  // colour table and pixels
    BmpBytes(LONG width, LONG height, WORD bits) {
        // 'B' then 'M' read as a little-endian WORD.
        file.bfType = 0x4D42;
        info.biSize = sizeof info;
        info.biWidth = width;
        info.biHeight = height;
        info.biPlanes = 1;
        info.biBitCount = bits;
    }
    // The structs are copied back to back, 14 + 40 bytes, so with no colour table the pixels start
    // at offset 54.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out(sizeof file + sizeof info + tail.size());
        std::memcpy(out.data(), &file, sizeof file);
        std::memcpy(out.data() + sizeof file, &info, sizeof info);
        std::copy(tail.begin(), tail.end(), out.begin() + sizeof file + sizeof info);
        return out;
    }
};

TEST(DibSizes, CreateDibRoundsTheBitCount) {
    // Expected size is 40 + table + row bytes × height, rows padded to 4 bytes: 10 px at 4 bits is
    // 40 bits, rounded to 8 bytes, with a 16-entry table of 64; at 24 bits 240 bits gives 32 bytes
    // and no table; at 1 bit 4 bytes and 8 of table; 3 px at 8 bits is 4 bytes × 2 rows plus 1024
    // of table.
    struct Case {
        DWORD width, height;
        WORD asked, made;
        SIZE_T bytes;
    } cases[] = {
        {10, 10, 32, 4, 40 + 64 + 8 * 10},  // above 24 bits: 4
        {10, 10, 16, 24, 40 + 0 + 32 * 10},
        {10, 10, 0, 1, 40 + 8 + 4 * 10},
        {3, 2, 8, 8, 40 + 1024 + 4 * 2},
    };
    // FindDIBBits must land right after the header and table, with no gap.
    for (const Case& c : cases) {
        HANDLE dib = CreateDIB(c.width, c.height, c.asked);
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(GlobalSize(dib), c.bytes) << c.asked;
        {
            Locked l(dib);
            EXPECT_EQ(l.header().biBitCount, c.made) << c.asked;
            EXPECT_EQ(DIBWidth(l.p), c.width);
            EXPECT_EQ(DIBHeight(l.p), c.height);
            EXPECT_EQ(FindDIBBits(l.p), l.p + 40 + PaletteSize(l.p));
        }
        DestroyDIB(dib);
    }
}

// A DIB is one block whose sizes (biSizeImage, a BMP's bfSize) are 32-bit:
// one that cannot be described that way is not made.
TEST(DibSizes, CreateDibRefusesSizesPastFourGigabytes) {
    // 65536 px at 24 bits is 196608 bytes a row, × 65537 rows ≈ 12.9 GB; width 0xFFFFFFFF at 1 bit
    // plus 31 padding bits already overflows 32 bits; the last two would read as negative LONGs.
    struct Case {
        DWORD width, height;
        WORD bits;
    } cases[] = {
        {65536, 65537, 24},        // 12.9 GB of rows
        {0xFFFFFFFF, 1, 1},        // the row size itself wraps
        {0x80000000u, 1, 8},       // no signed width
        {1, 0x80000000u, 1},       // no signed height
    };
    for (const Case& c : cases) {
        HANDLE dib = CreateDIB(c.width, c.height, c.bits);
        EXPECT_EQ(dib, nullptr) << c.width << " x " << c.height << " x " << c.bits;
        // If a DIB is made anyway, it is freed so the failing case does not leak.
        if (dib) DestroyDIB(dib);
    }
}

// The initialiser order puts 5 in biClrUsed: 5 colours × 4-byte RGBQUAD is 20. With biClrUsed 0 an
// 8-bit DIB counts 2^8 = 256 (1024 bytes), and 24 bits has no table.
TEST(DibSizes, ColourCountsOfInfoAndCoreHeaders) {
    BITMAPINFOHEADER info = {sizeof info, 4, 4, 1, 8, BI_RGB, 0, 0, 0, 5, 0};
    EXPECT_EQ(DIBNumColors(reinterpret_cast<LPSTR>(&info)), 5);
    EXPECT_EQ(PaletteSize(reinterpret_cast<LPSTR>(&info)), 20);
    info.biClrUsed = 0;
    EXPECT_EQ(DIBNumColors(reinterpret_cast<LPSTR>(&info)), 256);
    EXPECT_EQ(PaletteSize(reinterpret_cast<LPSTR>(&info)), 1024);
    info.biBitCount = 24;
    EXPECT_EQ(DIBNumColors(reinterpret_cast<LPSTR>(&info)), 0);

    // The 12-byte size marks a core header, whose table holds 3-byte triples: 16 colours for 4
    // bits make 48 bytes.
    BITMAPCOREHEADER core = {sizeof core, 300, 200, 1, 4};
    EXPECT_EQ(DIBNumColors(reinterpret_cast<LPSTR>(&core)), 16);
    EXPECT_EQ(PaletteSize(reinterpret_cast<LPSTR>(&core)), 48);
    EXPECT_EQ(DIBWidth(reinterpret_cast<LPSTR>(&core)), 300u);
    EXPECT_EQ(DIBHeight(reinterpret_cast<LPSTR>(&core)), 200u);
}

// A 10 x 3 screen-compatible bitmap with a few colours.
struct ScreenBitmap {
    // Member initialisers run before the constructor body, so the memory DC exists when the body
    // selects into it.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap;
    HGDIOBJ old;
    ScreenBitmap() {
        HDC screen = GetDC(nullptr);
        // The bitmap takes the screen's format; the 24-bit conversion test below asserts nothing
        // about it but assumes a 32-bit screen.
        bitmap = CreateCompatibleBitmap(screen, 10, 3);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
        SetPixel(dc, 0, 0, RGB(255, 0, 0));
        SetPixel(dc, 9, 2, RGB(0, 0, 255));
        // Putting the DC's original object back leaves the bitmap unselected before the tests hand
        // it to the conversion functions.
        SelectObject(dc, old);
    }
    ~ScreenBitmap() {
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

// 10 px × 3 bytes is 30, padded to 32 a row; 3 rows make 96, so the block is 40 + 96 with no
// table.
TEST(DibConversions, BitmapOfA32BitScreenBecomesA24BitDib) {
    ScreenBitmap source;
    HANDLE dib = BitmapToDIB(source.bitmap, nullptr);
    ASSERT_NE(dib, nullptr);
    Locked l(dib);
    EXPECT_EQ(l.header().biBitCount, 24);
    EXPECT_EQ(l.header().biSizeImage, 32u * 3) << "row size 32 for width 10";
    EXPECT_EQ(PaletteSize(l.p), 0);
    EXPECT_EQ(GlobalSize(dib), 40u + 96);
    const uint8_t* bits = reinterpret_cast<uint8_t*>(FindDIBBits(l.p));
    // Bottom-up: the top row (red at x 0) is the last; bytes B, G, R.
    EXPECT_EQ(bits[2 * 32 + 2], 255);
    // Pixel 9 of the first row starts at 9 × 3; its byte 0 is blue.
    EXPECT_EQ(bits[9 * 3 + 0], 255) << "blue at (9, 2), first row";
    DestroyDIB(dib);
}

// Device bitmap to DIB and back keeps both coloured pixels.
TEST(DibConversions, DibBackToABitmapAndThroughItsPalette) {
    ScreenBitmap source;
    HANDLE dib24 = BitmapToDIB(source.bitmap, nullptr);
    HBITMAP back = DIBToBitmap(dib24, nullptr);
    ASSERT_NE(back, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, back);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 9, 2), RGB(0, 0, 255));
    // A 24-bit DIB has no table, so neither a palette nor an 8-bit conversion can be made from it.
    EXPECT_EQ(CreateDIBPalette(dib24), nullptr) << "no colour table";
    EXPECT_EQ(ChangeDIBFormat(dib24, 8, BI_RGB), nullptr) << "needs a colour table";

    // 8 bits with the table of ChangeBitmapFormat, then converted again.
    SelectObject(dc, old);
    HANDLE dib8 = ChangeBitmapFormat(back, 8, BI_RGB, nullptr);
    ASSERT_NE(dib8, nullptr);
    HPALETTE palette = CreateDIBPalette(dib8);
    ASSERT_NE(palette, nullptr);
    // With a count of 0 and no buffer, GetPaletteEntries reports how many entries the palette has.
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 256u);
    // Bit count 0 keeps the DIB's own depth, so the result must match dib8 in size and pixel
    // bytes.
    HANDLE again = ChangeDIBFormat(dib8, 0, BI_RGB);
    ASSERT_NE(again, nullptr);
    {
        Locked a(dib8), b(again);
        EXPECT_EQ(b.header().biBitCount, 8);
        EXPECT_EQ(b.header().biCompression, static_cast<DWORD>(BI_RGB));
        ASSERT_EQ(GlobalSize(again), GlobalSize(dib8));
        EXPECT_EQ(std::memcmp(FindDIBBits(a.p), FindDIBBits(b.p), b.header().biSizeImage), 0);
    }
    // RLE4 is refused for an 8-bit target.
    EXPECT_EQ(ChangeDIBFormat(dib8, 8, BI_RLE4), nullptr);
    // Bit counts 0 and 16 are both refused when the source is a device bitmap.
    EXPECT_EQ(ChangeBitmapFormat(back, 0, BI_RGB, nullptr), nullptr);
    EXPECT_EQ(ChangeBitmapFormat(back, 16, BI_RGB, nullptr), nullptr);
    DeleteObject(palette);
    DestroyDIB(again);
    DestroyDIB(dib8);
    DestroyDIB(dib24);
    DeleteObject(back);
    DeleteDC(dc);
}

// A 7 x 2 DIB of `bits` (4 or 8) with black, red, green and blue first in
// its table; its bottom row (first in memory) is 1 1 1 1 2 3 1, its top row 0.
HANDLE four_colour_dib(WORD bits) {
    HANDLE dib = CreateDIB(7, 2, bits);
    // The lock ends when l is destroyed after return, so the caller gets the handle unlocked.
    Locked l(dib);
    auto* table = reinterpret_cast<RGBQUAD*>(l.p + 40);
    // RGBQUAD is blue, green, red, reserved: entry 1 is red, 2 green, 3 blue; entry 0 keeps the
    // zeroed black.
    table[1] = RGBQUAD{0, 0, 255, 0};
    table[2] = RGBQUAD{0, 255, 0, 0};
    table[3] = RGBQUAD{255, 0, 0, 0};
    // At 4 bits even x fills the high nibble and odd x the low one, ORed into zeroed bytes: the
    // bottom row packs to 0x11 0x11 0x23 0x10. Rows are 8 bytes at 8 bits and 4 at 4 bits.
    uint8_t* px = reinterpret_cast<uint8_t*>(FindDIBBits(l.p));
    const uint8_t bottom[7] = {1, 1, 1, 1, 2, 3, 1};
    for (int x = 0; x < 7; ++x) {
        if (bits == 8) px[x] = bottom[x];
        else px[x / 2] |= static_cast<uint8_t>(bottom[x] << ((x & 1) ? 0 : 4));
    }
    return dib;
}

// biSizeImage is the compressed length for RLE DIBs, so only the stream is copied.
std::vector<uint8_t> bits_of(HANDLE dib) {
    Locked l(dib);
    const auto* bits = reinterpret_cast<const uint8_t*>(FindDIBBits(l.p));
    return std::vector<uint8_t>(bits, bits + l.header().biSizeImage);
}

// The compressed rows, bottom row first: a run where a colour repeats, an
// absolute run (padded to a word) where it does not, end of line, end of
// picture; and the compressed DIB turned back into a bitmap shows the pixels.
TEST(DibConversions, RleFormatsCompressAndDecompress) {
    BGITEST_SKIP_ON_WINE("GetDIBits does not compress (a BI_RLE8 or BI_RLE4 request fails)");
    // RLE8 stream: 4,1 is four pixels of 1; 0,3 starts an absolute run of 2 3 1 padded with 0 to
    // an even length; 0,0 ends the line; 7,0 fills the top row with 0; 0,1 ends the picture. RLE4
    // packs two pixels a byte, so 0x11 alternates 1 and 1, and the three absolute pixels take two
    // bytes with no pad.
    struct Case {
        WORD bits;
        DWORD compression;
        std::vector<uint8_t> stream;
    } cases[] = {
        {8, BI_RLE8, {4, 1, 0, 3, 2, 3, 1, 0, 0, 0, 7, 0, 0, 1}},
        {4, BI_RLE4, {4, 0x11, 0, 3, 0x23, 0x10, 0, 0, 7, 0x00, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        HANDLE plain = four_colour_dib(c.bits);
        HANDLE rle = ChangeDIBFormat(plain, c.bits, c.compression);
        ASSERT_NE(rle, nullptr);
        {
            Locked l(rle);
            EXPECT_EQ(l.header().biCompression, c.compression);
            EXPECT_EQ(l.header().biSizeImage, c.stream.size());
            // The block is sized to the compressed stream, not to the plain rows.
            EXPECT_EQ(GlobalSize(rle), 40u + PaletteSize(l.p) + c.stream.size());
        }
        EXPECT_EQ(bits_of(rle), c.stream);
        HANDLE same = ChangeDIBFormat(plain, 0, c.compression);
        ASSERT_NE(same, nullptr);
        EXPECT_EQ(bits_of(same), c.stream) << "bit count 0: the DIB's own";

        // Turning the RLE DIB into a bitmap decodes the stream again.
        HBITMAP bitmap = DIBToBitmap(rle, nullptr);
        ASSERT_NE(bitmap, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        const COLORREF bottom[7] = {RGB(255, 0, 0), RGB(255, 0, 0), RGB(255, 0, 0), RGB(255, 0, 0),
                                    RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 0, 0)};
        // In device coordinates y 1 is the DIB's bottom row and y 0 its top row, whose index 0 is
        // black.
        for (int x = 0; x < 7; ++x) {
            EXPECT_EQ(GetPixel(dc, x, 1), bottom[x]) << x;
            EXPECT_EQ(GetPixel(dc, x, 0), RGB(0, 0, 0)) << x;
        }
        SelectObject(dc, old);
        DeleteDC(dc);

        // From a device bitmap, through the DIB's palette: the same stream.
        HPALETTE palette = CreateDIBPalette(plain);
        // The palette maps the bitmap's colours back to the plain DIB's indices, so recompressing
        // gives the same bytes.
        HANDLE from_bitmap = ChangeBitmapFormat(bitmap, 0, c.compression, palette);
        ASSERT_NE(from_bitmap, nullptr);
        EXPECT_EQ(bits_of(from_bitmap), c.stream);
        DeleteObject(palette);
        DeleteObject(bitmap);
        DestroyDIB(from_bitmap);
        DestroyDIB(same);
        DestroyDIB(rle);
        DestroyDIB(plain);
    }
}

TEST(DibConversions, DeepScreensCountAtMost256PaletteEntries) {
    HDC screen = GetDC(nullptr);
    // The rest of the test holds only on a 32-bit screen.
    ASSERT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    EXPECT_EQ(PalEntriesOnDevice(screen), 256);
    ReleaseDC(nullptr, screen);
    HPALETTE system = GetSystemPalette();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(GetPaletteEntries(system, 0, 0, nullptr), 256u);
    DeleteObject(system);
}

// One run per bit count in the Values list below.
class SaveAndLoad : public ::testing::TestWithParam<WORD> {};

TEST_P(SaveAndLoad, GivesBackTheSameDib) {
    const WORD bits = GetParam();
    HANDLE dib = CreateDIB(13, 5, bits);
    {
        Locked l(dib);
        auto* table = reinterpret_cast<RGBQUAD*>(l.p + 40);
        // DIBNumColors is 0 at 24 bits, so no table is filled then.
        for (int i = 0; i < DIBNumColors(l.p); ++i) table[i] = RGBQUAD{BYTE(i), BYTE(3 * i), BYTE(7 * i), 0};
        uint8_t* px = reinterpret_cast<uint8_t*>(FindDIBBits(l.p));
        // Row bytes are (13 × bits + 31) / 32 × 4, e.g. 4 at 1 bit, 8 at 4 bits, 40 at 24 bits; ×
        // 5 rows covers every byte including padding, each filled with a varying value.
        for (int i = 0; i < ((13 * bits + 31) / 32) * 4 * 5; ++i) px[i] = static_cast<uint8_t>(i * 37 + 1);
    }
    const std::string path = temp_path("roundtrip.bmp");
    // ERR_MIN is the success result here.
    ASSERT_EQ(SaveDIB(dib, path.c_str()), ERR_MIN);
    HANDLE loaded = LoadDIB(path.c_str());
    ASSERT_NE(loaded, nullptr);
    {
        Locked a(dib), b(loaded);
        ASSERT_EQ(GlobalSize(loaded), GlobalSize(dib));
        if (bits <= 8) {
            // The loaded header states the full table count: 2, 16 or 256 entries.
            EXPECT_EQ(b.header().biClrUsed, 1u << bits) << "filled in";
        }
        // Copying the saved count over it lets the whole block, header included, be compared byte
        // for byte.
        b.header().biClrUsed = a.header().biClrUsed;
        EXPECT_EQ(std::memcmp(a.p, b.p, GlobalSize(dib)), 0);
    }
    DestroyDIB(loaded);
    DestroyDIB(dib);
    unlink(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(BitCounts, SaveAndLoad, ::testing::Values(1, 4, 8, 24));

TEST(SaveDib, FileHeaderAndRefusals) {
    HANDLE dib = CreateDIB(10, 3, 24);
    const std::string path = temp_path("header.bmp");
    ASSERT_EQ(SaveDIB(dib, path.c_str()), ERR_MIN);
    std::vector<uint8_t> bytes = file_bytes(path);
    // 10 × 3 at 24 bits: 14 + 40 + 3 rows × 32 = 150 bytes, pixels at 54.
    ASSERT_EQ(bytes.size(), 14u + 40 + 96);
    BITMAPFILEHEADER head;
    std::memcpy(&head, bytes.data(), sizeof head);
    const WORD type = head.bfType;  // copies: the packed fields are unaligned
    const DWORD size = head.bfSize, offset = head.bfOffBits;
    EXPECT_EQ(type, 0x4D42);
    EXPECT_EQ(size, bytes.size());
    EXPECT_EQ(offset, 54u);

    EXPECT_EQ(SaveDIB(nullptr, path.c_str()), ERR_INVALIDHANDLE);
    EXPECT_EQ(SaveDIB(dib, "/nonexistent-folder/x.bmp"), ERR_OPEN);

    // A core-header DIB leaves an empty file and answers 0.
    HANDLE core = GlobalAlloc(GHND, 12 + 6 + 4);
    {
        Locked l(core);
        // A 1 × 1 1-bit core header; the block also has room for two 3-byte triples and one 4-byte
        // row.
        BITMAPCOREHEADER h = {12, 1, 1, 1, 1};
        std::memcpy(l.p, &h, sizeof h);
    }
    EXPECT_EQ(SaveDIB(core, path.c_str()), ERR_NOT_DIB);
    // The path held the earlier 150-byte file, so it was emptied even though nothing was written.
    EXPECT_TRUE(file_bytes(path).empty());

    // A block shorter than its header says is not read past its end.
    HANDLE shortened = GlobalAlloc(GHND, 40);
    {
        Locked l(shortened);
        // 100 × 100 at 24 bits declares 30000 pixel bytes; the block is only the 40-byte header.
        BITMAPINFOHEADER h = {40, 100, 100, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        std::memcpy(l.p, &h, sizeof h);
    }
    EXPECT_EQ(SaveDIB(shortened, path.c_str()), ERR_INVALIDHANDLE);
    DestroyDIB(shortened);

    // Nor is one whose 12.9 GB of rows wrap to the block's size in 32 bits.
    HANDLE wrapping = GlobalAlloc(GHND, 40 + 196608);
    {
        Locked l(wrapping);
        // 196608 bytes a row × 65537 rows is 3 × 2^32 + 196608, which wraps to exactly the 196608
        // pixel bytes the block holds.
        BITMAPINFOHEADER h = {40, 65536, 65537, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        std::memcpy(l.p, &h, sizeof h);
    }
    EXPECT_EQ(SaveDIB(wrapping, path.c_str()), ERR_INVALIDHANDLE);
    DestroyDIB(wrapping);
    DestroyDIB(core);
    DestroyDIB(dib);
    unlink(path.c_str());
}

TEST(ReadDibFile, HostileFilesAreRefusedOrReadPartly) {
    const std::string path = temp_path("hostile.bmp");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    // A 4 × 2 24-bit file needs 2 × 12 = 24 pixel bytes; the 32-byte tail gives more. bfSize and
    // bfOffBits stay 0 unless a change sets them.
    auto with = [](auto change) {
        BmpBytes b(4, 2, 24);
        b.tail.assign(32, 0xAB);
        change(b);
        return b.bytes();
    };
    // A square RLE8 file with a table of two colours and `runs` runs of 255
    // pixels, then the end of the picture.
    auto rle8 = [](LONG side, int runs) {
        // The tail is an 8-byte table, then 2 bytes a run and 2 for the end: rle8(16384, 28) gives
        // 54 + 8 + 56 + 2 = 120 bytes, 7140 pixels of the 268 million declared.
        BmpBytes b(side, side, 8);
        b.info.biCompression = BI_RLE8;
        b.info.biClrUsed = 2;
        b.tail.assign(8, 0xFF);
        for (int i = 0; i < runs; ++i) b.tail.push_back(255), b.tail.push_back(1);
        b.tail.push_back(0), b.tail.push_back(1);
        // biSizeImage counts the stream only, not the table.
        b.info.biSizeImage = static_cast<DWORD>(b.tail.size() - 8);
        b.file.bfSize = static_cast<DWORD>(b.bytes().size());
        return b.bytes();
    };
    std::vector<Case> cases = {
        {"a plain 24-bit file", with([](BmpBytes&) {}), true},
        {"not BM", with([](BmpBytes& b) { b.file.bfType = 0x5A4D; }), false},
        {"truncated file header", std::vector<uint8_t>{'B', 'M', 1, 2}, false},
        {"truncated info header", [&] { auto v = with([](BmpBytes&) {}); v.resize(30); return v; }(), false},
        {"core header", with([](BmpBytes& b) { b.info.biSize = 12; }), false},
        {"header size 0", with([](BmpBytes& b) { b.info.biSize = 0; }), false},
        {"header size 4 GiB", with([](BmpBytes& b) { b.info.biSize = 0xFFFFFFFF; }), false},
        {"100000 x 100000 pixels", with([](BmpBytes& b) { b.info.biWidth = b.info.biHeight = 100000; }), false},
        {"width -4", with([](BmpBytes& b) { b.info.biWidth = -4; }), false},
        {"height 0", with([](BmpBytes& b) { b.info.biHeight = 0; }), false},
        {"top-down", with([](BmpBytes& b) { b.info.biHeight = -2; }), true},
        {"bit count 64", with([](BmpBytes& b) { b.info.biBitCount = 64; }), false},
        {"JPEG inside", with([](BmpBytes& b) { b.info.biCompression = 4; }), false},
        {"offset past the end", with([](BmpBytes& b) { b.file.bfOffBits = 0x7FFFFFFF; }), false},
        {"pixels cut short", [&] { auto v = with([](BmpBytes&) {}); v.resize(v.size() - 5); return v; }(), true},
        {"RLE size beyond the file", with([](BmpBytes& b) {
             // A declared RLE size far past the bytes in the file.
             b.info.biBitCount = 8, b.info.biCompression = BI_RLE8, b.info.biSizeImage = 0x7FFFFFFF;
         }),
         false},
        // An RLE stream may end early and leave the rest as background, but
        // a file of 120 bytes cannot stand for a 16384 x 16384 picture.
        {"RLE8 of 120 bytes declaring 16384 x 16384", rle8(16384, 28), false},
        {"RLE8 of 1024 x 1024 ending at once", rle8(1024, 0), true},
        {"8 bits, 4 billion colours", with([](BmpBytes& b) {
             // A count far above the 256 colours 8 bits can index, with a full 1024-byte table and
             // 8 pixel bytes after it.
             b.info.biBitCount = 8, b.info.biClrUsed = 0xFFFFFFFF;
             b.tail.resize(1024 + 8);
         }),
         true},
        {"32 bits without colour count", with([](BmpBytes& b) {
             // 4 × 2 at 32 bits is 16 bytes a row, 32 in all, with no table.
             b.info.biBitCount = 32;
             b.tail.resize(32);
         }),
         true},
    };
    for (const Case& c : cases) {
        write_bytes(path, c.bytes);
        HANDLE dib = read_file(path);
        EXPECT_EQ(dib != nullptr, c.accepted) << c.what;
        if (dib) {
            Locked l(dib);
            const BITMAPINFOHEADER& h = l.header();
            // Expected pixel bytes: the stream length for RLE8, otherwise padded rows × |height|,
            // so the top-down −2 counts as 2.
            const SIZE_T rows = h.biCompression == BI_RLE8 ? h.biSizeImage
                                : ((h.biWidth * h.biBitCount + 31) / 32) * 4 * static_cast<SIZE_T>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
            EXPECT_EQ(h.biSize, 40u) << c.what;
            EXPECT_LE(h.biClrUsed, 256u) << c.what;
            // Every accepted file comes back as a 40-byte header, at most 256 colours, and a block
            // holding exactly header, table and pixels.
            EXPECT_EQ(GlobalSize(dib), 40 + PaletteSize(l.p) + rows) << c.what;
        }
        DestroyDIB(dib);
    }
    unlink(path.c_str());
}

// 4 × 2 at 24 bits declares 24 pixel bytes; only 20 follow the header.
TEST(ReadDibFile, ShortPixelsLeaveTheRestBlackAndLaterHeadersKeepTheirMasks) {
    const std::string path = temp_path("partial.bmp");
    BmpBytes b(4, 2, 24);
    b.tail.assign(20, 0xAB);  // 20 of the 24 pixel bytes
    // Pixels start right after the 14 + 40 header bytes.
    b.file.bfOffBits = 54;
    // The declared image (24 bytes) is longer than what follows: read partly.
    write_bytes(path, b.bytes());
    HANDLE dib = read_file(path);
    ASSERT_NE(dib, nullptr);
    {
        Locked l(dib);
        const uint8_t* px = reinterpret_cast<uint8_t*>(FindDIBBits(l.p));
        EXPECT_EQ(px[19], 0xAB);
        EXPECT_EQ(px[20], 0) << "missing bytes are zero";
        EXPECT_EQ(px[23], 0);
    }
    DestroyDIB(dib);

    // A 124-byte header with 16-bit bit fields: kept as an info header
    // whose masks sit where FindDIBBits expects the colour table.
    std::vector<uint8_t> v5(14 + 124 + 8, 0);
    // File header, 124-byte header, and 2 × 2 pixels at 16 bits (4 bytes a row, 8 in all).
    BITMAPFILEHEADER fh = {0x4D42, static_cast<DWORD>(v5.size()), 0, 0, 14 + 124};
    BITMAPINFOHEADER ih = {124, 2, 2, 1, 16, BI_BITFIELDS, 8, 0, 0, 0, 0};
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(v5.data(), &fh, sizeof fh);
    std::memcpy(v5.data() + 14, &ih, sizeof ih);
    // Where the masks are placed, right after the first 40 bytes of the longer header, the test
    // expects to find them again after the read.
    std::memcpy(v5.data() + 14 + 40, masks, sizeof masks);
    v5[14 + 124] = 0x1F;  // first pixel pure blue
    write_bytes(path, v5);
    dib = read_file(path);
    ASSERT_NE(dib, nullptr);
    {
        Locked l(dib);
        // The header is cut to 40 bytes and the three 4-byte masks count as a 12-byte table.
        EXPECT_EQ(l.header().biSize, 40u);
        EXPECT_EQ(PaletteSize(l.p), 12);
        DWORD kept[3];
        std::memcpy(kept, l.p + 40, sizeof kept);
        EXPECT_EQ(kept[0], 0xF800u);
        EXPECT_EQ(static_cast<uint8_t>(FindDIBBits(l.p)[0]), 0x1F);
    }
    DestroyDIB(dib);
    unlink(path.c_str());
}

}  // namespace
