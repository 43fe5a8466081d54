// Events, mutexes and the waits on them, across threads.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include "kernel_test_support.h"

using namespace kernel_test;

namespace {

constexpr DWORD kTimeout = static_cast<DWORD>(WAIT_TIMEOUT);

TEST(KernelEvents, ResetKindAndInitialStateDecideWhatWaitsSee) {
  struct Case {
    BOOL manual_reset;
    BOOL initial;
    DWORD first_wait;
    DWORD second_wait;
  } cases[] = {
      {FALSE, TRUE, WAIT_OBJECT_0, kTimeout},       // auto reset: one wait takes the signal
      {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},   // manual reset: stays signalled
      {FALSE, FALSE, kTimeout, kTimeout},
      {TRUE, FALSE, kTimeout, kTimeout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual " << c.manual_reset << " initial " << c.initial);
    Handle event(CreateEventA(nullptr, c.manual_reset, c.initial, nullptr));
    ASSERT_NE(event.value, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.first_wait);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.second_wait);
  }
}

TEST(KernelEvents, SetAndResetChangeTheState) {
  Handle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  EXPECT_TRUE(SetEvent(event));
  EXPECT_TRUE(SetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), kTimeout);
}

TEST(KernelEvents, WaitTimesOutAfterAtLeastItsTime) {
  Handle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForSingleObject(event, 100), kTimeout);
  EXPECT_GE(elapsed_ms(start), 100);
}

TEST(KernelEvents, SetOnAnotherThreadWakesABlockedWaiter) {
  Handle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  HANDLE e = event;
  Handle waiter(start_thread([e] { return WaitForSingleObject(e, INFINITE); }));
  EXPECT_EQ(WaitForSingleObject(waiter, kStaysBlockedMs), kTimeout);
  SetEvent(event);
  ASSERT_EQ(WaitForSingleObject(waiter, kMustHappenMs), WAIT_OBJECT_0);
  EXPECT_EQ(exit_code_of(waiter), WAIT_OBJECT_0);
  // The waiter took the signal of the auto-reset event.
  EXPECT_EQ(WaitForSingleObject(event, 0), kTimeout);
}

TEST(KernelEvents, AutoResetReleasesOneWaiterPerSignalManualResetAll) {
  for (BOOL manual : {FALSE, TRUE}) {
    SCOPED_TRACE(manual ? "manual reset" : "auto reset");
    Handle event(CreateEventA(nullptr, manual, FALSE, nullptr));
    HANDLE e = event;
    Handle a(start_thread([e] { return WaitForSingleObject(e, INFINITE); }));
    Handle b(start_thread([e] { return WaitForSingleObject(e, INFINITE); }));
    HANDLE both[] = {a, b};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, kStaysBlockedMs), kTimeout);
    SetEvent(event);
    const DWORD first = WaitForMultipleObjects(2, both, FALSE, kMustHappenMs);
    ASSERT_LT(first, 2u);
    HANDLE other = both[1 - first];
    if (manual) {
      EXPECT_EQ(WaitForSingleObject(other, kMustHappenMs), WAIT_OBJECT_0);
    } else {
      EXPECT_EQ(WaitForSingleObject(other, kStaysBlockedMs), kTimeout);
      SetEvent(event);
      EXPECT_EQ(WaitForSingleObject(other, kMustHappenMs), WAIT_OBJECT_0);
    }
  }
}

TEST(KernelWaits, WaitAnyGivesTheLowestSignalledIndexAndTakesOnlyThatObject) {
  Handle e0(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  Handle e1(CreateEventA(nullptr, FALSE, TRUE, nullptr));
  Handle e2(CreateEventA(nullptr, FALSE, TRUE, nullptr));
  HANDLE events[] = {e0, e1, e2};
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), kTimeout);
}

TEST(KernelWaits, WaitAnyOverAThreadAndAnEventSeesWhicheverComesFirst) {
  // The window start-up pattern: wait for the thread to end or to say it is ready.
  for (bool thread_signals_ready : {true, false}) {
    SCOPED_TRACE(thread_signals_ready ? "ready" : "ended");
    Handle ready(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    Handle stay(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    HANDLE r = ready, s = stay;
    Handle thread(start_thread([r, s, thread_signals_ready] {
      if (thread_signals_ready) {
        SetEvent(r);
        WaitForSingleObject(s, INFINITE);  // alive until the wait is over
      }
      return 0u;
    }));
    HANDLE objects[] = {thread, ready};
    EXPECT_EQ(WaitForMultipleObjects(2, objects, FALSE, INFINITE),
              thread_signals_ready ? WAIT_OBJECT_0 + 1 : WAIT_OBJECT_0);
    SetEvent(stay);
    EXPECT_EQ(WaitForSingleObject(thread, kMustHappenMs), WAIT_OBJECT_0);
  }
}

TEST(KernelWaits, WaitAllTakesNothingUntilEverythingIsSignalled) {
  Handle a(CreateEventA(nullptr, FALSE, TRUE, nullptr));
  Handle b(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  Handle mutex(CreateMutexA(nullptr, FALSE, nullptr));
  HANDLE objects[] = {a, mutex, b};
  EXPECT_EQ(WaitForMultipleObjects(3, objects, TRUE, 0), kTimeout);
  // Neither the auto-reset event nor the mutex was taken by the failed wait.
  HANDLE m = mutex;
  Handle other(start_thread([m] {
    const DWORD result = WaitForSingleObject(m, 0);
    if (result == WAIT_OBJECT_0) ReleaseMutex(m);
    return result;
  }));
  ASSERT_EQ(WaitForSingleObject(other, kMustHappenMs), WAIT_OBJECT_0);
  EXPECT_EQ(exit_code_of(other), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);

  SetEvent(a);
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(3, objects, TRUE, 0), WAIT_OBJECT_0);
  // All taken at once: both auto-reset events consumed, the mutex owned.
  EXPECT_EQ(WaitForSingleObject(a, 0), kTimeout);
  EXPECT_EQ(WaitForSingleObject(b, 0), kTimeout);
  EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(KernelWaits, BlockedWaitAllLeavesAnAvailableObjectToOthers) {
  Handle a(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  Handle b(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  HANDLE ha = a, hb = b;
  Handle waiter(start_thread([ha, hb] {
    HANDLE both[] = {ha, hb};
    return WaitForMultipleObjects(2, both, TRUE, INFINITE);
  }));
  SetEvent(a);
  EXPECT_EQ(WaitForSingleObject(waiter, kStaysBlockedMs), kTimeout);
  // The waiter holds no part of its set: `a` is still there to take.
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
  SetEvent(b);
  EXPECT_EQ(WaitForSingleObject(waiter, kStaysBlockedMs), kTimeout);
  SetEvent(a);
  ASSERT_EQ(WaitForSingleObject(waiter, kMustHappenMs), WAIT_OBJECT_0);
  EXPECT_EQ(exit_code_of(waiter), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(a, 0), kTimeout);
  EXPECT_EQ(WaitForSingleObject(b, 0), kTimeout);
}

TEST(KernelMutexes, OwnerReentersAndMustReleaseAsOftenAsItAcquired) {
  Handle mutex(CreateMutexA(nullptr, FALSE, nullptr));
  HANDLE m = mutex;
  auto try_from_other_thread = [m] {
    Handle other(start_thread([m] {
      const DWORD result = WaitForSingleObject(m, 0);
      if (result == WAIT_OBJECT_0) ReleaseMutex(m);
      return result;
    }));
    WaitForSingleObject(other, kMustHappenMs);
    return exit_code_of(other);
  };
  for (int i = 0; i < 3; ++i) ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(try_from_other_thread(), kTimeout);
  }
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(try_from_other_thread(), WAIT_OBJECT_0);
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
}

TEST(KernelMutexes, InitiallyOwnedMutexBelongsToItsCreator) {
  Handle mutex(CreateMutexA(nullptr, TRUE, nullptr));
  HANDLE m = mutex;
  Handle other(start_thread([m] {
    SetLastError(0);
    const BOOL released = ReleaseMutex(m);
    return released ? 0u : GetLastError();
  }));
  ASSERT_EQ(WaitForSingleObject(other, kMustHappenMs), WAIT_OBJECT_0);
  EXPECT_EQ(exit_code_of(other), static_cast<DWORD>(ERROR_NOT_OWNER));

  Handle waiter(start_thread([m] {
    const DWORD result = WaitForSingleObject(m, INFINITE);
    ReleaseMutex(m);
    return result;
  }));
  EXPECT_EQ(WaitForSingleObject(waiter, kStaysBlockedMs), kTimeout);
  EXPECT_TRUE(ReleaseMutex(mutex));
  ASSERT_EQ(WaitForSingleObject(waiter, kMustHappenMs), WAIT_OBJECT_0);
  EXPECT_EQ(exit_code_of(waiter), WAIT_OBJECT_0);
}

TEST(KernelMutexes, ExcludeOtherThreadsFromWhatTheyGuard) {
  Handle mutex(CreateMutexA(nullptr, FALSE, nullptr));
  HANDLE m = mutex;
  long counter = 0;  // plain on purpose: only the mutex orders the threads' updates
  constexpr int kThreads = 4, kRounds = 2000;
  HANDLE threads[kThreads];
  for (HANDLE& thread : threads) {
    thread = start_thread([m, &counter] {
      for (int i = 0; i < kRounds; ++i) {
        WaitForSingleObject(m, INFINITE);
        WaitForSingleObject(m, INFINITE);  // re-entered, as nested drawing calls do
        counter = counter + 1;
        ReleaseMutex(m);
        ReleaseMutex(m);
      }
      return 0u;
    });
  }
  ASSERT_EQ(WaitForMultipleObjects(kThreads, threads, TRUE, kMustHappenMs * 3), WAIT_OBJECT_0);
  EXPECT_EQ(counter, kThreads * kRounds);
  for (HANDLE thread : threads) CloseHandle(thread);
}

// A release racing a thread that is just starting to wait must wake it: the
// waiter is alone, so a wake-up lost here is never made up by another release.
TEST(KernelMutexes, ReleaseRacingABlockingWaitWakesTheWaiter) {
  Handle mutex(CreateMutexA(nullptr, FALSE, nullptr));
  HANDLE m = mutex;
  std::atomic<int> waiting{0}, served{0};
  std::atomic<bool> stop{false};
  constexpr int kRounds = 1000;
  std::thread waiter([&] {
    for (int round = 1; !stop; ++round) {
      while (waiting != round && !stop) {
      }
      if (stop) return;
      WaitForSingleObject(m, INFINITE);
      ReleaseMutex(m);
      served = round;
    }
  });
  for (int round = 1; round <= kRounds; ++round) {
    ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    waiting = round;
    ReleaseMutex(m);  // as the waiter goes to sleep on it, or just before
    const auto start = std::chrono::steady_clock::now();
    while (served != round && elapsed_ms(start) < kMustHappenMs) std::this_thread::yield();
    if (served != round) {
      stop = true;
      waiter.detach();  // asleep for good: the failure
      FAIL() << "round " << round << ": the waiter was never woken";
    }
  }
  stop = true;
  waiting = kRounds + 1;
  waiter.join();
}

// A mutex whose owner ended without releasing it is handed to the next waiter
// with WAIT_ABANDONED (or WAIT_ABANDONED_0 + its index), once; also when the
// owner had taken it alone many times before (and so holds it on a bias).
TEST(KernelMutexes, OwnerEndingWithoutReleaseAbandonsTheMutex) {
  enum class Ending { returns, exit_thread, foreign_thread_returns };
  struct Case {
    int takes_before;
    Ending ending;
  };
  const Case cases[] = {{0, Ending::returns},   {0, Ending::exit_thread},   {0, Ending::foreign_thread_returns},
                        {200, Ending::returns}, {200, Ending::exit_thread}, {200, Ending::foreign_thread_returns}};
  for (const Case& c : cases) {
    const int takes_before = c.takes_before;
    const Ending ending = c.ending;
    SCOPED_TRACE(static_cast<int>(ending));
    SCOPED_TRACE(takes_before);
    Handle mutex(CreateMutexA(nullptr, FALSE, nullptr));
    HANDLE m = mutex;
    auto take_and_end = [m, ending, takes_before]() -> DWORD {
      for (int i = 0; i < takes_before; ++i) {
        WaitForSingleObject(m, 0);
        ReleaseMutex(m);
      }
      const DWORD result = WaitForSingleObject(m, 0);
      WaitForSingleObject(m, 0);  // owned twice
      if (ending == Ending::exit_thread) ExitThread(result);
      return result;
    };
    if (ending == Ending::foreign_thread_returns) {
      std::thread([&] { take_and_end(); }).join();
    } else {
      Handle owner(start_thread(take_and_end));
      ASSERT_EQ(WaitForSingleObject(owner, kMustHappenMs), WAIT_OBJECT_0);
      EXPECT_EQ(exit_code_of(owner), WAIT_OBJECT_0);
    }
    Handle unsignalled(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    HANDLE objects[] = {unsignalled, mutex};
    EXPECT_EQ(WaitForMultipleObjects(2, objects, FALSE, 0), WAIT_ABANDONED_0 + 1);
    // Now owned normally by this thread, once.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
  }
}

TEST(KernelMutexes, BlockedWaiterWakesWithAbandonedWhenTheOwnerEnds) {
  Handle mutex(CreateMutexA(nullptr, FALSE, nullptr));
  Handle owned(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  Handle finish(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE m = mutex, o = owned, f = finish;
  Handle owner(start_thread([m, o, f] {
    WaitForSingleObject(m, INFINITE);
    SetEvent(o);
    WaitForSingleObject(f, INFINITE);
    return 0u;
  }));
  ASSERT_EQ(WaitForSingleObject(owned, kMustHappenMs), WAIT_OBJECT_0);
  Handle waiter(start_thread([m] {
    HANDLE objects[] = {m};
    const DWORD result = WaitForMultipleObjects(1, objects, TRUE, INFINITE);
    ReleaseMutex(m);
    return result;
  }));
  EXPECT_EQ(WaitForSingleObject(waiter, kStaysBlockedMs), kTimeout);
  SetEvent(finish);
  ASSERT_EQ(WaitForSingleObject(waiter, kMustHappenMs), WAIT_OBJECT_0);
  EXPECT_EQ(exit_code_of(waiter), static_cast<DWORD>(WAIT_ABANDONED_0));
}

TEST(KernelObjects, ClosingAHandleDuringAWaitKeepsTheObjectForTheWaiter) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  Handle started(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE s = started;
  Handle waiter(start_thread([event, s] {
    SetEvent(s);
    return WaitForSingleObject(event, 200);
  }));
  ASSERT_EQ(WaitForSingleObject(started, kMustHappenMs), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(event));
  ASSERT_EQ(WaitForSingleObject(waiter, kMustHappenMs), WAIT_OBJECT_0);
  // Either the wait had begun and timed out, or it began after the close.
  const DWORD result = exit_code_of(waiter);
  EXPECT_TRUE(result == kTimeout || result == WAIT_FAILED) << result;
}

// Another thread takes and releases a mutex on the lock-free path while the
// test closes its handle: every call either works or fails on the closed
// handle, and the mutex's memory is never touched after it is gone. Mutexes
// come in batches, so no closed handle is given out again while the other
// thread may still use it.
TEST(KernelObjects, ClosingAMutexHandleWhileAnotherThreadTakesIt) {
  std::atomic<HANDLE> target{nullptr};
  std::atomic<int> batch_asked{0}, batch_done{0}, unexpected{0}, spins{0};
  std::atomic<bool> stop{false};
  std::thread racer([&] {
    while (!stop) {
      HANDLE m = target.load();
      if (!m) {
        batch_done = batch_asked.load();
        continue;
      }
      const DWORD taken = WaitForSingleObject(m, 0);
      if (taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED_0) {
        if (!ReleaseMutex(m) && GetLastError() != ERROR_INVALID_HANDLE) ++unexpected;
      } else if (taken == WAIT_FAILED && GetLastError() != ERROR_INVALID_HANDLE) {
        ++unexpected;
      }
    }
  });
  constexpr int kBatches = 40, kPerBatch = 64;
  for (int batch = 1; batch <= kBatches; ++batch) {
    HANDLE mutexes[kPerBatch];
    for (HANDLE& m : mutexes) ASSERT_NE(m = CreateMutexA(nullptr, FALSE, nullptr), nullptr);
    for (HANDLE m : mutexes) {
      target = m;
      for (int spin = 0; spin < 2000; ++spin) spins.fetch_add(1, std::memory_order_relaxed);
      EXPECT_TRUE(CloseHandle(m));
    }
    target = nullptr;
    batch_asked = batch;
    while (batch_done != batch) std::this_thread::yield();
  }
  stop = true;
  racer.join();
  EXPECT_EQ(unexpected, 0);
}

// A wait for all that finds a mutex gone to the lock-free path gives back
// what it took: an abandoned mutex among them must still say so to the
// wait that finally gets it.
TEST(KernelMutexes, WaitAllThatBacksOutKeepsTheAbandonedState) {
  Handle busy(CreateMutexA(nullptr, FALSE, nullptr));
  HANDLE b = busy;
  std::atomic<bool> stop{false};
  std::atomic<int> back_outs_possible{0};
  volatile unsigned sink = 0;
  std::thread racer([&] {
    unsigned pause = 1;
    while (!stop) {
      if (WaitForSingleObject(b, 0) == WAIT_OBJECT_0) {
        ReleaseMutex(b);
        ++back_outs_possible;
      }
      // Free most of the time, so the wait often finds it free and then
      // loses it while it takes the others.
      pause = pause * 1103515245u + 12345u;
      for (unsigned spin = (pause >> 20) % 4000; spin > 0; spin = spin - 1) sink = spin;
    }
  });
  constexpr int kAbandoned = 16;
  for (int round = 0; round < 1000; ++round) {
    HANDLE all[kAbandoned + 1];
    for (int i = 0; i < kAbandoned; ++i) ASSERT_NE(all[i] = CreateMutexA(nullptr, FALSE, nullptr), nullptr);
    all[kAbandoned] = b;
    std::thread([&all] {
      for (int i = 0; i < kAbandoned; ++i) WaitForSingleObject(all[i], 0);
    }).join();
    const DWORD result = WaitForMultipleObjects(kAbandoned + 1, all, TRUE, kMustHappenMs);
    for (HANDLE m : all) ReleaseMutex(m);
    for (int i = 0; i < kAbandoned; ++i) CloseHandle(all[i]);
    ASSERT_EQ(result, WAIT_ABANDONED_0) << "round " << round;
  }
  stop = true;
  racer.join();
  EXPECT_GT(back_outs_possible, 0);
}

TEST(KernelObjects, NamedObjectsAreSharedByName) {
  SetLastError(0);
  Handle first(CreateEventA(nullptr, TRUE, FALSE, "kernel-test-event"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  Handle second(CreateEventA(nullptr, FALSE, TRUE, "kernel-test-event"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  ASSERT_NE(second.value, nullptr);
  EXPECT_NE(first.value, second.value);
  // One object: the second create's arguments were ignored, a set through one
  // handle is seen through the other, and it lives on when one handle closes.
  EXPECT_EQ(WaitForSingleObject(first, 0), kTimeout);
  SetEvent(second);
  CloseHandle(second.value);
  second.value = nullptr;
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);

  SetLastError(0);
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, "kernel-test-event"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // Two handles of one object in a wait-all cannot be satisfied atomically.
  Handle again(CreateEventA(nullptr, TRUE, FALSE, "kernel-test-event"));
  HANDLE same_object[] = {first, again};
  SetLastError(0);
  EXPECT_EQ(WaitForMultipleObjects(2, same_object, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WaitForMultipleObjects(2, same_object, FALSE, 0), WAIT_OBJECT_0);
}

TEST(KernelObjects, BadHandlesAndArgumentsFailWithTheirErrors) {
  Handle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  Handle mutex(CreateMutexA(nullptr, FALSE, nullptr));
  HANDLE closed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  CloseHandle(closed);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 16);
  const HANDLE bad_handles[] = {nullptr, closed, reinterpret_cast<HANDLE>(0x7ff0), reinterpret_cast<HANDLE>(3),
                                memory};
  for (HANDLE bad : bad_handles) {
    SCOPED_TRACE(bad);
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    HANDLE mixed[] = {event, bad};
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  GlobalFree(memory);

  // Calls on an object of the wrong kind.
  struct Case {
    const char* call;
    BOOL result;
  } wrong_kind[] = {
      {"SetEvent(mutex)", SetEvent(mutex)},
      {"ResetEvent(mutex)", ResetEvent(mutex)},
      {"ReleaseMutex(event)", ReleaseMutex(event)},
  };
  for (const auto& c : wrong_kind) EXPECT_FALSE(c.result) << c.call;
  SetLastError(0);
  DWORD code;
  EXPECT_FALSE(GetExitCodeThread(event, &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
  for (HANDLE& h : many) h = event;
  for (DWORD count : {0u, static_cast<DWORD>(MAXIMUM_WAIT_OBJECTS + 1)}) {
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(count, many, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

}  // namespace
