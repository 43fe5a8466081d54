// Each picture format decoded through OleLoadPicture and drawn 1:1 onto a
// page, pixel by pixel against the table the file was made from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include <png.h>

#include "gdi_picture.h"
#include "picture_files.h"

using namespace picture_files;

namespace {

// Every colour but CLEAR is opaque; CLEAR has alpha 0, so where it appears the page's grey paper
// must show through unchanged.
constexpr uint32_t R = 0xFFE01010, G = 0xFF10C020, B = 0xFF2030D0, W = 0xFFFFFFFF, K = 0xFF000000,
                   Y = 0xFFF0E000, C = 0xFF00C0C0, M = 0xFFC000C0, CLEAR = 0x00000000;
// Mid-grey paper keeps a transparent or half-covered pixel apart from both black and white in the
// comparison.
constexpr COLORREF kPaperGrey = RGB(128, 128, 128);

// Maps each character of the rows in the tables below to its pixel, with '.' as the fully clear
// pixel.
const std::vector<std::pair<char, uint32_t>> kLegend = {{'r', R}, {'g', G}, {'b', B}, {'w', W}, {'k', K},
                                                        {'y', Y}, {'c', C}, {'m', M}, {'.', CLEAR}};

// 7 x 3, eight colours: every bit depth from 4 up holds it
Pixels colours() { return pixels_from_rows({"rgbwkyc", "mrrggbb", "kkwwyyk"}, kLegend); }
// Only black and white, so a 1-bit BMP, a 1-bit grey PNG and a two-entry palette can hold it.
Pixels two_colours() { return pixels_from_rows({"kwkwkwkwkw", "wwwkkkwwwk", "kkkkkwwwww"}, kLegend); }

// Blends the pixel over the paper channel by channel, rounding to nearest: alpha 255 gives the
// pixel exactly and alpha 0 gives the paper exactly. For 0x80FF0000 on grey 128: a = 128, red
// (255*128 + 128*127 + 127) / 255 = 192, green and blue (128*127 + 127) / 255 = 64.
COLORREF expected_on(uint32_t argb, COLORREF paper) {
  uint32_t a = argb >> 24;
  auto mix = [&](uint32_t s, uint32_t d) { return (s * a + d * (255 - a) + 127) / 255; };
  return RGB(mix((argb >> 16) & 0xFF, GetRValue(paper)), mix((argb >> 8) & 0xFF, GetGValue(paper)),
             mix(argb & 0xFF, GetBValue(paper)));
}

// Renders the picture 1:1 and compares every pixel within `tolerance`.
::testing::AssertionResult DrawsTable(const Bytes& file, const Pixels& table, int tolerance = 0,
                                      SHORT type = PICTYPE_BITMAP) {
  IPicture* picture = load_picture(file);
  if (!picture) return ::testing::AssertionFailure() << "the loader refused the file";
  // The type is read before the release below and checked only after rendering, so a failed render
  // is reported ahead of a wrong type.
  SHORT got_type = 0;
  picture->get_Type(&got_type);
  // The page is exactly the table's size and starts as paper everywhere, so a pixel the picture
  // leaves undrawn reads as grey.
  Page page(table.width, table.height, kPaperGrey);
  // Rendering 1:1 maps table pixel (x, y) to page pixel (x, y), with no scaling to blur the
  // comparison.
  HRESULT hr = render_whole(picture, page.dc(), 0, 0, table.width, table.height);
  picture->Release();
  if (FAILED(hr)) return ::testing::AssertionFailure() << "Render failed";
  if (got_type != type) return ::testing::AssertionFailure() << "type " << got_type << ", expected " << type;
  for (int y = 0; y < table.height; ++y)
    for (int x = 0; x < table.width; ++x) {
      COLORREF want = expected_on(table.at(x, y), kPaperGrey), got = page.at(x, y);
      // The error is the largest single-channel difference; with tolerance 0 every channel must
      // match exactly.
      int diff = std::max({std::abs(GetRValue(want) - GetRValue(got)), std::abs(GetGValue(want) - GetGValue(got)),
                           std::abs(GetBValue(want) - GetBValue(got))});
      // Stops at the first pixel out of tolerance and names it, so one bad case yields one
      // message.
      if (diff > tolerance)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << got
                                             << ", expected " << want;
    }
  return ::testing::AssertionSuccess();
}

// make and table are functions, so every case builds its file and its expected pixels afresh; by
// default the match is exact and the picture must load as a bitmap.
struct FormatCase {
  const char* name;
  std::function<Bytes()> make;
  std::function<Pixels()> table;
  int tolerance = 0;
  SHORT type = PICTYPE_BITMAP;
};

BmpOptions bmp(int bits, uint32_t compression = 0, bool top_down = false, bool core = false) {
  BmpOptions o;
  o.bits = bits;
  o.compression = compression;
  o.top_down = top_down;
  o.core_header = core;
  return o;
}

BmpOptions bitfields(int bits, uint32_t r, uint32_t g, uint32_t b) {
  // Compression 3 is BI_BITFIELDS; the three masks say where red, green and blue sit in each
  // pixel.
  BmpOptions o = bmp(bits, 3);
  o.masks[0] = r, o.masks[1] = g, o.masks[2] = b;
  return o;
}

// 16-bit colours lose their low bits; the table shows what survives.
Pixels quantised(const Pixels& p, int rbits, int gbits, int bbits) {
  Pixels q = p;
  // Scales a channel down to `bits` and back up, both rounded. With 5 bits, 0xE0 (224) becomes
  // (224*31 + 127) / 255 = 27, then (27*255 + 15) / 31 = 222. Since these cases use tolerance 0,
  // the loader must widen 16-bit colours this same way.
  auto cut = [](uint32_t v, int bits) {
    uint32_t max = (1u << bits) - 1, c = (v * max + 127) / 255;
    return (c * 255 + max / 2) / max;
  };
  // Alpha passes through untouched; only the three colour channels are cut.
  for (uint32_t& c : q.argb)
    c = (c & 0xFF000000) | (cut((c >> 16) & 0xFF, rbits) << 16) | (cut((c >> 8) & 0xFF, gbits) << 8) | cut(c & 0xFF, bbits);
  return q;
}

// 16 x 16 in four flat 8 x 8 blocks: JPEG keeps flat blocks nearly exact.
Pixels blocks() {
  Pixels p;
  p.width = p.height = 16;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) p.argb.push_back(y < 8 ? (x < 8 ? 0xFFC03020 : 0xFF2050C0) : (x < 8 ? 0xFF30A040 : 0xFFE0E0E0));
  return p;
}
Pixels grey(const Pixels& p) {
  Pixels q = p;
  for (uint32_t& c : q.argb) {
    uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    // Fixed-point luma: the weights sum to 65536, and 32768 rounds to nearest. A grey input keeps
    // its level; for 0xE0E0E0, y = (224*65536 + 32768) >> 16 = 224.
    uint32_t y = (r * 19595 + g * 38470 + b * 7471 + 32768) >> 16;
    c = 0xFF000000 | (y << 16) | (y << 8) | y;
  }
  return q;
}

// The clear pixels test a PNG transparent key, the GIF transparent index and the icon AND mask.
Pixels with_clear() { return pixels_from_rows({"r..g", ".bb.", "kwwk"}, kLegend); }
Pixels half_alpha() {
  Pixels p = pixels_from_rows({"rgb", "wkw"}, kLegend);
  // Index 1 is the top row's middle pixel, replacing green.
  p.argb[1] = 0x80FF0000;  // half red over the paper
  // Index 4 is the bottom row's middle pixel: fully clear, so paper.
  p.argb[4] = 0x00000000;
  return p;
}

// Grey levels a 2-bit PNG holds, with and without alpha.
Pixels grey_levels() {
  // 0x00, 0x55, 0xAA and 0xFF are 0 to 3 times 85, the four levels 2 bits hold; they also scale
  // exactly to 4 bits (times 17) and to 16 bits (0x5555, 0xAAAA).
  return pixels_from_rows({"kabw", "wbak", "kkww"}, {{'k', 0xFF000000}, {'a', 0xFF555555}, {'b', 0xFFAAAAAA}, {'w', W}});
}
Pixels grey_alpha() {
  return pixels_from_rows({"ka.", "wbh"}, {{'k', K}, {'a', 0xFF555555}, {'b', 0xFFAAAAAA}, {'w', W}, {'.', CLEAR},
                                           {'h', 0x80AAAAAA}});
}
// 9 x 9: every Adam7 pass has pixels.
Pixels nine_by_nine() {
  // Because 3 is odd, any eight neighbouring pixels in a row show all eight colours, so neighbours
  // differ and each Adam7 pass carries a mix of colours.
  const uint32_t cycle[] = {R, G, B, W, K, Y, C, M};
  Pixels p;
  p.width = p.height = 9;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) p.argb.push_back(cycle[(x * 3 + y * 5) % 8]);
  return p;
}

FormatCase png_case(const char* name, std::function<Pixels()> table, int color_type, int bits, bool interlaced = false,
                    int key = -1) {
  // The same table function feeds the writer here and the expected pixels in the test, so each
  // case is a round trip with tolerance 0.
  return {name, [=] {
            PngLayout l;
            l.color_type = color_type, l.bit_depth = bits, l.interlaced = interlaced, l.transparent_key = key;
            return write_png_as(table(), l);
          },
          table};
}

}  // namespace

TEST(PictureFormats, EachPngLayoutDrawsItsPixelTable) {
  // The transparent keys, level 7 and 0x123456, match no opaque pixel in their tables, so only the
  // clear pixels take the key.
  const std::vector<FormatCase> cases = {
      png_case("grey 1 bit", two_colours, PNG_COLOR_TYPE_GRAY, 1),
      png_case("grey 2 bit", grey_levels, PNG_COLOR_TYPE_GRAY, 2),
      png_case("grey 4 bit interlaced", grey_levels, PNG_COLOR_TYPE_GRAY, 4, true),
      png_case("grey 16 bit", grey_levels, PNG_COLOR_TYPE_GRAY, 16),
      png_case("grey with a transparent level", [] { return pixels_from_rows({"k.w", ".ak"}, {{'k', K}, {'a', 0xFF555555}, {'w', W}, {'.', CLEAR}}); },
               PNG_COLOR_TYPE_GRAY, 8, false, 7),
      png_case("grey and alpha 8 bit", grey_alpha, PNG_COLOR_TYPE_GRAY_ALPHA, 8),
      png_case("grey and alpha 16 bit interlaced", grey_alpha, PNG_COLOR_TYPE_GRAY_ALPHA, 16, true),
      png_case("palette 1 bit", two_colours, PNG_COLOR_TYPE_PALETTE, 1),
      png_case("palette 4 bit with alpha", half_alpha, PNG_COLOR_TYPE_PALETTE, 4),
      png_case("palette 8 bit interlaced", nine_by_nine, PNG_COLOR_TYPE_PALETTE, 8, true),
      png_case("rgb 8 bit", colours, PNG_COLOR_TYPE_RGB, 8),
      png_case("rgb 16 bit interlaced", nine_by_nine, PNG_COLOR_TYPE_RGB, 16, true),
      png_case("rgb with a transparent colour", with_clear, PNG_COLOR_TYPE_RGB, 8, false, 0x123456),
      png_case("rgba 8 bit interlaced", half_alpha, PNG_COLOR_TYPE_RGB_ALPHA, 8, true),
      png_case("rgba 16 bit", half_alpha, PNG_COLOR_TYPE_RGB_ALPHA, 16),
  };
  // EXPECT, not ASSERT: every case runs and each failure is labelled with its name.
  for (const FormatCase& c : cases) EXPECT_TRUE(DrawsTable(c.make(), c.table(), c.tolerance, c.type)) << c.name;
}

// Photos are drawn upright as their Exif orientation says: a 16 x 16 photo
// of four flat blocks stored turned or mirrored each of the eight ways.
TEST(PictureFormats, JpegDrawnUprightByItsExifOrientation) {
  const uint32_t colour[4] = {0xFFC03020, 0xFF2050C0, 0xFF30A040, 0xFFE0E0E0};  // as blocks() lays them out
  struct Case {
    int orientation;
    // upright[i] is the stored block seen at upright place i. Orientation 6 turns a quarter
    // clockwise, so stored bottom-left (2) shows top-left and stored top-left (0) shows top-right.
    int upright[4];  // blocks top-left, top-right, bottom-left, bottom-right, by their stored place
  } cases[] = {
      {1, {0, 1, 2, 3}}, {2, {1, 0, 3, 2}}, {3, {3, 2, 1, 0}}, {4, {2, 3, 0, 1}},
      {5, {0, 2, 1, 3}}, {6, {2, 0, 3, 1}}, {7, {3, 1, 2, 0}}, {8, {1, 3, 0, 2}},
  };
  for (const Case& c : cases) {
    Pixels upright;
    upright.width = upright.height = 16;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) upright.argb.push_back(colour[c.upright[(y / 8) * 2 + x / 8]]);
    // Even at quality 100 JPEG drifts a little, hence tolerance 6.
    EXPECT_TRUE(DrawsTable(write_jpeg(blocks(), 100, false, false, c.orientation), upright, 6)) << c.orientation;
  }

  // Turned a quarter, a 16 x 8 photo stands 8 x 16.
  Pixels wide;
  wide.width = 16, wide.height = 8;
  wide.argb.assign(16 * 8, 0xFFC03020);
  for (int orientation : {6, 8}) {
    IPicture* picture = load_picture(write_jpeg(wide, 90, false, false, orientation));
    ASSERT_NE(picture, nullptr);
    OLE_XSIZE_HIMETRIC w = 0;
    OLE_YSIZE_HIMETRIC h = 0;
    // Size is in 0.01 mm at 96 dpi, rounded to nearest: 8 pixels give 8 * 2540 / 96 = 211.67, so
    // 212, and 16 pixels give 423.33, so 423. These hold only if the turn swaps width and height.
    picture->get_Width(&w);
    picture->get_Height(&h);
    EXPECT_EQ(w, 212) << orientation;  // 8 pixels at 96 dpi
    EXPECT_EQ(h, 423) << orientation;
    picture->Release();
  }
}

TEST(PictureFormats, EachFormatDrawsItsPixelTable) {
  const std::vector<FormatCase> cases = {
      {"bmp 1 bit", [] { return write_bmp(two_colours(), bmp(1)); }, two_colours},
      {"bmp 4 bit", [] { return write_bmp(colours(), bmp(4)); }, colours},
      {"bmp 8 bit", [] { return write_bmp(colours(), bmp(8)); }, colours},
      {"bmp 16 bit 5-5-5", [] { return write_bmp(colours(), bmp(16)); }, [] { return quantised(colours(), 5, 5, 5); }},
      {"bmp 16 bit bitfields 5-6-5", [] { return write_bmp(colours(), bitfields(16, 0xF800, 0x07E0, 0x001F)); },
       [] { return quantised(colours(), 5, 6, 5); }},
      {"bmp 24 bit", [] { return write_bmp(colours(), bmp(24)); }, colours},
      {"bmp 24 bit top-down", [] { return write_bmp(colours(), bmp(24, 0, true)); }, colours},
      {"bmp 32 bit", [] { return write_bmp(colours(), bmp(32)); }, colours},
      {"bmp 32 bit bitfields", [] { return write_bmp(colours(), bitfields(32, 0xFF00, 0xFF0000, 0xFF000000)); },
       colours},
      {"bmp core header 8 bit", [] { return write_bmp(colours(), bmp(8, 0, false, true)); }, colours},
      {"bmp core header 24 bit", [] { return write_bmp(colours(), bmp(24, 0, false, true)); }, colours},
      {"bmp rle8", [] { return write_bmp(colours(), bmp(8, 1)); }, colours},
      {"bmp rle4", [] { return write_bmp(colours(), bmp(4, 2)); }, colours},
      {"png opaque", [] { return write_png(colours()); }, colours},
      {"png with alpha", [] { return write_png(half_alpha()); }, half_alpha},
      {"gif", [] { return write_gif(colours(), false); }, colours},
      {"gif interlaced", [] { return write_gif(pixels_from_rows({"rg", "bw", "ky", "cm", "rr", "gg", "bb", "ww", "kk", "yy"}, kLegend), true); },
       [] { return pixels_from_rows({"rg", "bw", "ky", "cm", "rr", "gg", "bb", "ww", "kk", "yy"}, kLegend); }},
      {"gif transparent colour", [] { return write_gif(with_clear(), false); }, with_clear},
      {"jpeg baseline", [] { return write_jpeg(blocks(), 100, false, false); }, blocks, 6},
      {"jpeg progressive", [] { return write_jpeg(blocks(), 100, true, false); }, blocks, 6},
      {"jpeg greyscale", [] { return write_jpeg(blocks(), 100, false, true); }, [] { return grey(blocks()); }, 3},
      {"icon 8 bit with mask", [] { return write_ico(with_clear(), 8); }, with_clear, 0, PICTYPE_ICON},
      {"icon 32 bit alpha", [] { return write_ico(half_alpha(), 32); }, half_alpha, 0, PICTYPE_ICON},
      {"icon with png", [] { return write_ico(half_alpha(), 32, true); }, half_alpha, 0, PICTYPE_ICON},
  };
  // As in the PNG test, every case runs and carries its name.
  for (const FormatCase& c : cases) EXPECT_TRUE(DrawsTable(c.make(), c.table(), c.tolerance, c.type)) << c.name;
}

// RLE escapes written by hand: a delta skips pixels (they keep colour 0),
// an absolute run, a run longer than the row (cut at the row's end).
TEST(PictureFormats, RleEscapesDeltaAbsoluteAndOverlongRuns) {
  // headers and a table of black (0), red (1), green (2); the bits by hand
  Pixels three = pixels_from_rows({"krgk", "kkkk", "kkkk"}, kLegend);
  // A real 8-bit RLE file supplies the headers and palette; the palette gives black index 0, red 1
  // and green 2.
  Bytes file = write_bmp(three, bmp(8, 1));
  // bfOffBits, little-endian at offset 10; two bytes are enough for a file this small.
  const size_t bits_at = file[10] | (file[11] << 8);
  // Drops the generated bits so the hand-written stream replaces them.
  file.resize(bits_at);
  const uint8_t rle[] = {
      2, 1,              // bottom row: two red
      0, 2, 1, 0,        // delta: one right, same row
      0, 0,              // end of line
      0, 3, 2, 1, 2, 0,  // middle row: absolute run green, red, green (padded)
      0, 0,              // end of line
      9, 2,              // top row: nine green, cut at four
      0, 1,              // end of bitmap
  };
  file.insert(file.end(), std::begin(rle), std::end(rle));
  // Top row first. The bottom row is "rrkk": two red, then the delta moves to column 3 and the
  // line ends, leaving columns 2 and 3 at index 0. The absolute run of three indexes carries one
  // pad byte so the run ends on a 16-bit boundary.
  const Pixels expected = pixels_from_rows({"gggg", "grgk", "rrkk"}, kLegend);
  EXPECT_TRUE(DrawsTable(file, expected));
}

TEST(PictureFormats, SizeInHimetricAtNinetySixDotsPerInch) {
  Pixels p;
  p.width = 96, p.height = 48;
  p.argb.assign(96 * 48, R);
  IPicture* picture = load_picture(write_bmp(p, bmp(24)));
  ASSERT_NE(picture, nullptr);
  OLE_XSIZE_HIMETRIC w = 0;
  OLE_YSIZE_HIMETRIC h = 0;
  picture->get_Width(&w);
  picture->get_Height(&h);
  // 96 pixels at 96 dpi is one inch, 2540 hundredths of a millimetre; 48 pixels is half that,
  // 1270.
  EXPECT_EQ(w, 2540);
  EXPECT_EQ(h, 1270);
  picture->Release();
}

TEST(PictureFormats, StreamOnGlobalBlockReadsSeeksAndGrows) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
  std::memcpy(GlobalLock(block), "abcd", 4);
  GlobalUnlock(block);
  IStream* s = nullptr;
  // TRUE hands the block to the stream, which frees it on its last Release.
  ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &s), S_OK);
  char buf[8] = {};
  ULONG n = 0;
  EXPECT_EQ(s->Read(buf, 8, &n), S_OK);
  EXPECT_EQ(n, 4u);  // a short read at the end is no error
  EXPECT_EQ(std::string(buf, 4), "abcd");
  LARGE_INTEGER to{};
  to.QuadPart = 2;
  ULARGE_INTEGER now{};
  EXPECT_EQ(s->Seek(to, STREAM_SEEK_SET, &now), S_OK);
  EXPECT_EQ(now.QuadPart, 2u);
  // Writing at offset 2 covers bytes 2 to 4, so the stream becomes "abXYZ", five bytes.
  EXPECT_EQ(s->Write("XYZ", 3, &n), S_OK);  // past the end: the block grows
  STATSTG st{};
  s->Stat(&st, STATFLAG_NONAME);
  EXPECT_EQ(st.cbSize.QuadPart, 5u);
  to.QuadPart = -1;
  EXPECT_NE(s->Seek(to, STREAM_SEEK_SET, nullptr), S_OK);  // before the start: refused
  // A count of 0 means the stream is gone, and with it the block.
  EXPECT_EQ(s->Release(), 0u);
}

// CopyTo reads as if into memory first and then writes: a clone of the
// same stream as destination grows (moves) the very block being copied.
TEST(PictureFormats, StreamCopiedIntoItsOwnCloneKeepsItsBytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 100);
  auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
  for (int i = 0; i < 100; ++i) bytes[i] = static_cast<uint8_t>(i);
  GlobalUnlock(block);
  IStream* s = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &s), S_OK);
  IStream* clone = nullptr;
  // The clone shares the block but has its own seek pointer, so s stays at 0 while the clone moves
  // to the end, 100.
  ASSERT_EQ(s->Clone(&clone), S_OK);
  LARGE_INTEGER end{};
  ASSERT_EQ(clone->Seek(end, STREAM_SEEK_END, nullptr), S_OK);
  ULARGE_INTEGER all{}, read{}, written{};
  all.QuadPart = 100;
  // Appending 100 bytes through the clone grows the block to 200 while s is reading from it; the
  // bytes must come out as read before the growth.
  ASSERT_EQ(s->CopyTo(clone, all, &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 100u);
  EXPECT_EQ(written.QuadPart, 100u);
  clone->Release();
  LARGE_INTEGER start{};
  ASSERT_EQ(s->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  uint8_t back[200] = {};
  ULONG n = 0;
  ASSERT_EQ(s->Read(back, 200, &n), S_OK);
  ASSERT_EQ(n, 200u);
  // The first hundred bytes must reappear unchanged as bytes 100 to 199.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(back[i], i % 100) << "byte " << i;
  s->Release();
}

TEST(PictureFormats, LoaderRefusesWhatIsNoPicture) {
  HRESULT hr = S_OK;
  // An empty stream and plain text both fail with CTL_E_INVALIDPICTURE and no picture; hr is
  // overwritten by each call.
  EXPECT_EQ(load_picture(Bytes{}, &hr), nullptr);
  EXPECT_EQ(hr, CTL_E_INVALIDPICTURE);
  EXPECT_EQ(load_picture(Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, &hr), nullptr);
  EXPECT_EQ(hr, CTL_E_INVALIDPICTURE);
}
