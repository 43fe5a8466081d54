// Keys typed in the window reach getch in the classic byte scheme.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "bgi/winbgitypes.h"
#include "bgi_test_support.h"

namespace {

using bgitest::XServer;

class Input : public ::testing::Test {
 protected:
  void SetUp() override { BGITEST_OPEN_WINDOW(160, 120, kTitle); }
  void TearDown() override { closegraph(-2); }

  // Waits until kbhit reports a key (the window thread queues it).
  static bool wait_for_key() {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!kbhit()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  static constexpr const char* kTitle = "keys";
  XServer x;
};

TEST_F(Input, LetterThenLeftArrow) {
  EXPECT_EQ(kbhit(), 0);
  x.press_key(kTitle, "a");
  x.press_key(kTitle, "Left");
  ASSERT_TRUE(wait_for_key());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let Left arrive too
  EXPECT_EQ(kbhit(), 1);
  EXPECT_EQ(getch(), 97);
  EXPECT_EQ(kbhit(), 1);
  EXPECT_EQ(getch(), 0);
  EXPECT_EQ(kbhit(), 1);
  EXPECT_EQ(getch(), 75);
  EXPECT_EQ(kbhit(), 0);
}

TEST_F(Input, KeysAndTheirBytes) {
  struct Case {
    const char* keysym;
    std::vector<int> bytes;
  };
  const Case cases[] = {
      {"Return", {13}},  {"Escape", {27}},   {"BackSpace", {8}}, {"Tab", {9}},      {"z", {122}},
      {"Home", {0, 71}}, {"End", {0, 79}},   {"Prior", {0, 73}}, {"Next", {0, 81}}, {"Up", {0, 72}},
      {"Down", {0, 80}}, {"Right", {0, 77}}, {"Insert", {0, 82}}, {"Delete", {0, 83}}, {"F1", {0, 59}},
      {"F9", {0, 67}},
  };
  for (const Case& c : cases) {
    x.press_key(kTitle, c.keysym);
    for (int expected : c.bytes) EXPECT_EQ(getch(), expected) << c.keysym;
    EXPECT_EQ(kbhit(), 0) << c.keysym;
  }
}

TEST_F(Input, F10AndF11AddNothing) {
  x.press_key(kTitle, "F10");
  x.press_key(kTitle, "F11");
  x.press_key(kTitle, "q");  // arrives after them
  EXPECT_EQ(getch(), 'q');
  EXPECT_EQ(kbhit(), 0);
}

TEST_F(Input, KeyWakesAWaitingGetch) {
  auto waiting = std::async(std::launch::async, [] {
    int first = getch();
    int second = getch();
    return std::make_pair(first, second);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // getch is waiting by now
  ASSERT_EQ(waiting.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  x.press_key(kTitle, "Home");
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  EXPECT_EQ(waiting.get(), std::make_pair(0, 71));
}

TEST_F(Input, HighBytesComeBackNegative) {
  // The window thread queues bytes as they arrive in character messages.
  PostMessageA(BGI__GetWindowDataPtr()->hWnd, WM_CHAR, 0xE9, 1);
  EXPECT_EQ(getch(), -23);
}

TEST_F(Input, MouseMessagesAreRecordedByKind) {
  WindowData* data = BGI__GetWindowDataPtr();
  HWND hwnd = data->hWnd;
  SendMessageA(hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(10, 20));
  SendMessageA(hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(11, 21));
  EXPECT_EQ(SendMessageA(hwnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(-5, 7)), 1);
  ASSERT_EQ(data->clicks[1].size(), 1u) << "only the latest event of a kind is kept";
  EXPECT_EQ(data->clicks[1].front().x, 11);
  ASSERT_EQ(data->clicks[3].size(), 1u);
  EXPECT_EQ(data->clicks[3].front().x, -5);
  EXPECT_EQ(data->mouse.x, -5);
  EXPECT_EQ(data->mouse.y, 7);
}

}  // namespace
