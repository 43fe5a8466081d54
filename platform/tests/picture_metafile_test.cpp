// Metafiles recorded from a list of GDI calls and played back, compared pixel
// for pixel with the same calls drawn directly.
#include <gtest/gtest.h>

#include <cstring>

#include "gdi_picture.h"
#include "picture_files.h"

using namespace picture_files;

namespace {

// One drawing, written three ways: straight GDI calls, EMF records, WMF records.
struct Scene {
  virtual ~Scene() = default;
  virtual void pen(int index, int style, int width, COLORREF c) = 0;
  virtual void brush(int index, UINT style, COLORREF c, int hatch) = 0;
  virtual void select(int index) = 0;
  virtual void remove(int index) = 0;
  virtual void rectangle(int l, int t, int r, int b) = 0;
  virtual void ellipse(int l, int t, int r, int b) = 0;
  virtual void move_to(int x, int y) = 0;
  virtual void line_to(int x, int y) = 0;
  virtual void polygon(const std::vector<POINT>& pts) = 0;
  virtual void pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) = 0;
  virtual void arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) = 0;
  virtual void rop2(int rop) = 0;
  virtual void bk_mode(int mode) = 0;
};

struct Direct : Scene {
  HDC dc;
  std::map<int, HGDIOBJ> objects;
  explicit Direct(HDC d) : dc(d) {}
  ~Direct() override {
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    for (auto& [i, o] : objects) DeleteObject(o);
  }
  void pen(int i, int style, int width, COLORREF c) override { objects[i] = CreatePen(style, width, c); }
  void brush(int i, UINT style, COLORREF c, int hatch) override {
    objects[i] = style == BS_HATCHED ? CreateHatchBrush(hatch, c) : CreateSolidBrush(c);
  }
  void select(int i) override { SelectObject(dc, objects[i]); }
  void remove(int) override {}
  void rectangle(int l, int t, int r, int b) override { Rectangle(dc, l, t, r, b); }
  void ellipse(int l, int t, int r, int b) override { Ellipse(dc, l, t, r, b); }
  void move_to(int x, int y) override { MoveToEx(dc, x, y, nullptr); }
  void line_to(int x, int y) override { LineTo(dc, x, y); }
  void polygon(const std::vector<POINT>& pts) override { Polygon(dc, pts.data(), static_cast<int>(pts.size())); }
  void pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) override { Pie(dc, l, t, r, b, x1, y1, x2, y2); }
  void arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) override { Arc(dc, l, t, r, b, x1, y1, x2, y2); }
  void rop2(int rop) override { SetROP2(dc, rop); }
  void bk_mode(int mode) override { SetBkMode(dc, mode); }
};

uint32_t u(int v) { return static_cast<uint32_t>(v); }

struct EmfScene : Scene {
  EmfWriter w;
  EmfScene(int frame_w, int frame_h) : w(frame_w, frame_h) { w.handles = 8; }
  void pen(int i, int style, int width, COLORREF c) override { w.record(38, {u(i), u(style), u(width), 0, c}); }
  void brush(int i, UINT style, COLORREF c, int hatch) override { w.record(39, {u(i), style, c, u(hatch)}); }
  void select(int i) override { w.record(37, {u(i)}); }
  void remove(int i) override { w.record(40, {u(i)}); }
  void rectangle(int l, int t, int r, int b) override { w.record(43, {u(l), u(t), u(r), u(b)}); }
  void ellipse(int l, int t, int r, int b) override { w.record(42, {u(l), u(t), u(r), u(b)}); }
  void move_to(int x, int y) override { w.record(27, {u(x), u(y)}); }
  void line_to(int x, int y) override { w.record(54, {u(x), u(y)}); }
  void polygon(const std::vector<POINT>& pts) override {  // EMR_POLYGON16
    std::vector<uint32_t> p = {0, 0, 0, 0, u(static_cast<int>(pts.size()))};
    for (const POINT& pt : pts) p.push_back((u(pt.x) & 0xFFFF) | (u(pt.y) << 16));
    w.record(86, p);
  }
  void pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) override {
    w.record(47, {u(l), u(t), u(r), u(b), u(x1), u(y1), u(x2), u(y2)});
  }
  void arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) override {
    w.record(45, {u(l), u(t), u(r), u(b), u(x1), u(y1), u(x2), u(y2)});
  }
  void rop2(int rop) override { w.record(20, {u(rop)}); }
  void bk_mode(int mode) override { w.record(18, {u(mode)}); }
};

int16_t s(int v) { return static_cast<int16_t>(v); }

struct WmfScene : Scene {
  WmfWriter w;
  std::map<int, int> slot;  // scene index -> WMF table slot
  int next = 0;
  WmfScene(int width, int height) : w(true, 0, 0, s(width), s(height), 96) {}
  void pen(int i, int style, int width, COLORREF c) override {
    w.record(0x02FA, {s(style), s(width), 0, s(c & 0xFFFF), s(c >> 16)});
    slot[i] = next++;
  }
  void brush(int i, UINT style, COLORREF c, int hatch) override {
    w.record(0x02FC, {s(static_cast<int>(style)), s(c & 0xFFFF), s(c >> 16), s(hatch)});
    slot[i] = next++;
  }
  void select(int i) override { w.record(0x012D, {s(slot[i])}); }
  void remove(int i) override { w.record(0x01F0, {s(slot[i])}); }
  void rectangle(int l, int t, int r, int b) override { w.record(0x041B, {s(b), s(r), s(t), s(l)}); }
  void ellipse(int l, int t, int r, int b) override { w.record(0x0418, {s(b), s(r), s(t), s(l)}); }
  void move_to(int x, int y) override { w.record(0x0214, {s(y), s(x)}); }
  void line_to(int x, int y) override { w.record(0x0213, {s(y), s(x)}); }
  void polygon(const std::vector<POINT>& pts) override {
    std::vector<int16_t> p = {s(static_cast<int>(pts.size()))};
    for (const POINT& pt : pts) p.push_back(s(pt.x)), p.push_back(s(pt.y));
    w.record(0x0324, p);
  }
  void pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) override {
    w.record(0x081A, {s(y2), s(x2), s(y1), s(x1), s(b), s(r), s(t), s(l)});
  }
  void arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) override {
    w.record(0x0817, {s(y2), s(x2), s(y1), s(x1), s(b), s(r), s(t), s(l)});
  }
  void rop2(int rop) override { w.record(0x0104, {s(rop)}); }
  void bk_mode(int mode) override { w.record(0x0102, {s(mode)}); }
};

// Coordinates times k: the same scene for a destination k times the frame.
void draw(Scene& sc, int k) {
  sc.pen(1, PS_SOLID, 3 * k, RGB(200, 0, 0));
  sc.pen(2, PS_DASH, k, RGB(0, 120, 0));  // width 1 is in logical units: 2 pixels at twice the size
  sc.brush(3, BS_SOLID, RGB(0, 0, 200), 0);
  sc.brush(4, BS_HATCHED, RGB(0, 150, 0), HS_DIAGCROSS);
  sc.select(1);
  sc.select(3);
  sc.rectangle(2 * k, 2 * k, 20 * k, 12 * k);
  sc.select(4);
  sc.ellipse(22 * k, 2 * k, 46 * k, 22 * k);
  sc.select(2);
  sc.bk_mode(TRANSPARENT);
  sc.move_to(1 * k, 23 * k);
  sc.line_to(47 * k, 14 * k);
  sc.polygon({{4 * k, 14 * k}, {16 * k, 22 * k}, {2 * k, 22 * k}});
  sc.select(3);
  sc.pie(26 * k, 4 * k, 42 * k, 20 * k, 42 * k, 4 * k, 26 * k, 12 * k);
  sc.arc(4 * k, 4 * k, 18 * k, 10 * k, 18 * k, 7 * k, 4 * k, 7 * k);
  sc.rop2(R2_XORPEN);
  sc.select(1);
  sc.move_to(0, 0);
  sc.line_to(47 * k, 23 * k);
  sc.remove(4);
}

// Every colour of both pages gets a letter of its own, so any difference shows.
std::map<COLORREF, char> legend_of(const Page& a, const Page& b) {
  std::map<COLORREF, char> legend;
  char next = 'a';
  for (const Page* page : {&a, &b})
    for (int y = 0; y < page->height(); ++y)
      for (int x = 0; x < page->width(); ++x)
        if (!legend.count(page->at(x, y)) && next <= 'z') legend[page->at(x, y)] = next++;
  return legend;
}

// 48 x 24 pixels at 96 dpi: 1270 x 635 HIMETRIC
constexpr int kW = 48, kH = 24;

}  // namespace

TEST(PictureMetafile, EmfAndWmfPlaybackMatchTheCallsDrawnDirectly) {
  for (int k : {1, 2}) {  // at the frame's own size and stretched twice as large
    Page direct(kW * k, kH * k);
    {
      Direct d(direct.dc());
      draw(d, k);
    }
    EmfScene emf(1270, 635);
    draw(emf, 1);
    WmfScene wmf(kW, kH);
    draw(wmf, 1);
    const std::vector<std::pair<const char*, Bytes>> files = {{"emf", emf.w.finish()}, {"wmf", wmf.w.finish(4)}};
    for (const auto& [name, file] : files) {
      IPicture* picture = load_picture(file);
      ASSERT_NE(picture, nullptr) << name;
      SHORT type = 0;
      picture->get_Type(&type);
      EXPECT_EQ(type, std::strcmp(name, "emf") == 0 ? PICTYPE_ENHMETAFILE : PICTYPE_METAFILE);
      LONG w = 0, h = 0;
      picture->get_Width(&w);
      picture->get_Height(&h);
      EXPECT_EQ(w, 1270) << name;
      EXPECT_EQ(h, 635) << name;
      Page played(kW * k, kH * k);
      ASSERT_EQ(render_whole(picture, played.dc(), 0, 0, kW * k, kH * k), S_OK);
      picture->Release();
      const auto legend = legend_of(direct, played);
      EXPECT_TRUE(PageIs(played, direct.text(legend), legend)) << name << " at scale " << k;
    }
  }
}

// A metafile's clip and objects stay its own: after playback the DC has its
// clip region, pen, brush, colours and modes as before.
TEST(PictureMetafile, PlaybackLeavesTheDcAsItFoundIt) {
  EmfScene emf(1270, 635);
  emf.w.record(30, {0, 0, 10, 10});  // EMR_INTERSECTCLIPRECT
  emf.brush(1, BS_SOLID, RGB(0, 0, 200), 0);
  emf.select(1);
  emf.rop2(R2_XORPEN);
  emf.rectangle(-5, -5, 60, 60);
  IPicture* picture = load_picture(emf.w.finish());
  ASSERT_NE(picture, nullptr);
  Page page(kW, kH);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  page.use_pen(pen);
  HRGN clip = CreateRectRgn(0, 0, 40, 20);
  SelectClipRgn(page.dc(), clip);
  ASSERT_EQ(render_whole(picture, page.dc(), 0, 0, kW, kH), S_OK);
  picture->Release();
  EXPECT_NE(page.at(5, 5), kPaper);   // inside the metafile's clip
  EXPECT_EQ(page.at(15, 5), kPaper);  // outside it
  EXPECT_EQ(GetCurrentObject(page.dc(), OBJ_PEN), pen);
  EXPECT_EQ(GetROP2(page.dc()), R2_COPYPEN);
  HRGN now = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetClipRgn(page.dc(), now), 1);
  RECT box;
  GetRgnBox(now, &box);
  EXPECT_EQ(box.right, 40);
  EXPECT_EQ(box.bottom, 20);
  DeleteObject(now);
  DeleteObject(clip);
}

// Window and viewport extents in the anisotropic mode scale the records:
// a rectangle recorded in a 24 x 12 window lands doubled in a 48 x 24 frame.
TEST(PictureMetafile, EmfMappingModeScalesRecords) {
  EmfScene emf(1270, 635);
  emf.w.record(17, {8});        // MM_ANISOTROPIC
  emf.w.record(9, {24, 12});    // window extent
  emf.w.record(11, {48, 24});   // viewport extent
  emf.pen(1, PS_NULL, 0, 0);
  emf.brush(2, BS_SOLID, kFill, 0);
  emf.select(1);
  emf.select(2);
  emf.rectangle(2, 2, 10, 8);
  IPicture* picture = load_picture(emf.w.finish());
  ASSERT_NE(picture, nullptr);
  Page played(kW, kH), direct(kW, kH);
  render_whole(picture, played.dc(), 0, 0, kW, kH);
  picture->Release();
  direct.use_pen(static_cast<HPEN>(GetStockObject(NULL_PEN)));
  direct.use_brush(CreateSolidBrush(kFill));
  Rectangle(direct.dc(), 4, 4, 20, 16);
  EXPECT_TRUE(PageIs(played, direct.text(default_legend())));
}

// A plain metafile (no placeable header) takes its frame from its window
// origin and extent; without an extent it has no size and is refused.
TEST(PictureMetafile, PlainWmfFrameIsItsWindow) {
  auto plain = [](bool with_extent) {
    WmfWriter w(false, 0, 0, 0, 0, 0);
    w.record(0x020B, {0, 0});  // SETWINDOWORG y, x
    if (with_extent) w.record(0x020C, {12, 24});  // SETWINDOWEXT height, width
    w.record(0x02FC, {BS_SOLID, static_cast<int16_t>(kFill & 0xFFFF), static_cast<int16_t>(kFill >> 16), 0});
    w.record(0x012D, {0});
    w.record(0x02FA, {PS_NULL, 0, 0, 0, 0});
    w.record(0x012D, {1});
    w.record(0x041B, {8, 10, 2, 2});  // RECTANGLE bottom, right, top, left
    return w.finish(2);
  };
  EXPECT_EQ(load_picture(plain(false)), nullptr);
  IPicture* picture = load_picture(plain(true));
  ASSERT_NE(picture, nullptr);
  LONG w = 0;
  picture->get_Width(&w);
  EXPECT_EQ(w, 635);  // 24 units at 96 per inch
  Page played(kW, kH), direct(kW, kH);
  render_whole(picture, played.dc(), 0, 0, kW, kH);
  picture->Release();
  direct.use_pen(static_cast<HPEN>(GetStockObject(NULL_PEN)));
  direct.use_brush(CreateSolidBrush(kFill));
  Rectangle(direct.dc(), 4, 4, 20, 16);
  EXPECT_TRUE(PageIs(played, direct.text(default_legend())));
}

namespace {

void put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

}  // namespace

// A world transform, a filled path and wide text, against the same figures
// drawn directly at the transformed coordinates.
TEST(PictureMetafile, WorldTransformPathAndTextMatchDirectDrawing) {
  EmfWriter w(1270, 635);
  w.handles = 4;
  w.record(35, {0x40000000, 0, 0, 0x40000000, 0, 0});  // world transform: x2 (floats 2.0)
  w.record(39, {1, BS_SOLID, kFill, 0});
  w.record(37, {1});
  w.record(59, {});                      // BEGINPATH
  w.record(27, {1, 1});                  // MOVETOEX
  w.record(54, {10, 1});                 // LINETO
  w.record(54, {4, 8});
  w.record(61, {});                      // CLOSEFIGURE
  w.record(60, {});                      // ENDPATH
  w.record(62, {0, 0, 0, 0});            // FILLPATH
  Bytes font;  // EXTCREATEFONTINDIRECTW: index, LOGFONTW (height -7 logical: 14 pixels)
  put32(font, 2);
  put32(font, static_cast<uint32_t>(-7));
  for (int i = 0; i < 3; ++i) put32(font, 0);
  put32(font, 400);
  for (int i = 0; i < 8; ++i) font.push_back(0);
  const char* face = "DejaVu Sans";
  for (int i = 0; i < 32; ++i) put16(font, i < 11 ? face[i] : 0);
  w.raw(82, font);
  w.record(37, {2});
  w.record(24, {kInk});                  // SETTEXTCOLOR
  w.record(18, {TRANSPARENT});           // SETBKMODE
  Bytes text;  // EXTTEXTOUTW at logical (12, 2): bounds, mode, scales, EMRTEXT, string
  for (int i = 0; i < 4; ++i) put32(text, 0);
  put32(text, 1);
  put32(text, 0);
  put32(text, 0);
  put32(text, 12), put32(text, 2), put32(text, 2), put32(text, 76), put32(text, 0);
  for (int i = 0; i < 4; ++i) put32(text, 0);
  put32(text, 0);
  put16(text, 'O'), put16(text, 'k');
  w.raw(84, text);
  IPicture* picture = load_picture(w.finish());
  ASSERT_NE(picture, nullptr);
  Page played(kW, kH), direct(kW, kH);
  render_whole(picture, played.dc(), 0, 0, kW, kH);
  picture->Release();

  direct.use_pen(static_cast<HPEN>(GetStockObject(NULL_PEN)));
  direct.use_brush(CreateSolidBrush(kFill));
  const POINT tri[] = {{2, 2}, {20, 2}, {8, 16}};
  Polygon(direct.dc(), tri, 3);
  LOGFONTA lf{};
  lf.lfHeight = -14;
  lf.lfWeight = 400;
  std::strcpy(lf.lfFaceName, "DejaVu Sans");
  HFONT f = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(direct.dc(), f);
  SetTextColor(direct.dc(), kInk);
  SetBkMode(direct.dc(), TRANSPARENT);
  TextOutA(direct.dc(), 24, 4, "Ok", 2);
  SelectObject(direct.dc(), old);
  DeleteObject(f);
  const auto legend = legend_of(direct, played);
  EXPECT_TRUE(PageIs(played, direct.text(legend), legend));
  EXPECT_NE(direct.text(legend), Page(kW, kH).text(legend));  // the text and the path did draw
}

// StretchDIBits records keep their raster operation: SRCINVERT of red and
// black over white paper gives cyan and white.
TEST(PictureMetafile, StretchDibitsKeepsItsRasterOperation) {
  const Bytes bmp = write_bmp(pixels_from_rows({"rk"}, {{'r', 0xFFFF0000}, {'k', 0xFF000000}}), BmpOptions{});
  const Bytes dib(bmp.begin() + 14, bmp.end());  // 40-byte header, then one padded row
  std::vector<uint32_t> p = {0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 80, 40, 120, static_cast<uint32_t>(dib.size() - 40), 0,
                             SRCINVERT, 4, 2};  // bounds, dest x y, src x y w h, offsets, usage, rop, dest w h
  Bytes params;
  for (uint32_t v : p)
    for (int k = 0; k < 4; ++k) params.push_back(static_cast<uint8_t>(v >> (8 * k)));
  params.insert(params.end(), dib.begin(), dib.end());
  EmfWriter w(1270, 635);
  w.raw(81, params);
  IPicture* picture = load_picture(w.finish());
  ASSERT_NE(picture, nullptr);
  Page page(kW, kH);
  render_whole(picture, page.dc(), 0, 0, kW, kH);
  picture->Release();
  EXPECT_EQ(page.at(0, 0), RGB(0, 255, 255));
  EXPECT_EQ(page.at(1, 1), RGB(0, 255, 255));
  EXPECT_EQ(page.at(2, 0), RGB(255, 255, 255));
  EXPECT_EQ(page.at(3, 1), RGB(255, 255, 255));
  EXPECT_EQ(page.at(4, 0), kPaper);
}
