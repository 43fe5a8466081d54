// Biased mutexes: the thread that keeps taking a mutex nobody else wants
// takes and releases it with plain stores, and a thread that wants it after
// all pays one process-wide barrier to take the bias away (the protocol is
// described in kernel_objects.h).
#include <algorithm>
#include <mutex>
#include <thread>

#include "kernel/kernel_objects.h"

namespace kernel {
namespace {

// A bias revoked before it served this many takes cost more (a barrier on
// every thread, microseconds) than it saved (a few nanoseconds a take): the
// next one waits for a run twice as long.
constexpr unsigned kWorthwhileBiasUses = 4096;
constexpr unsigned kLongestBiasRun = 1u << 20;

struct FlagPool {
  std::mutex lock;
  BiasFlag* first_free = nullptr;
};

FlagPool& flag_pool() {
  static FlagPool* pool = new FlagPool;  // outlives detached threads
  return *pool;
}

BiasFlag* take_flag() {
  FlagPool& pool = flag_pool();
  std::lock_guard guard(pool.lock);
  BiasFlag* flag = pool.first_free;
  if (!flag) return new BiasFlag;
  pool.first_free = flag->next_free;
  return flag;
}

}  // namespace

void give_back_bias_flag(BiasFlag* flag) {
  FlagPool& pool = flag_pool();
  std::lock_guard guard(pool.lock);
  flag->next_free = pool.first_free;
  pool.first_free = flag;
}

void grant_bias(Mutex& mutex, DWORD me) {
  mutex.run_length = 0;
  CurrentThread& self = t_current;
  if (!g_waiters_fence.load(std::memory_order_relaxed) || self.ended) return;
  if (mutex.waiters.load(std::memory_order_relaxed) > 0) return;
  if (!self.bias_flag) self.bias_flag = take_flag();
  if (mutex.bias_flag.load(std::memory_order_relaxed)) {
    mutex.bias_after = mutex.bias_uses < kWorthwhileBiasUses ? std::min(mutex.bias_after * 2, kLongestBiasRun)
                                                             : kFirstBiasRun;
  }
  mutex.bias_uses = 0;
  mutex.bias_flag.store(self.bias_flag, std::memory_order_relaxed);  // published by the exchange below
  DWORD word = me;
  if (!mutex.owner.compare_exchange_strong(word, me | kBiased | kBiasHeld)) return;
  // A waiter counted before the exchange is seen here; one counted after
  // it sees the bias and revokes it.
  if (mutex.waiters.load() > 0 || mutex.revokers.load() > 0) {
    word = me | kBiased | kBiasHeld;
    mutex.owner.compare_exchange_strong(word, me);  // fails only when a revoker did it first
  }
}

void revoke_bias(Mutex& mutex) {
  DWORD word = mutex.owner.load();
  if (!(word & kBiased)) return;
  mutex.revokers.fetch_add(1);
  barrier_on_all_threads();
  // From here the biased thread's next take or release sees `revokers`; one
  // already under way has its flag up.
  word = mutex.owner.load();
  while (word & kBiased) {
    if (const BiasFlag* flag = mutex.bias_flag.load(std::memory_order_acquire)) {
      for (int spins = 0; flag->busy.load(std::memory_order_acquire); ++spins) {
        if (spins > 100) std::this_thread::yield();  // the biased thread lost its processor mid-store
      }
    }
    const DWORD unbiased = (word & kBiasHeld) ? word & kOwnerIdMask : 0;
    if (mutex.owner.compare_exchange_weak(word, unbiased)) break;
  }
  mutex.revokers.fetch_sub(1);
}

void release_revoked_hold(Mutex& mutex, DWORD word, bool kernel_lock_held) {
  // A revoker may turn the word into a plain owner meanwhile: either way the
  // mutex ends free and unbiased.
  while (!mutex.owner.compare_exchange_weak(word, 0)) {
  }
  if (mutex.waiters.load() > 0) wake_mutex_waiters(kernel_lock_held);
}

}  // namespace kernel
