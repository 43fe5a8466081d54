// readimagefile: a picture file stretched into a rectangle of the window,
// either corner first, in viewport coordinates.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bgi/winbgitypes.h"
#include "picture_files.h"

namespace {

using picture_files::Bytes;

// Colours are given as ARGB with full alpha in the top byte, the form the picture writers take.
constexpr uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF, Y = 0xFFFFFF00, M = 0xFFFF00FF,
                   C = 0xFF00FFFF, K = 0xFF000000;

// 4 x 2: red green blue white / yellow magenta cyan black
picture_files::Pixels quadrants() {
  // Each letter of a row names one pixel's colour, so the two strings make a 4 x 2 picture.
  return picture_files::pixels_from_rows(
      {"rgbw", "ymck"}, {{'r', R}, {'g', G}, {'b', B}, {'w', W}, {'y', Y}, {'m', M}, {'c', C}, {'k', K}});
}

// The fixture opens a 240 x 160 window. Every file written is recorded in files_ and deleted in
// TearDown, after the window has closed.
class Images : public ::testing::Test {
 protected:
  void SetUp() override {
    initwindow(240, 160, "images");
  }
  void TearDown() override {
    closegraph(-2);
    for (const std::string& f : files_) std::remove(f.c_str());
  }
  std::string write(const std::string& name, const Bytes& bytes) {
    // Prefixing the process id keeps runs that share the temp directory from overwriting each
    // other's files.
    std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
    // The stream is a temporary, so it is closed and flushed at the end of the statement, before
    // any readimagefile call reads the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    files_.push_back(path);
    return path;
  }
  // Converts what getpixel returns into a COLORREF so it can be compared with the RGB constants
  // below.
  static COLORREF at(int x, int y) { return converttorgb(getpixel(x, y)); }

  std::vector<std::string> files_;
};

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kWhite = RGB(255, 255, 255),
                   kYellow = RGB(255, 255, 0), kBlack = RGB(0, 0, 0);

}  // namespace

// (0, 0, 99, 49): the whole picture squeezed into 100 x 50, each of its
// pixels 25 x 25; (99, 49, 0, 0): the same size, starting at (99, 49).
TEST_F(Images, StretchedIntoTheRectangleFromEitherCorner) {
  // Stretching 4 x 2 into 100 x 50 makes each picture pixel 25 x 25. Red covers 0 to 24 and green
  // starts at 25, white spans columns 75 to 99, and black ends at (99, 49).
  const std::string path = write("q.bmp", picture_files::write_bmp(quadrants(), picture_files::BmpOptions{}));
  for (bool reversed : {false, true}) {
    cleardevice();
    if (reversed)
      readimagefile(path.c_str(), 99, 49, 0, 0);
    else
      readimagefile(path.c_str(), 0, 0, 99, 49);
    const int ox = reversed ? 99 : 0, oy = reversed ? 49 : 0;
    EXPECT_EQ(at(ox, oy), kRed) << reversed;
    EXPECT_EQ(at(ox + 24, oy + 24), kRed) << reversed;
    EXPECT_EQ(at(ox + 25, oy), kGreen) << reversed;
    EXPECT_EQ(at(ox + 99, oy), kWhite) << reversed;
    EXPECT_EQ(at(ox, oy + 25), kYellow) << reversed;
    EXPECT_EQ(at(ox + 99, oy + 49), kBlack) << reversed;
    EXPECT_EQ(at(ox + 100, oy), kBlack) << reversed;  // the right edge is included, nothing past it
    EXPECT_EQ(at(ox + 75, oy + 24), kWhite) << reversed;
  }
}

TEST_F(Images, ViewportCoordinatesAndItsClip) {
  const std::string path = write("q.bmp", picture_files::write_bmp(quadrants(), picture_files::BmpOptions{}));
  // 4 x 2 stretched into 80 x 40 gives 20 x 20 per pixel. Magenta, picture pixel (1, 1), starts at
  // viewport (20, 20), which is window (40, 30).
  setviewport(20, 10, 60, 40, 1);
  readimagefile(path.c_str(), 0, 0, 79, 39);  // 20 x 20 per picture pixel; the viewport shows 40 x 30
  setviewport(0, 0, 240, 160, 0);
  EXPECT_EQ(at(20, 10), kRed);
  EXPECT_EQ(at(40, 10), kGreen);
  EXPECT_EQ(at(40, 30), RGB(255, 0, 255));
  EXPECT_EQ(at(60, 10), kBlack);  // clipped: the viewport ends at 59
  EXPECT_EQ(at(20, 40), kBlack);
}

TEST_F(Images, JpegAndGifFiles) {
  picture_files::Pixels p;
  p.width = 16, p.height = 8;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) p.argb.push_back(x < 8 ? 0xFFFF0000 : 0xFF0000FF);
  // JPEG is lossy, so only the dominant channel is checked. The 16 x 8 picture, red on the left
  // and blue on the right, is doubled into 32 x 16, putting (4, 4) in the red half and (28, 4) in
  // the blue half.
  const std::string jpeg = write("p.jpg", picture_files::write_jpeg(p, 95, false, false));
  readimagefile(jpeg.c_str(), 0, 0, 31, 15);
  EXPECT_GT(GetRValue(at(4, 4)), 200);
  EXPECT_GT(GetBValue(at(28, 4)), 200);
  const std::string gif = write("p.gif", picture_files::write_gif(quadrants(), false));
  // A 4 x 2 rectangle maps the GIF one to one: (103, 101) is k and (102, 101) is c.
  readimagefile(gif.c_str(), 100, 100, 103, 101);
  EXPECT_EQ(at(100, 100), kRed);
  EXPECT_EQ(at(103, 101), kBlack);
  EXPECT_EQ(at(102, 101), RGB(0, 255, 255));
}

TEST_F(Images, MissingOrForeignFilesDrawNothing) {
  const std::string text = write("notes.txt", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
  // A white background makes any pixel drawn by the missing file or the text file show up.
  setbkcolor(WHITE);
  cleardevice();
  readimagefile((::testing::TempDir() + "no-such-file.bmp").c_str(), 0, 0, 50, 50);
  readimagefile(text.c_str(), 0, 0, 50, 50);
  EXPECT_EQ(getpixel(10, 10), WHITE);
}
