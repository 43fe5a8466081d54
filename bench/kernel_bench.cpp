// Costs of the kernel calls on hot paths: a drawing call waits for and
// releases its window's mutex; key input wakes a waiter through an event.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

void BM_MutexWaitRelease(benchmark::State& state) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  for (auto _ : state) {
    benchmark::DoNotOptimize(WaitForSingleObject(mutex, 5000));
    ReleaseMutex(mutex);
  }
  CloseHandle(mutex);
}
BENCHMARK(BM_MutexWaitRelease);

// The reference: a bare standard recursive mutex. Argument 1: with a second
// thread alive, as in every BGI program (its window thread). glibc drops the
// bus lock from its mutexes while a process has one thread, so argument 0
// flatters the reference.
void BM_StdRecursiveMutexLockUnlock(benchmark::State& state) {
  std::atomic<bool> stop{false};
  std::thread second;
  if (state.range(0) != 0) {
    second = std::thread([&] {
      while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
  }
  std::recursive_mutex mutex;
  for (auto _ : state) {
    mutex.lock();
    mutex.unlock();
  }
  stop = true;
  if (second.joinable()) second.join();
}
BENCHMARK(BM_StdRecursiveMutexLockUnlock)->ArgName("second_thread")->Arg(0)->Arg(1);

// One round trip: wake a thread blocked on an auto-reset event and be woken back.
void BM_EventPingPong(benchmark::State& state) {
  HANDLE ping = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE pong = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::atomic<bool> stop{false};
  std::thread partner([&] {
    for (;;) {
      WaitForSingleObject(ping, INFINITE);
      if (stop) return;
      SetEvent(pong);
    }
  });
  for (auto _ : state) {
    SetEvent(ping);
    WaitForSingleObject(pong, INFINITE);
  }
  stop = true;
  SetEvent(ping);
  partner.join();
  CloseHandle(ping);
  CloseHandle(pong);
}
BENCHMARK(BM_EventPingPong);

}  // namespace

BENCHMARK_MAIN();
