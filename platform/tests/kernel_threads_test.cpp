// Threads: start, ids, exit codes, ExitThread, per-thread last error.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <set>
#include <thread>

#include "kernel_test_support.h"

using namespace kernel_test;

namespace {

// Returns its parameter, cast back from a pointer, as the exit code: passing 42 gives exit code
// 42.
DWORD WINAPI return_parameter(LPVOID parameter) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter)); }

TEST(KernelThreads, RunsRoutineWithParameterAndSignalsHandleWithItsResult) {
  DWORD id = 0;
  // The id arrives through the last argument before the thread is waited on.
  HANDLE thread = CreateThread(nullptr, 0, return_parameter, reinterpret_cast<LPVOID>(uintptr_t{42}), 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  ASSERT_EQ(WaitForSingleObject(thread, kMustHappenMs), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  // A thread handle stays signalled.
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(thread));
}

// A running thread reports STILL_ACTIVE as its exit code. The event is manual-reset, so the thread
// sees the release even if it reaches its wait late; a successful wait makes it return 7.
TEST(KernelThreads, HandleIsUnsignalledAndStillActiveWhileRunning) {
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = start_thread([release] { return WaitForSingleObject(release, INFINITE) == WAIT_OBJECT_0 ? 7u : 8u; });
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, kStaysBlockedMs), static_cast<DWORD>(WAIT_TIMEOUT));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  SetEvent(release);
  ASSERT_EQ(WaitForSingleObject(thread, kMustHappenMs), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  CloseHandle(thread);
  CloseHandle(release);
}

// Reading the id twice inside the thread shows it does not change, and both reads must match the
// id the creator got.
TEST(KernelThreads, IdGivenToCreatorIsTheThreadsOwnAndStable) {
  std::atomic<DWORD> first{0}, second{0};
  DWORD id = 0;
  HANDLE thread = start_thread(
      [&] {
        first = GetCurrentThreadId();
        second = GetCurrentThreadId();
        return 0u;
      },
      &id);
  ASSERT_EQ(WaitForSingleObject(thread, kMustHappenMs), WAIT_OBJECT_0);
  EXPECT_EQ(first.load(), id);
  EXPECT_EQ(second.load(), id);
  EXPECT_NE(id, GetCurrentThreadId());
  CloseHandle(thread);
}

// These threads come from std::thread, not from start_thread. A set of five ids means they are
// non-zero and differ from this thread's id and from one another.
TEST(KernelThreads, ThreadsNotStartedHereGetDistinctNonZeroIds) {
  const DWORD mine = GetCurrentThreadId();
  std::set<DWORD> ids{mine};
  DWORD seen[4] = {};
  std::thread others[4];
  for (int i = 0; i < 4; ++i) others[i] = std::thread([&seen, i] { seen[i] = GetCurrentThreadId(); });
  for (auto& other : others) other.join();
  for (DWORD id : seen) {
    EXPECT_NE(id, 0u);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 5u);
  EXPECT_EQ(GetCurrentThreadId(), mine);
}

// Sets its flag when destroyed, showing that the frame holding it was unwound.
struct SetOnDestruction {
  std::atomic<bool>* flag;
  ~SetOnDestruction() { *flag = true; }
};

// The exit code is the 99 given to ExitThread, not the lambda's 1. The local's destructor must
// run, and nothing after the call may run.
TEST(KernelThreads, ExitThreadUnwindsTheStackAndSetsTheExitCode) {
  std::atomic<bool> destroyed{false}, ran_past_exit{false};
  HANDLE thread = start_thread([&]() -> DWORD {
    SetOnDestruction local{&destroyed};
    ExitThread(99);
    ran_past_exit = true;
    return 1;
  });
  ASSERT_EQ(WaitForSingleObject(thread, kMustHappenMs), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 99u);
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(ran_past_exit);
  CloseHandle(thread);
}

// join returns even though the thread ended through ExitThread instead of returning.
TEST(KernelThreads, ExitThreadEndsAThreadNotStartedHere) {
  std::atomic<bool> destroyed{false}, ran_past_exit{false};
  std::thread other([&] {
    SetOnDestruction local{&destroyed};
    ExitThread(0);
    ran_past_exit = true;
  });
  other.join();
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(ran_past_exit);
}

// The handle is signalled only once the thread's thread-local objects are
// gone, so a waiter may rely on their clean-up having happened.
TEST(KernelThreads, HandleIsSignalledAfterThreadLocalCleanUp) {
  // It is static because a local class cannot name the enclosing function's automatic variables.
  static std::atomic<bool> cleaned{false};
  struct SlowCleanUp {
    ~SlowCleanUp() {
      // The sleep widens the gap, so a handle signalled before clean-up finished would be caught.
      Sleep(kStaysBlockedMs);
      cleaned = true;
    }
  };
  HANDLE thread = start_thread([] {
    // This is created on the thread's first pass through the line and destroyed as the thread
    // ends.
    thread_local SlowCleanUp clean_up;
    (void)clean_up;
    return 0u;
  });
  ASSERT_EQ(WaitForSingleObject(thread, kMustHappenMs), WAIT_OBJECT_0);
  EXPECT_TRUE(cleaned);
  CloseHandle(thread);
}

// exit() on a started thread ends the process, not just the thread: a
// thread waiting on its handle must not wake and end the process its own way.
TEST(KernelThreadsDeathTest, ExitOnAThreadLeavesItsHandleUnsignalled) {
  // The "threadsafe" style starts the test binary again for the death test, which suits code that
  // starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Only exit code 0, from the started thread's exit(0), passes. Exit 5 means the waiter woke, and
  // exit 6 means its wait timed out.
  EXPECT_EXIT(
      {
        HANDLE thread = start_thread([] {
          struct SlowCleanUp {
            ~SlowCleanUp() { Sleep(kStaysBlockedMs); }  // static clean-up at exit takes its time
          };
          static SlowCleanUp at_exit;
          (void)at_exit;
          exit(0);
          // This line is never reached; it gives the lambda a DWORD result type, so it fits
          // std::function<DWORD()>.
          return 0u;
        });
        if (WaitForSingleObject(thread, kMustHappenMs) == WAIT_OBJECT_0) exit(5);
        exit(6);
      },
      ::testing::ExitedWithCode(0), "");
}

// The thread waits on `go`, which is set only after its handle is closed, so `done` being set
// shows it ran on after the close.
TEST(KernelThreads, ClosingTheHandleLeavesTheThreadRunning) {
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = start_thread([done, go] {
    WaitForSingleObject(go, INFINITE);
    SetEvent(done);
    return 0u;
  });
  ASSERT_TRUE(CloseHandle(thread));
  SetEvent(go);
  EXPECT_EQ(WaitForSingleObject(done, kMustHappenMs), WAIT_OBJECT_0);
  CloseHandle(done);
  CloseHandle(go);
}

TEST(KernelThreads, LastErrorIsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  // It starts at 12345 so that a read the thread never made cannot pass as ERROR_SUCCESS.
  std::atomic<DWORD> seen_in_thread{12345};
  HANDLE thread = start_thread([&] {
    seen_in_thread = GetLastError();
    SetLastError(ERROR_INVALID_PARAMETER);
    return GetLastError();
  });
  ASSERT_EQ(WaitForSingleObject(thread, kMustHappenMs), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  // A new thread starts with last error 0 whatever its creator's last error was.
  EXPECT_EQ(seen_in_thread.load(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(code, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(thread);
}

// Both a null routine and CREATE_SUSPENDED are refused with ERROR_INVALID_PARAMETER. The id keeps
// its 77, showing that nothing was written.
TEST(KernelThreads, RefusedStarts) {
  struct Case {
    LPTHREAD_START_ROUTINE routine;
    DWORD flags;
  } cases[] = {{nullptr, 0}, {return_parameter, CREATE_SUSPENDED}};
  for (const auto& c : cases) {
    SetLastError(0);
    DWORD id = 77;
    EXPECT_EQ(CreateThread(nullptr, 0, c.routine, nullptr, c.flags, &id), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(id, 77u);
  }
}

TEST(KernelThreads, SmallStackSizeIsRoundedUpToAWorkingStack) {
  // A one-byte stack request still gives a thread that runs and returns 5.
  HANDLE thread = CreateThread(nullptr, 1, return_parameter, reinterpret_cast<LPVOID>(uintptr_t{5}), 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, kMustHappenMs), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 5u);
  CloseHandle(thread);
}

TEST(KernelThreads, SleepWaitsAtLeastTheTimeAsked) {
  const auto start = std::chrono::steady_clock::now();
  Sleep(30);
  EXPECT_GE(elapsed_ms(start), 30);
  // Sleep(0) only has to return.
  Sleep(0);
}

}  // namespace
