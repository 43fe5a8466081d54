// A mutex one thread keeps taking alone is taken and released by that thread
// without bus-locked instructions (a bias); every other thread must still
// see an ordinary Win32 mutex, and taking it from another thread must take
// the bias away without ever letting two threads hold it.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "kernel_test_support.h"

using namespace kernel_test;

namespace {

constexpr DWORD kTimeout = static_cast<DWORD>(WAIT_TIMEOUT);

// Far more takes in a row than the kernel asks before it gives a bias.
constexpr int kLoneTakes = 200;

void take_alone(HANDLE mutex) {
  for (int i = 0; i < kLoneTakes; ++i) {
    ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(ReleaseMutex(mutex));
  }
}

DWORD on_other_thread(std::function<DWORD()> body) {
  Handle thread(start_thread(std::move(body)));
  EXPECT_EQ(WaitForSingleObject(thread, kMustHappenMs), WAIT_OBJECT_0);
  return exit_code_of(thread);
}

// Another thread's wait, by each kind of wait, on a mutex this thread keeps
// taking: it is free, so the wait takes it at once.
TEST(KernelMutexBias, AnotherThreadTakesTheFreeMutexByAnyWait) {
  struct Case {
    const char* wait;
    std::function<DWORD(HANDLE mutex, HANDLE signalled, HANDLE unsignalled)> take;
    DWORD taken;
  };
  const Case cases[] = {
      {"single, no time", [](HANDLE m, HANDLE, HANDLE) { return WaitForSingleObject(m, 0); }, WAIT_OBJECT_0},
      {"single, timed", [](HANDLE m, HANDLE, HANDLE) { return WaitForSingleObject(m, kMustHappenMs); }, WAIT_OBJECT_0},
      {"any, no time",
       [](HANDLE m, HANDLE, HANDLE u) {
         HANDLE objects[] = {u, m};
         return WaitForMultipleObjects(2, objects, FALSE, 0);
       },
       WAIT_OBJECT_0 + 1},
      {"all, no time",
       [](HANDLE m, HANDLE s, HANDLE) {
         HANDLE objects[] = {s, m};
         return WaitForMultipleObjects(2, objects, TRUE, 0);
       },
       WAIT_OBJECT_0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wait);
    Handle mutex(CreateMutexA(nullptr, FALSE, nullptr));
    Handle signalled(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    Handle unsignalled(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    HANDLE m = mutex, s = signalled, u = unsignalled;
    take_alone(mutex);
    Handle taken(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    Handle done(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    HANDLE t = taken, d = done;
    Handle other(start_thread([&c, m, s, u, t, d] {
      const DWORD result = c.take(m, s, u);
      SetEvent(t);
      WaitForSingleObject(d, kMustHappenMs);
      if (result == c.taken) ReleaseMutex(m);
      return result;
    }));
    ASSERT_EQ(WaitForSingleObject(taken, kMustHappenMs), WAIT_OBJECT_0);
    // Held by the other thread now: this one neither takes nor releases it.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), kTimeout);
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    SetEvent(done);
    ASSERT_EQ(WaitForSingleObject(other, kMustHappenMs), WAIT_OBJECT_0);
    EXPECT_EQ(exit_code_of(other), c.taken);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
  }
}

// Held (twice) by the thread that keeps taking it: others wait, cannot
// release it, and get it once it is released as often as it was taken; the
// holder cannot release it once more, nor can anyone release it while free.
TEST(KernelMutexBias, TheThreadThatKeepsTakingItOwnsItAsAnyOwner) {
  Handle mutex(CreateMutexA(nullptr, FALSE, nullptr));
  HANDLE m = mutex;
  take_alone(mutex);
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(mutex));  // free
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));

  ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_EQ(on_other_thread([m] { return WaitForSingleObject(m, 0); }), kTimeout);
  EXPECT_EQ(on_other_thread([m] {
              SetLastError(0);
              return ReleaseMutex(m) ? 0u : GetLastError();
            }),
            static_cast<DWORD>(ERROR_NOT_OWNER));

  // A waiter blocked while it is held wakes when the last level is released.
  Handle waiter(start_thread([m] {
    const DWORD result = WaitForSingleObject(m, INFINITE);
    ReleaseMutex(m);
    return result;
  }));
  EXPECT_EQ(WaitForSingleObject(waiter, kStaysBlockedMs), kTimeout);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(WaitForSingleObject(waiter, kStaysBlockedMs), kTimeout);
  EXPECT_TRUE(ReleaseMutex(mutex));
  ASSERT_EQ(WaitForSingleObject(waiter, kMustHappenMs), WAIT_OBJECT_0);
  EXPECT_EQ(exit_code_of(waiter), WAIT_OBJECT_0);
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
}

// One thread takes and releases the mutex as fast as it can, earning a bias
// again and again, while another takes it now and then, each take revoking
// the bias under the first thread's feet. A plain count of holds and a mark
// of who holds, both guarded only by the mutex, catch any two holds at once;
// a wait that ends only at its time-out (its waker's release lost, the bias
// kept) is caught too. Every round starts from a fresh mutex the first
// thread has taken alone.
TEST(KernelMutexBias, ThreadsTakingInTurnsWithABiasRevokedUnderThemExcludeEachOther) {
  constexpr int kRounds = 400, kTakesEach = 4000;
  long count = 0;              // plain on purpose
  volatile int holder = 0;     // the same
  std::atomic<int> faults{0};
  // Holds are a few instructions long: a wait that lasts until its time-out
  // was never woken.
  auto take = [&](HANDLE m) {
    const auto start = std::chrono::steady_clock::now();
    const DWORD taken = WaitForSingleObject(m, kMustHappenMs);
    if (taken == WAIT_OBJECT_0 && elapsed_ms(start) < kMustHappenMs) return true;
    ++faults;
    if (taken == WAIT_OBJECT_0) ReleaseMutex(m);
    return false;
  };
  auto hold = [&](int me) {
    holder = me;
    for (int look = 0; look < 4; ++look) {
      if (holder != me) {
        ++faults;
        break;
      }
    }
    count = count + 1;
    holder = 0;
  };
  std::atomic<HANDLE> round_mutex{nullptr};
  std::atomic<int> round_started{0}, round_done{0};
  volatile unsigned sink = 0;
  std::thread other([&] {
    for (int round = 1; round <= kRounds; ++round) {
      while (round_started.load() != round) std::this_thread::yield();
      HANDLE m = round_mutex.load();
      for (int i = 0; i < kTakesEach / 40; ++i) {
        if (!take(m)) break;
        hold(2);
        ReleaseMutex(m);
        // Leaves the first thread room to earn its bias back.
        for (unsigned spin = 2000; spin > 0; spin = spin - 1) sink = spin;
      }
      round_done = round;
    }
  });
  for (int round = 1; round <= kRounds; ++round) {
    Handle mutex(CreateMutexA(nullptr, FALSE, nullptr));
    take_alone(mutex);
    count = 0;
    round_mutex = mutex;
    round_started = round;
    for (int i = 0; i < kTakesEach; ++i) {
      if (!take(mutex)) break;
      hold(1);
      ReleaseMutex(mutex);
    }
    while (round_done.load() != round) std::this_thread::yield();
    ASSERT_EQ(faults.load(), 0) << "round " << round;
    ASSERT_EQ(count, kTakesEach + kTakesEach / 40) << "round " << round;
  }
  other.join();
}

}  // namespace
