// USER across threads: window DCs released while the window's own thread
// ends, the thread a window belongs to, and message waits that must not hang
// or spin when the system refuses descriptors.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>

#include "user_test_support.h"

using namespace usertest;

namespace {

TEST(UserThreads, WindowThreadIdIsTheCreatingThreadsId) {
  WindowSetup setup;
  setup.title = "thread id";
  setup.handler = [](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg != WM_USER + 1) return std::nullopt;
    return GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId() ? 1 : 0;
  };
  TestWindow win(setup);
  ASSERT_TRUE(win.ok()) << "error " << win.create_error();
  EXPECT_EQ(SendMessageA(win.hwnd(), WM_USER + 1, 0, 0), 1) << "asked on the window's thread";
  DWORD pid = 0;
  DWORD tid = GetWindowThreadProcessId(win.hwnd(), &pid);
  EXPECT_NE(tid, 0u);
  EXPECT_NE(tid, GetCurrentThreadId()) << "asked from another thread";
  EXPECT_EQ(pid, static_cast<DWORD>(getpid()));
}

// Threads keep taking and releasing a window's DC (and painting through
// BeginPaint/EndPaint) while the window's thread ends and frees the window
// and its connection. Each release either reaches the screen or finds the
// window gone. More threads than cores, so that some are preempted between
// looking at the window and using it; the sanitizers watch the rest.
TEST(UserThreads, ReleaseDcAndEndPaintWhileTheWindowThreadEnds) {
  for (int round = 0; round < 8; ++round) {
    WindowSetup setup;
    setup.title = "release while ending";
    auto win = std::make_unique<TestWindow>(setup);
    ASSERT_TRUE(win->ok()) << "error " << win->create_error();
    HWND hwnd = win->hwnd();
    std::atomic<int> rounds{0};
    std::vector<std::thread> users;
    for (int i = 0; i < 6; ++i)
      users.emplace_back([&] {
        for (;;) {
          HDC dc = GetDC(hwnd);
          if (!dc) break;  // the window is gone
          ReleaseDC(hwnd, dc);
          InvalidateRect(hwnd, nullptr, FALSE);
          PAINTSTRUCT ps;
          if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
          rounds++;
        }
      });
    while (rounds < 30) std::this_thread::yield();
    win.reset();  // ends the window's thread: the window and its connection go
    EXPECT_FALSE(IsWindow(hwnd));
    for (std::thread& t : users) t.join();
  }
}

// Sets the soft descriptor limit for as long as it lives.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t soft) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = soft;
    ok_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~DescriptorLimit() { restore(); }
  void restore() {
    if (ok_) setrlimit(RLIMIT_NOFILE, &saved_);
    ok_ = false;
  }
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  bool ok_ = false;
};

// poll() fails with EINVAL when it is given more descriptors than the limit
// allows. A window thread waiting for messages must then still see a message
// posted to it, instead of retrying poll for ever.
TEST(UserThreads, MessageWaitSurvivesAFailingPoll) {
  WindowSetup setup;
  setup.title = "failing poll";
  TestWindow win(setup);
  ASSERT_TRUE(win.ok()) << "error " << win.create_error();
  ASSERT_TRUE(win.wait_message(WM_PAINT));
  DescriptorLimit limit(1);  // the window thread polls two: its wake descriptor and the display
  ASSERT_TRUE(limit.ok());
  // The first message wakes the thread from the poll it was already in; it
  // then waits again, and that poll fails.
  ASSERT_TRUE(PostMessageA(win.hwnd(), WM_USER + 1, 0, 0));
  ASSERT_TRUE(win.wait_message(WM_USER + 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // lets it reach the failing poll
  ASSERT_TRUE(PostMessageA(win.hwnd(), WM_USER + 2, 0, 0));
  bool seen = win.wait_message(WM_USER + 2);
  limit.restore();
  EXPECT_TRUE(seen) << "the window thread never came back from poll";
}

// A thread whose queue is made while no descriptor is left gets no wake
// descriptor. It must still get the answer to a message it sends, which is
// announced by waking that descriptor.
TEST(UserThreads, SenderWithoutAWakeDescriptorStillGetsItsAnswer) {
  WindowSetup setup;
  setup.title = "no wake descriptor";
  setup.handler = [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg == WM_USER + 3) return 42;
    return std::nullopt;
  };
  TestWindow win(setup);
  ASSERT_TRUE(win.ok()) << "error " << win.create_error();
  struct Outcome {  // shared, as the sender may outlive the test when it hangs
    std::mutex m;
    std::condition_variable cv;
    bool done = false, limited = false;
    LRESULT answer = 0;
  };
  auto out = std::make_shared<Outcome>();
  HWND hwnd = win.hwnd();
  std::thread sender([out, hwnd] {
    int lowest_free = dup(0);
    close(lowest_free);
    bool limited;
    {
      DescriptorLimit limit(static_cast<rlim_t>(lowest_free));  // no new descriptor from here
      limited = limit.ok();
      MSG msg;
      PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes this thread's queue
    }
    LRESULT r = SendMessageA(hwnd, WM_USER + 3, 0, 0);
    std::lock_guard<std::mutex> lock(out->m);
    out->limited = limited;
    out->answer = r;
    out->done = true;
    out->cv.notify_all();
  });
  bool answered;
  {
    std::unique_lock<std::mutex> lock(out->m);
    answered = out->cv.wait_for(lock, std::chrono::seconds(5), [&] { return out->done; });
  }
  if (!answered) {
    sender.detach();  // asleep for good: nothing can wake it
    FAIL() << "SendMessageA never returned";
  }
  sender.join();
  EXPECT_TRUE(out->limited);
  EXPECT_EQ(out->answer, 42);
}

}  // namespace
