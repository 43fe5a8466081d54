// The memory mutexes live in (recycled, never freed: see kernel_objects.h),
// and the slow ends of taking and releasing them.
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "kernel/kernel_objects.h"

namespace kernel {
namespace {

struct MutexMemory {
  std::mutex lock;
  std::vector<Mutex*> free;
  // Gone from every handle while a thread still owned them: recycled once
  // that thread lets go (a release, its end, or a closed-handle take given back).
  std::vector<Mutex*> owned_when_gone;
};

MutexMemory& mutex_memory() {
  static MutexMemory* memory = new MutexMemory;  // outlives detached threads, like the kernel state
  return *memory;
}

// Lock held. Marks the mutex recycled unless a thread owns it.
bool try_recycle(MutexMemory& memory, Mutex* mutex) {
  revoke_bias(*mutex);
  DWORD expected = 0;
  if (!mutex->owner.compare_exchange_strong(expected, kRecycledOwner)) return false;
  memory.free.push_back(mutex);
  return true;
}

void last_reference_gone(Mutex* mutex) {
  MutexMemory& memory = mutex_memory();
  std::lock_guard guard(memory.lock);
  if (!try_recycle(memory, mutex)) memory.owned_when_gone.push_back(mutex);
}

long membarrier(int command) { return syscall(__NR_membarrier, command, 0, 0); }

}  // namespace

std::atomic<bool> g_waiters_fence{false};

namespace {
// Registered while the program starts, before main: the process has one
// thread then, which makes registering cheap (with several threads the
// kernel synchronises them all, milliseconds on a loaded machine), and no
// mutex is in use yet, so every release of every mutex pairs with its
// waiters the same way.
const bool g_waiters_fence_registered = [] {
  const bool ready = membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
  g_waiters_fence.store(ready);
  return ready;
}();
}  // namespace

void barrier_on_all_threads() { membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED); }

// Without membarrier the release's store and the waiter's count and look are
// all sequentially consistent: nothing more to do.
void fence_against_releases() {
  if (g_waiters_fence.load(std::memory_order_relaxed)) barrier_on_all_threads();
}

std::shared_ptr<Mutex> make_mutex() {
  MutexMemory& memory = mutex_memory();
  Mutex* mutex;
  {
    std::lock_guard guard(memory.lock);
    std::erase_if(memory.owned_when_gone, [&](Mutex* m) { return try_recycle(memory, m); });
    if (memory.free.empty()) {
      mutex = new Mutex;
    } else {
      mutex = memory.free.back();
      memory.free.pop_back();
      mutex->recursion = 0;
      mutex->abandoned.store(false);
      mutex->bias_flag.store(nullptr);
      mutex->run_thread = 0;
      mutex->run_length = 0;
      mutex->bias_after.store(kFirstBiasRun);
      mutex->owner.store(0);
    }
  }
  return std::shared_ptr<Mutex>(mutex, last_reference_gone);
}

void wake_mutex_waiters(bool kernel_lock_held) {
  KernelState& state = kernel_state();
  if (kernel_lock_held) {
    state.changed.notify_all();
  } else {
    std::lock_guard guard(state.lock);
    state.changed.notify_all();
  }
}

void give_back_mutex(Mutex& mutex, DWORD taken, bool kernel_lock_held) {
  // Set while still owned: the next taker's compare-and-swap sees it.
  if (taken == WAIT_ABANDONED_0) mutex.abandoned.store(true);
  release_mutex_level(mutex, kernel_lock_held);
}

}  // namespace kernel
