// Opening and closing windows, window ids, the current window, the state of
// a new window, and what closing from the frame does.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "bgi/winbgitypes.h"
#include "bgi_test_support.h"
#include "page_lock.h"

namespace {

using bgitest::XServer;

class Windows : public ::testing::Test {
 protected:
  void TearDown() override { closegraph(-2); }
};

TEST_F(Windows, IdsCountUpAndAreNeverReused) {
  XServer x;
  int first = BGI__WindowCount;
  EXPECT_EQ(initwindow(120, 90, "ids-a"), first);
  EXPECT_EQ(getcurrentwindow(), first);
  EXPECT_EQ(initwindow(120, 90, "ids-b"), first + 1);
  EXPECT_EQ(getcurrentwindow(), first + 1);
  closegraph(first);
  EXPECT_EQ(getcurrentwindow(), first + 1) << "closing another window keeps the current one";
  ASSERT_TRUE(x.wait_until_gone("ids-a")) << "the window disappears once its thread ends";
  EXPECT_EQ(initwindow(120, 90, "ids-c"), first + 2);
}

#ifndef _WIN32
// The printing system's library comes with some thirty others: a program
// pays for loading them only when it prints.
TEST_F(Windows, OpeningAWindowLoadsNoPrintingLibrary) {
  BGITEST_OPEN_WINDOW(120, 90, "no-cups");
  circle(60, 45, 20);
  std::ifstream maps("/proc/self/maps");
  ASSERT_TRUE(maps) << "cannot read /proc/self/maps";
  std::stringstream text;
  text << maps.rdbuf();
  ASSERT_NE(text.str().find("libX11"), std::string::npos) << "the map lists the libraries in use";
  EXPECT_EQ(text.str().find("libcups"), std::string::npos);
}
#endif

TEST_F(Windows, CurrentWindowRules) {
  int a = initwindow(120, 90, "cur-a");
  int b = initwindow(120, 90, "cur-b");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  setcurrentwindow(a);
  EXPECT_EQ(getcurrentwindow(), a);
  closegraph(b);
  for (int id : {b, -1, -3, b + 1, 1000}) {
    setcurrentwindow(id);
    EXPECT_EQ(getcurrentwindow(), a) << "setcurrentwindow(" << id << ") must be ignored";
  }
  closegraph(-1);
  EXPECT_EQ(getcurrentwindow(), -3);
  closegraph(-1);  // no current window: nothing happens
  EXPECT_EQ(getcurrentwindow(), -3);
}

TEST_F(Windows, CloseAllSkipsClosedWindowsAndLeavesNoCurrentWindow) {
  XServer x;
  int a = initwindow(120, 90, "all-a");
  int b = initwindow(120, 90, "all-b");
  int c = initwindow(120, 90, "all-c");
  ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0) << "the windows did not open";
  closegraph(b);
  ASSERT_TRUE(x.wait_until_gone("all-b"));
  closegraph(-2);
  EXPECT_EQ(getcurrentwindow(), -3);
  for (int id : {a, b, c}) EXPECT_EQ(BGI__WindowTable[id], nullptr);
}

TEST_F(Windows, ClosegraphReturnsOnceTheWindowThreadHasFinished) {
  int id = initwindow(120, 90, "finished");
  ASSERT_GE(id, 0);
  HWND hwnd = BGI__WindowTable[id];
  closegraph(id);
  // The thread detaches the record from the window as the last thing it does.
  EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_USERDATA), 0);
}

TEST_F(Windows, NewWindowStartsBlackWithTheDefaults) {
  XServer x;
  BGITEST_OPEN_WINDOW(160, 120, "fresh");
  EXPECT_EQ(getpixel(0, 0), BLACK);
  EXPECT_EQ(getpixel(159, 119), BLACK);
  EXPECT_EQ(getpixel(80, 60), BLACK) << "the clearing diagonal is black too";
  EXPECT_TRUE(x.wait_for_pixel("fresh", 159, 119, 0x000000));
  EXPECT_EQ(getcolor(), WHITE);
  fillsettingstype fill;
  getfillsettings(&fill);
  EXPECT_EQ(fill.pattern, SOLID_FILL);
  EXPECT_EQ(fill.color, 0xFFFFFF);
  WindowData* data = BGI__GetWindowDataPtr();
  EXPECT_EQ(data->error_code, grOk);
  EXPECT_EQ(data->x_aspect_ratio, 10000);
  EXPECT_EQ(data->y_aspect_ratio, 10000);
  EXPECT_EQ(getactivepage(), 0);
  EXPECT_EQ(getvisualpage(), 0);
  EXPECT_EQ(getmaxx(), 159);
  EXPECT_EQ(getmaxy(), 119);
  EXPECT_TRUE(getrefreshingbgi());
}

TEST_F(Windows, DoubleBufferedWindowDrawsOnPageOne) {
  BGITEST_OPEN_WINDOW(100, 80, "double", 0, 0, true, false);
  EXPECT_EQ(getactivepage(), 1);
  EXPECT_EQ(getvisualpage(), 0);
}

TEST_F(Windows, WindowWithoutTitleHasTheRequestedClientArea) {
  XServer x;
  BGITEST_OPEN_WINDOW(200, 150, "", 0, 0);
  putpixel(199, 149, YELLOW);
  EXPECT_EQ(getpixel(199, 149), YELLOW);
  EXPECT_EQ(getwindowwidth(), 200 + 2 * GetSystemMetrics(SM_CXDLGFRAME));
  EXPECT_EQ(getwindowheight(), 150 + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYDLGFRAME));
  EXPECT_GE(initwindow(100, 80, nullptr), 0) << "a null title is taken as no title";
  EXPECT_TRUE(BGI__GetWindowDataPtr()->title.empty());
}

// Without a display the message goes to standard error, where the test reads it.
void forget_display() {
#ifndef _WIN32
  unsetenv("DISPLAY");
#endif
}

// A drawing call without a window shows its message and ends the program
// with status 0. Without DISPLAY the message goes to standard error.
TEST(WindowsDeathTest, DrawingBeforeAnyWindowEndsTheProgram) {
#ifdef _WIN32
  GTEST_SKIP() << "on Windows the message is a message box, which a test cannot read";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EQ(getcurrentwindow(), -3);
  EXPECT_EXIT(
      {
        forget_display();
        putpixel(1, 1, WHITE);
      },
      ::testing::ExitedWithCode(0), "Drawing operation was attempted when there was no current window\\.");
}

TEST(WindowsDeathTest, DrawingAfterTheCurrentWindowClosedEndsTheProgram) {
#ifdef _WIN32
  GTEST_SKIP() << "on Windows the message is a message box, which a test cannot read";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int other = initwindow(100, 80, "death-other");
        initwindow(100, 80, "death-current");
        closegraph(-1);
        (void)other;
        forget_display();
        line(0, 0, 10, 10);
      },
      ::testing::ExitedWithCode(0), "Drawing operation was attempted when there was no current window\\.");
}

TEST(WindowsDeathTest, GetchWithoutWindowEndsTheProgram) {
#ifdef _WIN32
  GTEST_SKIP() << "on Windows the message is a message box, which a test cannot read";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        forget_display();
        getch();
      },
      ::testing::ExitedWithCode(0), "no current window");
}

TEST(WindowsDeathTest, ClosingFromTheFrameEndsTheProgramWhenAsked) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (initwindow(150, 100, "close-ends", 0, 0, false, true) < 0) exit(4);
        XServer x;
        x.send_close("close-ends");
        getch();  // ended from the window thread while waiting here
        exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

// The close box used the moment the window is on the screen, while
// initwindow has not returned yet. The close comes from this process; the
// program under test runs in a fresh one.
TEST(WindowsDeathTest, ClosingAsSoonAsTheWindowAppearsEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const bool in_child = !GTEST_FLAG_GET(internal_run_death_test).empty();
  for (int run = 0; run < 3; ++run) {
    const std::string title = "close-early-" + std::to_string(run);
    std::thread closer;
    if (!in_child) {
      closer = std::thread([title] {
        XServer x(bgitest::kAnyProcess);
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!x.frame(title) && std::chrono::steady_clock::now() < give_up) {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        x.send_close(title);
      });
    }
    EXPECT_EXIT(
        {
          if (initwindow(150, 100, title.c_str(), 0, 0, false, true) < 0) exit(4);
          Sleep(5000);
          exit(3);
        },
        ::testing::ExitedWithCode(0), "")
        << "run " << run;
    if (closer.joinable()) closer.join();
  }
}

TEST_F(Windows, ClosingFromTheFrameIsIgnoredOtherwise) {
  XServer x;
  BGITEST_OPEN_WINDOW(150, 100, "close-stays", 0, 0, false, false);
  x.send_close("close-stays");
  x.press_key("close-stays", "b");  // arrives after the close request
  EXPECT_EQ(getch(), 'b');
  EXPECT_NE(x.frame("close-stays"), 0ul);
  putpixel(5, 5, RED);
  EXPECT_EQ(getpixel(5, 5), RED);
}

TEST_F(Windows, NestedDrawingUnderTheLockDoesNotBlock) {
  BGITEST_OPEN_WINDOW(100, 80, "nested");
  BGI__GetWinbgiDC();
  auto start = std::chrono::steady_clock::now();
  putpixel(3, 3, GREEN);  // takes the same lock again on this thread
  auto waited = std::chrono::steady_clock::now() - start;
  BGI__ReleaseWinbgiDC();
  EXPECT_LT(waited, std::chrono::milliseconds(1000)) << "a blocked lock gives up only after 5 s";
  EXPECT_EQ(getpixel(3, 3), GREEN);
}

// A frame-pacing loop computes delay(16 - elapsed), which goes negative when
// a frame runs late: that must not wait (as a DWORD it would be ~49 days).
TEST(Delay, ZeroOrNegativeReturnsAtOncePositiveWaits) {
  using clock = std::chrono::steady_clock;
  auto start = clock::now();
  delay(-1);
  delay(-16);
  delay(0);
  EXPECT_LT(clock::now() - start, std::chrono::seconds(1));
  start = clock::now();
  delay(30);
  EXPECT_GE(clock::now() - start, std::chrono::milliseconds(30));
}

// The page guard releases only what its wait gave it: after a time-out the
// mutex still belongs to the thread that holds it.
TEST(PageLockGuard, ReleasesOnlyWhatItsWaitGot) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  ASSERT_NE(mutex, nullptr);
  HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread holder([&] {
    WaitForSingleObject(mutex, INFINITE);
    SetEvent(taken);
    WaitForSingleObject(done, INFINITE);
    EXPECT_TRUE(ReleaseMutex(mutex)) << "still the holder's after the guard gave up";
  });
  ASSERT_EQ(WaitForSingleObject(taken, 5000), WAIT_OBJECT_0);
  {
    PageLock lock(mutex, 20);
    EXPECT_FALSE(lock.owned());
  }
  SetEvent(done);
  holder.join();
  {
    PageLock lock(mutex, 20);
    EXPECT_TRUE(lock.owned());
    PageLock again(mutex, 0);
    EXPECT_TRUE(again.owned()) << "re-entrant";
  }
  EXPECT_FALSE(ReleaseMutex(mutex)) << "both levels were released";
  CloseHandle(done);
  CloseHandle(taken);
  CloseHandle(mutex);
}

}  // namespace
