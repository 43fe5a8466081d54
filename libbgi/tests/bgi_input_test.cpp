// Keys typed in the window reach getch in the classic byte scheme.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "bgi/winbgitypes.h"
#include "bgi_test_support.h"

namespace {

using bgitest::XServer;

// Each test opens a 160 x 120 window titled kTitle and closes it afterwards. The tests send keys
// and clicks through x, naming the window by that title.
class Input : public ::testing::Test {
 protected:
  void SetUp() override { BGITEST_OPEN_WINDOW(160, 120, kTitle); }
  void TearDown() override { closegraph(-2); }

  // Waits until kbhit reports a key (the window thread queues it).
  static bool wait_for_key() {
    // Polls kbhit every 2 ms for at most 3 seconds. A false result lets the caller fail instead of
    // blocking forever in getch.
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
  // 'a' gives the single byte 97. Left gives two bytes, 0 then 75, and the check after the 0 shows
  // the 75 was already queued.
  EXPECT_EQ(kbhit(), 0);
  x.press_key(kTitle, "a");
  x.press_key(kTitle, "Left");
  ASSERT_TRUE(wait_for_key());
  EXPECT_EQ(getch(), 97);
  EXPECT_EQ(getch(), 0);  // waits for Left if it has not arrived yet
  EXPECT_EQ(kbhit(), 1) << "a special key's two bytes are queued together";
  EXPECT_EQ(getch(), 75);
  EXPECT_EQ(kbhit(), 0);
}

TEST_F(Input, KeysAndTheirBytes) {
  struct Case {
    const char* keysym;
    std::vector<int> bytes;
  };
  // Plain keys give one byte (Return 13, Escape 27, z 122). Special keys give 0 followed by a code
  // (Home 0, 71; F1 0, 59; F9 0, 67).
  const Case cases[] = {
      {"Return", {13}},  {"Escape", {27}},   {"BackSpace", {8}}, {"Tab", {9}},      {"z", {122}},
      {"Home", {0, 71}}, {"End", {0, 79}},   {"Prior", {0, 73}}, {"Next", {0, 81}}, {"Up", {0, 72}},
      {"Down", {0, 80}}, {"Right", {0, 77}}, {"Insert", {0, 82}}, {"Delete", {0, 83}}, {"F1", {0, 59}},
      {"F9", {0, 67}},
  };
  for (const Case& c : cases) {
    x.press_key(kTitle, c.keysym);
    // Each expected byte is read in order. The kbhit check that follows shows the key queued no
    // extra bytes.
    for (int expected : c.bytes) EXPECT_EQ(getch(), expected) << c.keysym;
    EXPECT_EQ(kbhit(), 0) << c.keysym;
  }
}

TEST_F(Input, F10AndF11AddNothing) {
  x.press_key(kTitle, "F10");
  x.press_key(kTitle, "F11");
  // Getting q first, with nothing after it, shows the two function keys queued no bytes at all
  // rather than bytes that come late.
  x.press_key(kTitle, "q");  // arrives after them
  EXPECT_EQ(getch(), 'q');
  EXPECT_EQ(kbhit(), 0);
}

TEST_F(Input, KeyWakesAWaitingGetch) {
  // getch blocks on another thread. After 150 ms it must still be waiting, and Home must then wake
  // it and hand over both of its bytes within 3 seconds.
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
  // The posted character 0xE9 (233) comes back as a signed byte: 233 - 256 = -23.
  EXPECT_EQ(getch(), -23);
}

TEST_F(Input, MouseMessagesAreRecordedByKind) {
  WindowData* data = BGI__GetWindowDataPtr();
  HWND hwnd = data->hWnd;
  // SendMessageA runs the window procedure before returning, so data already holds the results.
  // The indices 1 and 3 line up with WM_LBUTTONDOWN (0x201) and WM_LBUTTONDBLCLK (0x203) counted
  // from WM_MOUSEFIRST (0x200). The second press replaces the first, and the double click also
  // moves the mouse position, negative x included.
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

// ---- Mouse -------------------------------------------------------------------

// Waits until a position of that kind is recorded.
bool wait_for_click(int kind) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // Works like wait_for_key, but polls ismouseclick for the given message kind.
  while (!ismouseclick(kind)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Clicks at (x, y) and waits until the window has recorded the release. Each
// click is meant as a press of its own: a second press within the double-click
// time may become a double click (Wine takes one for it even 20 pixels away,
// its pointer lagging behind the synthetic move), so the click waits that long
// after the previous one.
void click_and_wait(XServer& x, const char* title, int cx, int cy) {
  // The zero starting time point means the first call does not wait. Each later call sleeps until
  // the double-click time plus 50 ms has passed since the previous click.
  static std::chrono::steady_clock::time_point previous{};
  std::this_thread::sleep_until(previous + std::chrono::milliseconds(GetDoubleClickTime() + 50));
  // An earlier release is dropped first, so the wait below can only be satisfied by this click's
  // release.
  clearmouseclick(WM_LBUTTONUP);
  previous = std::chrono::steady_clock::now();
  x.click(title, cx, cy, 1);
  ASSERT_TRUE(wait_for_click(WM_LBUTTONUP)) << "click at " << cx << "," << cy;
}

TEST_F(Input, MouseKeepsTheLatestPositionOfAKindUnlessQueued) {
  int mx = 0, my = 0;
  EXPECT_FALSE(ismouseclick(WM_LBUTTONDOWN));
  // With no click recorded, getmouseclick answers -1, -1.
  getmouseclick(WM_LBUTTONDOWN, mx, my);
  EXPECT_EQ(mx, -1);
  EXPECT_EQ(my, -1);

  click_and_wait(x, kTitle, 10, 20);
  click_and_wait(x, kTitle, 30, 40);
  EXPECT_EQ(mousex(), 30);
  EXPECT_EQ(mousey(), 40);
  getmouseclick(WM_LBUTTONDOWN, mx, my);
  EXPECT_EQ(mx, 30) << "only the latest press is kept";
  EXPECT_EQ(my, 40);
  EXPECT_FALSE(ismouseclick(WM_LBUTTONDOWN)) << "taken";

  // Once queueing is switched on for presses, every press is kept and read back oldest first,
  // instead of only the latest.
  setmousequeuestatus(WM_LBUTTONDOWN);
  click_and_wait(x, kTitle, 50, 60);
  click_and_wait(x, kTitle, 70, 80);
  int got[4];
  getmouseclickxy(WM_LBUTTONDOWN, &got[0], &got[1]);
  getmouseclickxy(WM_LBUTTONDOWN, &got[2], &got[3]);
  EXPECT_EQ((std::vector<int>(got, got + 4)), (std::vector<int>{50, 60, 70, 80})) << "queued: oldest first";
  EXPECT_FALSE(ismouseclick(WM_LBUTTONDOWN));

  click_and_wait(x, kTitle, 90, 100);
  clearmouseclick(WM_LBUTTONDOWN);
  EXPECT_FALSE(ismouseclick(WM_LBUTTONDOWN));
}

// These are atomics because the handler writes them on the window thread while the test thread
// reads them. -1 means the handler has not been called.
std::atomic<int> handled_x{-1}, handled_y{-1};
std::atomic<DWORD> handler_thread{0};

TEST_F(Input, MouseHandlerRunsOnTheWindowThreadWithThePosition) {
  registermousehandler(WM_RBUTTONDOWN, [](int hx, int hy) {
    handled_x = hx;
    handled_y = hy;
    handler_thread = GetCurrentThreadId();
  });
  // Button 3 pairs with the right-button messages awaited below. The press is handled before the
  // release on the same window thread, so by the time the release is seen the handler has run.
  x.click(kTitle, 33, 44, 3);
  ASSERT_TRUE(wait_for_click(WM_RBUTTONUP));
  EXPECT_EQ(handled_x, 33);
  EXPECT_EQ(handled_y, 44);
  EXPECT_EQ(handler_thread, BGI__GetWindowDataPtr()->threadID);
  EXPECT_TRUE(ismouseclick(WM_RBUTTONDOWN)) << "the position is recorded too";

  // Registering nullptr removes the handler. The earlier release is cleared so the wait sees only
  // the new click, and handled_x staying -1 shows no call was made.
  registermousehandler(WM_RBUTTONDOWN, nullptr);
  handled_x = -1;
  clearmouseclick(WM_RBUTTONUP);
  x.click(kTitle, 20, 20, 3);
  ASSERT_TRUE(wait_for_click(WM_RBUTTONUP));
  EXPECT_EQ(handled_x, -1) << "unregistered";
}

TEST_F(Input, MouseCallsIgnoreKindsThatAreNotMouseMessages) {
  // 0, WM_KEYDOWN, one below WM_MOUSEFIRST and one past the last mouse kind all fall outside the
  // mouse range. Each call must answer as if there were no click, with -1, -1, and the other calls
  // must return without effect.
  for (int kind : {0, WM_KEYDOWN, WM_MOUSEFIRST - 1, WM_MOUSEFIRST + BGI__MouseKinds}) {
    EXPECT_FALSE(ismouseclick(kind)) << kind;
    int mx = 0, my = 0;
    getmouseclick(kind, mx, my);
    EXPECT_EQ(mx, -1) << kind;
    EXPECT_EQ(my, -1) << kind;
    clearmouseclick(kind);
    setmousequeuestatus(kind);
    registermousehandler(kind, nullptr);
  }
  EXPECT_EQ(NORM_WIDTH, 1);
  EXPECT_EQ(THICK_WIDTH, 3);
}

}  // namespace
