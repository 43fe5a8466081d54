// Windows opened, waited on and closed from several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bgi/winbgitypes.h"
#include "bgi_test_support.h"

namespace {

using namespace std::chrono_literals;

class Threads : public ::testing::Test {
 protected:
  void TearDown() override { closegraph(-2); }
};

// The first initwindow of the process registers the window class: each test
// runs in a process of its own, so this one also races the registration.
TEST_F(Threads, InitwindowFromManyThreadsAtOnceGivesEachItsOwnWindow) {
  constexpr int kThreads = 12;
  const int first = BGI__WindowCount;
  std::vector<int> ids(kThreads, -100);
  std::latch start(kThreads);
  std::vector<std::thread> openers;
  for (int i = 0; i < kThreads; ++i)
    openers.emplace_back([&, i] {
      start.arrive_and_wait();
      ids[i] = initwindow(60, 40, ("many-" + std::to_string(i)).c_str());
    });
  for (std::thread& t : openers) t.join();

  std::set<int> distinct(ids.begin(), ids.end());
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads)) << "an id was given twice";
  for (int id : ids) {
    EXPECT_GE(id, first);
    EXPECT_LT(id, first + kThreads);
  }
  ASSERT_EQ(BGI__WindowCount, first + kThreads);
  ASSERT_EQ(BGI__WindowDataTable.size(), static_cast<size_t>(first + kThreads));
  for (int i = 0; i < kThreads; ++i) {
    if (ids[i] < 0) continue;
    WindowData* record = BGI__WindowDataTable[ids[i]];
    ASSERT_NE(record, nullptr) << "window " << ids[i];
    EXPECT_EQ(record->title, "many-" + std::to_string(i)) << "the id names the window its caller opened";
    EXPECT_EQ(BGI__WindowTable[ids[i]], record->hWnd);
    // Each window got the defaults, whichever window another opener made current.
    EXPECT_EQ(record->drawColor, WHITE);
  }
}

// closegraph from another thread ends a getch that waits on the window: it
// answers -1 (no key will come) and never touches the record again.
TEST_F(Threads, GetchWaitingWhenItsWindowClosesReturnsMinusOne) {
  const int id = initwindow(80, 60, "getch-closed");
  ASSERT_GE(id, 0) << "the window did not open";
  WindowData* record = BGI__WindowDataTable[id];
  auto key = std::async(std::launch::async, [] { return getch(); });
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (BGI__KeyWaiters(record) == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_EQ(BGI__KeyWaiters(record), 1) << "getch never started waiting";
  closegraph(id);
  ASSERT_EQ(key.wait_for(10s), std::future_status::ready) << "getch still waits on a closed window";
  EXPECT_EQ(key.get(), -1);
}

// A drawing thread that holds the pages longer than the lock's 5 s time-out
// keeps them: the window's teardown waits for it instead of deleting them.
TEST_F(Threads, ClosingWaitsForADrawingThreadThatHoldsThePages) {
  const int id = initwindow(80, 60, "held-pages");
  ASSERT_GE(id, 0) << "the window did not open";
  HANDLE pages_mutex = BGI__WindowDataTable[id]->hDCMutex;
  HDC page = BGI__GetWinbgiDC();  // this thread now holds the pages
  ASSERT_NE(page, nullptr);
  auto closing = std::async(std::launch::async, [id] { closegraph(id); });
  // Past the 5 s a drawing call would wait: the one wait here that must time out.
  EXPECT_EQ(closing.wait_for(6500ms), std::future_status::timeout) << "the pages were torn down while held";
  EXPECT_EQ(GetObjectType(page), static_cast<DWORD>(OBJ_MEMDC)) << "the held page DC is still alive";
  EXPECT_NE(GetCurrentObject(page, OBJ_BITMAP), nullptr);
  ReleaseMutex(pages_mutex);  // the record lives until the teardown has had them
  ASSERT_EQ(closing.wait_for(10s), std::future_status::ready) << "closegraph did not finish once the pages were free";
}

}  // namespace
