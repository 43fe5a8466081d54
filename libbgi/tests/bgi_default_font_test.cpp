// DEFAULT_FONT at size n is 8n pixels a character, drawn and measured alike,
// whatever fixed-pitch face the machine's fontconfig offers. Here it offers,
// through a private configuration, a monospace face whose OS/2 average width
// (the usual horizontal scale) is 7.5 % wider than its glyphs' advance, as
// some common monospace faces have.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bgi/winbgitypes.h"
#include "bgi_test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

uint32_t be32(const std::vector<char>& b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
         uint8_t(b[at + 3]);
}

// A copy of the face with its OS/2 xAvgCharWidth set to `avg`; false when
// the face has no OS/2 table.
bool write_face_with_average(const fs::path& out, int avg) {
  std::ifstream in(kFace, std::ios::binary);
  std::vector<char> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (font.size() < 12) return false;
  const unsigned tables = uint8_t(font[4]) << 8 | uint8_t(font[5]);
  for (unsigned i = 0; i < tables; ++i) {
    const size_t entry = 12 + 16 * size_t(i);
    if (std::string(&font[entry], 4) != "OS/2") continue;
    const size_t table = be32(font, entry + 8);
    font[table + 2] = char(avg >> 8);
    font[table + 3] = char(avg & 0xFF);
    std::ofstream(out, std::ios::binary).write(font.data(), std::streamsize(font.size()));
    return true;
  }
  return false;
}

class DefaultFont : public ::testing::Test {
 protected:
  // Before the first font is resolved: fontconfig reads its configuration once.
  static void SetUpTestSuite() {
    folder_ = fs::temp_directory_path() / ("bgi-fonts-" + std::to_string(getpid()));
    fs::create_directories(folder_ / "cache");
    // DejaVu Sans Mono's advance is 1233 units; 1325 is 7.5 % more.
    ready_ = write_face_with_average(folder_ / "wide-average-mono.ttf", 1325);
    std::ofstream(folder_ / "fonts.conf") << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                          << "<fontconfig><dir>" << folder_.string() << "</dir><cachedir>"
                                          << (folder_ / "cache").string() << "</cachedir></fontconfig>\n";
    setenv("FONTCONFIG_FILE", (folder_ / "fonts.conf").c_str(), 1);
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }

  void SetUp() override {
    ASSERT_TRUE(ready_) << "could not make the test face from " << kFace;
    BGITEST_OPEN_WINDOW(400, 120, "default font");
  }
  void TearDown() override { closegraph(-2); }

  static inline fs::path folder_;
  static inline bool ready_ = false;
};

// The rightmost column holding a pixel of the colour, or -1.
int rightmost(int color, int width, int height) {
  for (int x = width - 1; x >= 0; --x)
    for (int y = 0; y < height; ++y)
      if (getpixel(x, y) == color) return x;
  return -1;
}

TEST_F(DefaultFont, EveryCharacterIsEightPixelsPerSizeStepDrawnAndMeasured) {
  for (int size = 1; size <= 4; ++size) {
    settextstyle(DEFAULT_FONT, HORIZ_DIR, size);
    EXPECT_EQ(textwidth("M"), 8 * size) << "size " << size;
    EXPECT_EQ(textwidth("MMMMMMMMMM"), 80 * size) << "size " << size;
  }
  // Drawn: ten M's at size 2 end in the last of their 16-pixel cells, not
  // short of it as cells scaled by the average width (15 pixels) would.
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
  setcolor(WHITE);
  outtextxy(0, 0, "MMMMMMMMMM");
  const int right = rightmost(WHITE, 400, 40);
  EXPECT_GE(right, 9 * 16 + 8) << "the tenth cell starts at 144";
  EXPECT_LT(right, 10 * 16);
}

}  // namespace
