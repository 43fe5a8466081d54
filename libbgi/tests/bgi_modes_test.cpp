// The classic driver, mode and error calls: initgraph's window sizes, the
// fixed answers of the query calls, and the error code graphresult reads.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "bgi/winbgitypes.h"
#include "bgi_test_support.h"

namespace {

class Modes : public ::testing::Test {
 protected:
  void TearDown() override { closegraph(-2); }
};

TEST_F(Modes, DetectOpensAVgaHiWindowAndWritesTheDriverBack) {
  bgitest::XServer x;
  int gd = DETECT, gm = 0;
  initgraph(&gd, &gm, "");
  ASSERT_NE(getcurrentwindow(), -3) << "the window did not open";
  EXPECT_EQ(gd, VGA);
  EXPECT_EQ(gm, VGAHI);
  EXPECT_EQ(getmaxx(), 639);
  EXPECT_EQ(getmaxy(), 479);
  EXPECT_NE(x.frame("Windows BGI"), 0u) << "titled Windows BGI";
  EXPECT_EQ(graphresult(), grOk);
}

TEST_F(Modes, WindowSizeFollowsDriverAndMode) {
  struct Case {
    int driver, mode, width, height, error;
  };
  const Case cases[] = {
      {VGA, VGALO, 640, 200, grOk},        {VGA, VGAMED, 640, 350, grOk},
      {HERCMONO, 7, 720, 348, grOk},       {IBM8514, IBM8514HI, 1024, 768, grOk},
      {EGAMONO, 0, 640, 350, grOk},        {MCGA, MCGAHI, 640, 480, grOk},
      {ATT400, ATT400HI, 640, 400, grOk},  {PC3270, 5, 720, 350, grOk},
      {CGA, CGAC2, 320, 200, grOk},        {EGA64, EGA64HI, 640, 350, grOk},
      // A mode the driver does not list is no error: the area is empty.
      {VGA, 7, 0, 0, grOk},
      // An unknown driver takes the CGA sizes and is reported.
      {12, 4, 640, 200, grInvalidDriver},  {-3, 0, 320, 200, grInvalidDriver},
  };
  for (const Case& c : cases) {
    int gd = c.driver, gm = c.mode;
    initgraph(&gd, &gm, "");
    ASSERT_NE(getcurrentwindow(), -3) << c.driver << "/" << c.mode;
    EXPECT_EQ(getmaxx() + 1, c.width) << c.driver << "/" << c.mode;
    EXPECT_EQ(getmaxy() + 1, c.height) << c.driver << "/" << c.mode;
    EXPECT_EQ(gd, c.driver) << "only DETECT is written back";
    EXPECT_EQ(graphresult(), c.error) << c.driver << "/" << c.mode;
    EXPECT_EQ(graphresult(), grOk) << "read once, then cleared";
    closegraph(-1);
  }
}

TEST_F(Modes, ModeRangeByDriver) {
  BGITEST_OPEN_WINDOW(100, 80, "modes");
  struct Case {
    int driver, low, high;
  };
  const Case cases[] = {{-1, 0, 2}, {CGA, 0, 4},     {MCGA, 0, 5}, {EGAMONO, 3, 3},
                        {HERCMONO, 0, 0}, {IBM8514, 0, 1}, {ATT400, 0, 5}, {PC3270, 0, 0}};
  for (const Case& c : cases) {
    int low = 99, high = 99;
    getmoderange(c.driver, &low, &high);
    EXPECT_EQ(low, c.low) << c.driver;
    EXPECT_EQ(high, c.high) << c.driver;
  }
  EXPECT_EQ(graphresult(), grOk);
  for (int driver : {0, 11, -2}) {
    int low = 99, high = 99;
    getmoderange(driver, &low, &high);
    EXPECT_EQ(low, -1) << driver;
    EXPECT_EQ(high, -1) << driver;
    EXPECT_EQ(graphresult(), grInvalidDriver) << driver;
  }
}

TEST_F(Modes, ModeNameAspectRatioAndSetgraphmode) {
  BGITEST_OPEN_WINDOW(600, 650, "modes");
  EXPECT_STREQ(getmodename(5), "600*650 VGAHI");
  int xasp = 0, yasp = 0;
  getaspectratio(&xasp, &yasp);
  EXPECT_EQ(xasp, 10000);
  EXPECT_EQ(yasp, 10000);
  setaspectratio(4, 3);
  getaspectratio(&xasp, &yasp);
  EXPECT_EQ(xasp, 4);
  EXPECT_EQ(yasp, 3);

  setcolor(RED);
  setbkcolor(BLUE);
  putpixel(10, 10, YELLOW);
  setgraphmode(VGAHI);  // the defaults, then the page cleared in the default background
  EXPECT_EQ(getcolor(), WHITE);
  EXPECT_EQ(getpixel(10, 10), BLACK);
  getaspectratio(&xasp, &yasp);
  EXPECT_EQ(xasp, 10000);
  EXPECT_EQ(yasp, 10000);
}

// These need no window: with none open they answer and the program goes on
// (the test program fails when a call ends it).
TEST_F(Modes, FixedAnswersAndErrorTextsNeedNoWindow) {
  ASSERT_EQ(getcurrentwindow(), -3);
  int gd = 0, gm = 0;
  detectgraph(&gd, &gm);
  EXPECT_EQ(gd, VGA);
  EXPECT_EQ(gm, VGAHI);
  EXPECT_STREQ(getdrivername(), "EGAVGA");
  EXPECT_EQ(getgraphmode(), VGAHI);
  EXPECT_EQ(getmaxmode(), VGAHI);
  restorecrtmode();

  EXPECT_STREQ(grapherrormsg(grOk), "No error");
  EXPECT_STREQ(grapherrormsg(grInvalidDriver), "Invalid device driver file");
  EXPECT_STREQ(grapherrormsg(grNoFontMem), "Not enough meory to load font");
  EXPECT_STREQ(grapherrormsg(grError), "Graphics error");
  EXPECT_STREQ(grapherrormsg(grInvalidDeviceNum), "Invalid device number");
  for (int code : {1, -16, -18, -1000}) EXPECT_EQ(grapherrormsg(code), nullptr) << code;
}

TEST(ModesDeathTest, CallsOnTheWindowEndTheProgramWithoutOne) {
#ifdef _WIN32
  GTEST_SKIP() << "on Windows the message is a message box, which a test cannot read";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_EQ(getcurrentwindow(), -3);
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");  // the message goes to standard error
        graphresult();
      },
      ::testing::ExitedWithCode(0), "no current window");
#endif
}

}  // namespace
