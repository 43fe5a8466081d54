// IPicture::Render: stretching, the bottom-up HIMETRIC source, mirroring,
// the DC's clip region and viewport origin.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <functional>

#include "gdi_picture.h"
#include "picture_files.h"

using namespace picture_files;

namespace {

// Loads a three by two BMP and small or very large PNG, GIF and JPEG files as pictures, renders
// them into grey pages, and compares the pixels with expected letter grids. Each page starts grey,
// which the legend maps to '.', so any pixel the picture did not cover shows as a dot. Loaded ties
// each picture's load to its Release, and most tests draw through render_whole. The cases cover
// Render's source and destination rectangles, the DC's clip and viewport origin, a null DC and an
// empty destination.
constexpr uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF, K = 0xFF000000, Y = 0xFFFFFF00;
const std::map<COLORREF, char> kLegend = {{RGB(255, 0, 0), 'r'},     {RGB(0, 255, 0), 'g'}, {RGB(0, 0, 255), 'b'},
                                          {RGB(255, 255, 255), 'w'}, {RGB(0, 0, 0), 'k'},   {RGB(255, 255, 0), 'y'},
                                          {RGB(128, 128, 128), '.'}};

// Width and height are read in HIMETRIC only when loading succeeded, and stay 0 otherwise; the
// destructor releases the picture, so tests never call Release themselves.
struct Loaded {
  IPicture* picture;
  LONG w = 0, h = 0;
  explicit Loaded(const Bytes& file) : picture(load_picture(file)) {
    if (picture) picture->get_Width(&w), picture->get_Height(&h);
  }
  ~Loaded() {
    if (picture) picture->Release();
  }
};

// Top row red, green, blue; bottom row white, black, yellow.
Bytes three_by_two() {
  return write_bmp(pixels_from_rows({"rgb", "wky"}, {{'r', R}, {'g', G}, {'b', B}, {'w', W}, {'k', K}, {'y', Y}}),
                   BmpOptions{});
}

}  // namespace

TEST(PictureRender, StretchMirrorAndSourceDirection) {
  Loaded p(three_by_two());
  ASSERT_NE(p.picture, nullptr);
  struct Case {
    const char* name;
    LONG x, y, cx, cy, ys, cys;
    std::vector<std::string> page;
  };
  // ys = p.h with cys = -p.h reads the source from its bottom edge upward, which draws it upright.
  // Squeezed to 2 x 1, the destination centres 0.5 and 1.5 fall on source columns 0.75 and 2.25
  // (pixels 0 and 2), and the single row's centre falls on source row 1, giving "wy".
  const std::vector<Case> cases = {
      {"doubled", 1, 1, 6, 4, p.h, -p.h, {"........", ".rrggbb.", ".rrggbb.", ".wwkkyy.", ".wwkkyy.", "........"}},
      {"source given top-down: upside down", 0, 0, 3, 2, 0, p.h, {"wky.....", "rgb.....", "........", "........", "........", "........"}},
      {"negative width: mirrored", 3, 0, -3, 2, p.h, -p.h, {"bgr.....", "ykw.....", "........", "........", "........", "........"}},
      {"squeezed to 2 x 1: the pixels under the centres", 0, 0, 2, 1, p.h, -p.h, {"wy......", "........", "........", "........", "........", "........"}},
  };
  for (const Case& c : cases) {
    Page page(8, 6, RGB(128, 128, 128));
    ASSERT_EQ(p.picture->Render(page.dc(), c.x, c.y, c.cx, c.cy, 0, c.ys, p.w, c.cys, nullptr), S_OK) << c.name;
    EXPECT_TRUE(PageIs(page, c.page, kLegend)) << c.name;
  }
}

TEST(PictureRender, ClippedByTheDcAndMovedByItsViewportOrigin) {
  Loaded p(three_by_two());
  ASSERT_NE(p.picture, nullptr);
  Page page(8, 6, RGB(128, 128, 128));
  // Logical (0, 0) now lands on device (2, 1), so the 6 x 4 picture covers device columns 2 to 7
  // and rows 1 to 4.
  SetViewportOrgEx(page.dc(), 2, 1, nullptr);
  // The clip stays in device coordinates and is not moved by the viewport origin: only columns 2
  // to 5 and rows 1 to 2 survive, which is the doubled "rrgg" of the top row.
  HRGN clip = CreateRectRgn(2, 1, 6, 3);  // device coordinates
  SelectClipRgn(page.dc(), clip);
  DeleteObject(clip);
  ASSERT_EQ(render_whole(p.picture, page.dc(), 0, 0, 6, 4), S_OK);
  EXPECT_TRUE(PageIs(page, {"........", "..rrgg..", "..rrgg..", "........", "........", "........"}, kLegend));
}

TEST(PictureRender, RefusesANullDcAndDrawsNothingForAnEmptyRectangle) {
  Loaded p(three_by_two());
  ASSERT_NE(p.picture, nullptr);
  EXPECT_EQ(render_whole(p.picture, nullptr, 0, 0, 3, 2), E_INVALIDARG);
  Page page(4, 2, RGB(128, 128, 128));
  // A zero-width destination still returns S_OK, and the page stays all grey.
  EXPECT_EQ(render_whole(p.picture, page.dc(), 0, 0, 0, 2), S_OK);
  EXPECT_TRUE(PageIs(page, {"....", "...."}, kLegend));
}

// A JPEG is decoded at the smallest scale that fills the destination: drawn
// small it still shows its colours where they are.
// Pictures far larger than their files (a bilevel PNG, a GIF of two
// colours, both well past 1100 pixels a byte) draw: decoded row by row, each
// row giving only the pixels the destination shows. The stretch picks the
// pixel under each destination pixel's centre, so the page shows exactly
// which part of the picture is black.
TEST(PictureRender, LargePicturesDrawRowByRowIntoTheDestination) {
  using Black = std::function<bool(int x, int y)>;
  const Black quadrants = [](int x, int y) { return (x < 2000) != (y < 1000); };  // 4000 x 4000
  const Black band = [](int, int y) { return y < 1000; };                          // 4000 x 4000
  auto png = [](bool interlaced) {
    PngLayout l;
    l.width = l.height = 4000, l.color_type = PNG_COLOR_TYPE_GRAY, l.bit_depth = 1, l.interlaced = interlaced;
    // Each 1-bit row is 500 bytes. Above y 1000 the first 250 bytes (x < 2000) are set white;
    // below it the last 250 are set, leaving the left half black.
    return write_png_rows(l, [](int y, uint8_t* row) {  // quadrants: 0 bits black
      std::memset(row + (y < 1000 ? 0 : 250), 0xFF, 250);
    });
  };
  auto gif = [](bool interlaced) {
    // Palette index 0 is black, so the top 1000 rows are black.
    return write_gif_rows(4000, 4000, {0x000000, 0xFFFFFF}, interlaced,
                          [](int y, uint8_t* row) { std::memset(row, y < 1000 ? 0 : 1, 4000); });  // band
  };
  struct Case {
    const char* name;
    int side;
    Black black;
    Bytes file;
  };
  const std::vector<Case> cases = {
      {"png 4000 x 4000, 1 bit", 4000, quadrants, png(false)},
      {"png 4000 x 4000, 1 bit, interlaced", 4000, quadrants, png(true)},
      {"gif 4000 x 4000", 4000, band, gif(false)},
      {"gif 4000 x 4000, interlaced", 4000, band, gif(true)},
  };
  for (const Case& c : cases) {
    if (c.name != std::string("gif 4000 x 4000, interlaced")) {  // its passes break the runs: 20 KB
      // Each byte of the file must stand for more than 1100 pixels.
      EXPECT_LT(c.file.size() * 1100, size_t(c.side) * size_t(c.side)) << c.name << ": " << c.file.size() << " bytes";
    }
    Loaded pic(c.file);
    ASSERT_NE(pic.picture, nullptr) << c.name;
    Page page(40, 40, RGB(128, 128, 128));
    ASSERT_EQ(render_whole(pic.picture, page.dc(), 0, 0, 40, 40), S_OK) << c.name;
    std::vector<std::string> expected;
    for (int j = 0; j < 40; ++j) {
      std::string line;
      // Destination pixel i samples source coordinate (2i+1)·side/80. For i = 19 that is 1950,
      // still black in the left half; for i = 20 it is 2050.
      for (int i = 0; i < 40; ++i) line += c.black((2 * i + 1) * c.side / 80, (2 * j + 1) * c.side / 80) ? 'k' : 'w';
      expected.push_back(line);
    }
    EXPECT_TRUE(PageIs(page, expected, kLegend)) << c.name;
  }
}

TEST(PictureRender, JpegDrawnSmallKeepsItsLayout) {
  Pixels p;
  p.width = 64, p.height = 32;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) p.argb.push_back(x < 32 ? 0xFFFF0000 : 0xFF0000FF);
  // Left half red, right half blue. The checks at columns 1 and 6 keep away from the seam at
  // column 4, and the loose thresholds allow for JPEG's lossy colours.
  Loaded pic(write_jpeg(p, 95, false, false));
  ASSERT_NE(pic.picture, nullptr);
  Page page(8, 4, RGB(128, 128, 128));
  ASSERT_EQ(render_whole(pic.picture, page.dc(), 0, 0, 8, 4), S_OK);
  for (int y = 0; y < 4; ++y) {
    EXPECT_GT(GetRValue(page.at(1, y)), 200);
    EXPECT_LT(GetBValue(page.at(1, y)), 60);
    EXPECT_GT(GetBValue(page.at(6, y)), 200);
    EXPECT_LT(GetRValue(page.at(6, y)), 60);
  }
}
