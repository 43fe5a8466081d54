// The same scene drawn headless and through the X server: the headless frame
// and the screen hold the same pixels.
#include <gtest/gtest.h>

#include "bgi/graphics.h"
#include "bgi_test_support.h"
#include "headless_run.h"
#include "headless_scene.h"
#include "png_file.h"
#include "x11_access.h"

namespace {

TEST(HeadlessAndX11, SameSceneGivesIdenticalPixels) {
  auto dir = bgitest::fresh_folder("scene");
  bgitest::HeadlessRun run = bgitest::run_headless("scene", {{"BGI_FRAMES", dir.string()}, {"BGI_KEYS", "q"}});
  ASSERT_EQ(run.status, 0) << run.err;
  testpng::Picture headless;
  ASSERT_TRUE(testpng::read_png((dir / "frame-00001.png").string(), headless));
  EXPECT_FALSE(std::filesystem::exists(dir / "frame-00002.png")) << "closegraph showed nothing new";

  bgitest::XServer server;
  const std::string title = "headless scene";
  BGITEST_OPEN_WINDOW(kSceneWidth, kSceneHeight, title.c_str());
  draw_scene();
  ASSERT_TRUE(server.wait_for_pixel(title, kSceneMarkX, kSceneMarkY, 0xFF80FF /* LIGHTMAGENTA as a COLORREF */));
  testpng::Picture screen = x11test::grab(server.display(), server.client(title));
  closegraph();
  ASSERT_EQ(screen.width, kSceneWidth);
  long differences = testpng::count_differences(headless, screen, 0);
  if (differences) {
    testpng::write_png(screen, "test-output/headless-scene-x11.png");
    testpng::write_png(headless, "test-output/headless-scene-headless.png");
  }
  EXPECT_EQ(differences, 0) << "see test-output/headless-scene-*.png";
  // Not a blank page on both sides: the scene's colours are there.
  const uint8_t* background = headless.at(5, 230);
  EXPECT_EQ((background[0] << 16) | (background[1] << 8) | background[2], 0x000080);
}

}  // namespace
