// IPicture::Render: stretching, the bottom-up HIMETRIC source, mirroring,
// the DC's clip region and viewport origin.
#include <gtest/gtest.h>

#include "gdi_picture.h"
#include "picture_files.h"

using namespace picture_files;

namespace {

constexpr uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF, K = 0xFF000000, Y = 0xFFFFFF00;
const std::map<COLORREF, char> kLegend = {{RGB(255, 0, 0), 'r'},     {RGB(0, 255, 0), 'g'}, {RGB(0, 0, 255), 'b'},
                                          {RGB(255, 255, 255), 'w'}, {RGB(0, 0, 0), 'k'},   {RGB(255, 255, 0), 'y'},
                                          {RGB(128, 128, 128), '.'}};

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
  SetViewportOrgEx(page.dc(), 2, 1, nullptr);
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
  EXPECT_EQ(render_whole(p.picture, page.dc(), 0, 0, 0, 2), S_OK);
  EXPECT_TRUE(PageIs(page, {"....", "...."}, kLegend));
}

// A JPEG is decoded at the smallest scale that fills the destination: drawn
// small it still shows its colours where they are.
TEST(PictureRender, JpegDrawnSmallKeepsItsLayout) {
  Pixels p;
  p.width = 64, p.height = 32;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) p.argb.push_back(x < 32 ? 0xFFFF0000 : 0xFF0000FF);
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
