// Picture files are hostile input: cut short anywhere, lying about their
// sizes, offsets and record lengths. Each is refused or drawn partly; none
// may crash, hang or allocate beyond what the file could hold (the tests run
// under AddressSanitizer, which fails on any of those).
#include <gtest/gtest.h>

#include <cstring>

#include "gdi_picture.h"
#include "picture_files.h"

using namespace picture_files;

namespace {

constexpr uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, CLEAR = 0;

Pixels sample() {
  return pixels_from_rows({"rgbr", "g.bg", "bbrr"}, {{'r', R}, {'g', G}, {'b', B}, {'.', CLEAR}});
}

void set16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void set32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Loads and, when loaded, renders into a small page.
bool load_and_draw(const Bytes& file) {
  IPicture* picture = load_picture(file);
  if (!picture) return false;
  Page page(16, 16);
  render_whole(picture, page.dc(), 0, 0, 16, 16);
  picture->Release();
  return true;
}

Bytes sample_emf() {
  EmfWriter w(1270, 635);
  w.handles = 2;
  w.record(39, {1, BS_SOLID, RGB(0, 0, 200), 0});
  w.record(37, {1});
  w.record(43, {1, 1, 30, 20});
  w.record(86, {0, 0, 0, 0, 3, 0x00020002, 0x00100010, 0x00020010});
  return w.finish();
}

Bytes sample_wmf() {
  WmfWriter w(true, 0, 0, 48, 24, 96);
  w.record(0x02FC, {BS_SOLID, 200, 0, 0});
  w.record(0x012D, {0});
  w.record(0x041B, {20, 30, 1, 1});
  w.record(0x0324, {3, 2, 2, 16, 16, 16, 2});
  return w.finish(1);
}

}  // namespace

// Every prefix of a file of each format: refused or drawn, nothing else.
TEST(PictureHostile, FilesCutShortAtEveryByte) {
  const std::vector<std::pair<const char*, Bytes>> files = {
      {"bmp", write_bmp(sample(), BmpOptions{})},
      {"bmp rle8", [] { BmpOptions o; o.bits = 8; o.compression = 1; return write_bmp(sample(), o); }()},
      {"icon", write_ico(sample(), 8)},
      {"png", write_png(sample())},
      {"gif", write_gif(sample(), true)},
      {"jpeg", write_jpeg(sample(), 90, true, false)},
      {"emf", sample_emf()},
      {"wmf", sample_wmf()},
  };
  for (const auto& [name, file] : files) {
    ASSERT_TRUE(load_and_draw(file)) << name << " whole";
    for (size_t n = 0; n < file.size(); ++n) load_and_draw(Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(n)));
  }
}

TEST(PictureHostile, AbsurdSizesAreRefused) {
  struct Case {
    const char* name;
    Bytes file;
  };
  std::vector<Case> cases;
  {
    Bytes b = write_bmp(sample(), BmpOptions{});
    set32(b, 18, 100000);  // 100000 x 100000 in a 90-byte file
    set32(b, 22, 100000);
    cases.push_back({"bmp 100000 x 100000", b});
    set32(b, 18, 0x80000000u);
    cases.push_back({"bmp negative width", b});
  }
  {
    Bytes b = write_jpeg(sample(), 90, false, false);
    for (size_t i = 2; i + 9 < b.size(); ++i)
      if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {  // frame header: height, width
        set16(b, i + 5, 0xDCFF);  // 65500, stored big-endian
        set16(b, i + 7, 0xDCFF);
        break;
      }
    cases.push_back({"jpeg 65500 x 65500", b});
  }
  {
    Bytes b = write_ico(sample(), 8);
    set32(b, 18, 0x7FFFFFF0);  // image offset past the end
    cases.push_back({"icon offset past the end", b});
  }
  {
    Bytes b = sample_emf();
    set32(b, 24, 0);  // no frame and bounds of 2^31
    set32(b, 32, 0);
    set32(b, 16, 0x7FFFFFFF);
    cases.push_back({"emf bounds 2^31", b});
  }
  for (const Case& c : cases) EXPECT_FALSE(load_and_draw(c.file)) << c.name;

  // A GIF's screen of 65535 x 65535 around a small image is a picture, not a
  // lie: decoded into the page, it costs what the page does.
  Bytes huge_screen = write_gif(sample(), false);
  set16(huge_screen, 6, 65535);
  set16(huge_screen, 8, 65535);
  EXPECT_TRUE(load_and_draw(huge_screen));
}

// Lengths that lie inside a file that loads: playback or decoding stops at
// the lie and keeps what came before.
TEST(PictureHostile, RecordLengthsAndRunsThatLie) {
  {
    Bytes emf = sample_emf();
    const size_t rect = 88 + 24 + 12;  // third record: the rectangle
    set32(emf, rect + 4, 0xFFFFFFF0);  // longer than the file
    EXPECT_TRUE(load_and_draw(emf));
    set32(emf, rect + 4, 2);  // shorter than a record header
    EXPECT_TRUE(load_and_draw(emf));
    set32(emf, rect + 4, 12);  // too short for its fields: they read as missing
    EXPECT_TRUE(load_and_draw(emf));
  }
  {
    Bytes emf = sample_emf();
    const size_t poly = 88 + 24 + 12 + 24;
    set32(emf, poly + 24, 0x40000000);  // a billion points in a 44-byte record
    EXPECT_TRUE(load_and_draw(emf));
  }
  {
    Bytes wmf = sample_wmf();
    const size_t first = 22 + 18;
    set32(wmf, first, 0);  // a record of size 0 would loop for ever
    EXPECT_TRUE(load_and_draw(wmf));
    wmf = sample_wmf();
    set16(wmf, first + 14 + 8 + 14 + 6, 30000);  // polygon count past the record
    EXPECT_TRUE(load_and_draw(wmf));
  }
  {
    BmpOptions o;
    o.bits = 8;
    o.compression = 1;
    Bytes b = write_bmp(sample(), o);
    const size_t bits = b[10] | (b[11] << 8);
    b.resize(bits);
    for (int i = 0; i < 64; ++i) b.insert(b.end(), {0, 2, 255, 255});  // deltas far past the picture
    b.insert(b.end(), {0, 200, 1, 2});  // an absolute run longer than the data
    EXPECT_TRUE(load_and_draw(b));
  }
}

// Figures reaching a billion pixels out are cut to the visible area before
// GDI walks their rows: the part in view is drawn, and at once.
TEST(PictureHostile, FiguresReachingFarOutAreCutToTheView) {
  EmfWriter w(1270, 635);
  w.handles = 2;
  w.record(39, {1, BS_SOLID, RGB(0, 0, 200), 0});
  w.record(37, {1});
  const uint32_t far = 1000000000, near = static_cast<uint32_t>(-1000000000);
  w.record(43, {near, near, far, 12});             // a rectangle from far away down to row 12
  w.record(42, {near, near, far, far});            // an ellipse around everything
  w.record(27, {near, 20});                        // a line across row 20, from far to far
  w.record(54, {far, 20});
  w.record(47, {near, near, far, far, far, 0, near, 0});  // a pie of the top half
  IPicture* picture = load_picture(w.finish());
  ASSERT_NE(picture, nullptr);
  Page page(48, 24);
  ASSERT_EQ(render_whole(picture, page.dc(), 0, 0, 48, 24), S_OK);
  picture->Release();
  EXPECT_EQ(page.at(10, 5), RGB(0, 0, 200));
  EXPECT_EQ(page.at(30, 20), RGB(0, 0, 0));  // the black pen's line
}

// Counts that would make playback slow rather than crash: a full object
// table filled again and again, a clip cut into ever more holes, saves
// without restores. Each is bounded, so this test finishes at once.
TEST(PictureHostile, TablesClipsAndSavesStayBounded) {
  WmfWriter w(true, 0, 0, 48, 24, 96);
  for (int i = 0; i < 30000; ++i) w.record(0x02FC, {BS_SOLID, 200, 0, 0});  // into a table of 65535, then full
  for (int i = 0; i < 3000; ++i) w.record(0x0415, {static_cast<int16_t>(i % 24 + 1), static_cast<int16_t>(i % 48 + 1),
                                                   static_cast<int16_t>(i % 24), static_cast<int16_t>(i % 48)});
  for (int i = 0; i < 3000; ++i) w.record(0x001E, {});  // SAVEDC
  w.record(0x012D, {7});
  w.record(0x041B, {20, 30, 1, 1});
  EXPECT_TRUE(load_and_draw(w.finish(65535)));
}
