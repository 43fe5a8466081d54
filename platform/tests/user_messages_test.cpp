// Message queues: thread messages and their order, the quit message, and
// SendMessageA across threads (the way a window is closed from outside).
#include <atomic>

#include "user_test_support.h"

using namespace usertest;

namespace {

TEST(UserQueue, PostedOrderPeekAndQuit) {
  std::thread t([] {
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    PostMessageA(nullptr, WM_USER + 1, 11, 12);
    PostMessageA(nullptr, WM_USER + 2, 21, 22);
    PostQuitMessage(7);
    // PM_NOREMOVE leaves it; a range filter skips ahead.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, (UINT)WM_USER + 1);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(m.wParam, 21u);
    ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
    EXPECT_EQ(m.message, (UINT)WM_USER + 1);
    EXPECT_EQ(m.lParam, 12);
    // The quit request comes after everything posted before it.
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  });
  t.join();
  MSG m;
  EXPECT_EQ(GetMessageA(&m, reinterpret_cast<HWND>(0x5555), 0, 0), -1);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
}

TEST(UserQueue, TranslateMessageOfProgramKeys) {
  std::thread t([] {
    MSG key{nullptr, WM_KEYDOWN, 'Q', 0x00100001, 0, {0, 0}};
    EXPECT_TRUE(TranslateMessage(&key));
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_CHAR);
    EXPECT_EQ(m.wParam, (WPARAM)'q');
    MSG f1{nullptr, WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
    TranslateMessage(&f1);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  });
  t.join();
}

// The caller blocks until the window's thread has run the procedure, which
// runs on that thread; WM_DESTROY sent this way ends the window's loop.
TEST(UserSend, AcrossThreadsRunsOnTheWindowThread) {
  std::atomic<std::thread::id> ran_on{};
  WindowSetup setup;
  setup.title = "send";
  setup.handler = [&](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (m != WM_USER + 1) return std::nullopt;
    ran_on = std::this_thread::get_id();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return static_cast<LRESULT>(w * 100 + l);
  };
  TestWindow win(setup);
  ASSERT_TRUE(win.ok()) << "error " << win.create_error();
  EXPECT_EQ(SendMessageA(win.hwnd(), WM_USER + 1, 4, 2), 402);
  EXPECT_NE(ran_on.load(), std::this_thread::get_id());
  EXPECT_NE(ran_on.load(), std::thread::id{});

  EXPECT_EQ(SendMessageA(win.hwnd(), WM_DESTROY, 0, 0), 0);
  EXPECT_TRUE(win.wait_for([&](const std::vector<Logged>&) { return true; }));
  EXPECT_TRUE(win.wait_thread_done());
  win.join();
  // The window went with its thread; sending to it now fails at once.
  EXPECT_FALSE(IsWindow(win.hwnd()));
  EXPECT_EQ(SendMessageA(win.hwnd(), WM_USER + 1, 1, 1), 0);
}

// Two window threads that send to each other while each is itself inside a
// send: each keeps answering while it waits, so neither blocks for ever.
TEST(UserSend, ThreadsSendingToEachOtherDoNotDeadlock) {
  std::atomic<HWND> other_a{nullptr}, other_b{nullptr};
  WindowSetup a;
  a.title = "send a";
  a.handler = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_USER + 1) return SendMessageA(other_b.load(), WM_USER + 2, w + 1, 0) + 1000;
    if (m == WM_USER + 3) return static_cast<LRESULT>(w * 10);
    return std::nullopt;
  };
  WindowSetup b;
  b.title = "send b";
  b.handler = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_USER + 2) return SendMessageA(other_a.load(), WM_USER + 3, w + 1, 0) + 100;
    return std::nullopt;
  };
  TestWindow wa(a), wb(b);
  ASSERT_TRUE(wa.ok() && wb.ok());
  other_a = wa.hwnd();
  other_b = wb.hwnd();
  // main -> A -> B -> A (while A waits on B): 1 -> 2 -> 3 -> 30, +100, +1000
  EXPECT_EQ(SendMessageA(wa.hwnd(), WM_USER + 1, 1, 0), 1130);
}

}  // namespace
