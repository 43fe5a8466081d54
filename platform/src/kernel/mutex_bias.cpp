// Biased mutexes: the thread that keeps taking a mutex nobody else wants
// takes and releases it with plain stores, and a thread that wants it after
// all pays one process-wide barrier to take the bias away (the protocol is
// described in kernel_objects.h).
#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "kernel/kernel_objects.h"

namespace kernel {
namespace {

// A bias revoked sooner than this after it was given cost more (a barrier on
// every thread, microseconds) than it can have saved (a few nanoseconds a
// take): the next one waits for a run twice as long.
constexpr int64_t kWorthwhileBiasNs = 1'000'000;
constexpr unsigned kLongestBiasRun = 1u << 20;

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Every mutex that may be biased, so a thread's end finds the ones it holds
// on its bias (they are in no owner's list). Entries whose bias has ended
// are dropped when seen.
struct BiasedMutexes {
  std::mutex lock;
  Mutex* first = nullptr;
  BiasFlag* first_free_flag = nullptr;
};

BiasedMutexes& biased_mutexes() {
  static BiasedMutexes* list = new BiasedMutexes;  // outlives detached threads
  return *list;
}

// List lock held.
void link(BiasedMutexes& list, Mutex& mutex) {
  if (mutex.bias_listed) return;
  mutex.bias_listed = true;
  mutex.bias_prev = nullptr;
  mutex.bias_next = list.first;
  if (list.first) list.first->bias_prev = &mutex;
  list.first = &mutex;
}

// List lock held.
void unlink(BiasedMutexes& list, Mutex& mutex) {
  if (!mutex.bias_listed) return;
  mutex.bias_listed = false;
  (mutex.bias_prev ? mutex.bias_prev->bias_next : list.first) = mutex.bias_next;
  if (mutex.bias_next) mutex.bias_next->bias_prev = mutex.bias_prev;
  mutex.bias_prev = mutex.bias_next = nullptr;
}

void unlink_if_unbiased(Mutex& mutex) {
  BiasedMutexes& list = biased_mutexes();
  std::lock_guard guard(list.lock);
  if (!(mutex.owner.load() & kBiased)) unlink(list, mutex);
}

}  // namespace

void grant_bias(Mutex& mutex, DWORD me) {
  mutex.run_length = 0;
  CurrentThread& self = t_current;
  if (!g_waiters_fence.load(std::memory_order_relaxed) || self.ended) return;
  if (mutex.waiters.load(std::memory_order_relaxed) > 0) return;
  BiasedMutexes& list = biased_mutexes();
  {
    std::lock_guard guard(list.lock);
    if (!self.bias_flag) {
      if ((self.bias_flag = list.first_free_flag)) {
        list.first_free_flag = self.bias_flag->next_free;
      } else {
        self.bias_flag = new BiasFlag;
      }
    }
    link(list, mutex);
  }
  mutex.bias_flag.store(self.bias_flag, std::memory_order_relaxed);  // published by the exchange below
  mutex.biased_at_ns.store(now_ns(), std::memory_order_relaxed);
  // Held on the bias from here, so out of this thread's list of owned mutexes.
  note_mutex_released(&mutex);
  mutex.owner.store(me | kBiased | kBiasHeld);  // nobody else writes a word this thread owns
  // A waiter counted before the store is seen here; one counted after it
  // sees the bias.
  if (mutex.waiters.load() > 0 || mutex.revokers.load() > 0) {
    mutex.owner.store(me);
    note_mutex_owned(&mutex);
  }
}

void revoke_bias(Mutex& mutex) {
  DWORD word = mutex.owner.load();
  if (!(word & kBiased) || (word & kBiasHeld)) return;
  mutex.revokers.fetch_add(1);
  barrier_on_all_threads();
  // From here the biased thread's next take sees `revokers`; one already
  // under way has its flag up.
  word = mutex.owner.load();
  while ((word & kBiased) && !(word & kBiasHeld)) {
    if (const BiasFlag* flag = mutex.bias_flag.load(std::memory_order_acquire)) {
      for (int spins = 0; flag->busy.load(std::memory_order_acquire); ++spins) {
        if (spins > 100) std::this_thread::yield();  // the biased thread lost its processor mid-store
      }
    }
    if (mutex.owner.compare_exchange_weak(word, 0)) {
      const bool short_lived = now_ns() - mutex.biased_at_ns.load(std::memory_order_relaxed) < kWorthwhileBiasNs;
      const unsigned run = mutex.bias_after.load(std::memory_order_relaxed);
      mutex.bias_after.store(short_lived ? std::min(run * 2, kLongestBiasRun) : kFirstBiasRun,
                             std::memory_order_relaxed);
      word = 0;
    }
  }
  mutex.revokers.fetch_sub(1);
  if (!(word & kBiased)) unlink_if_unbiased(mutex);
}

void release_biased_slowly(Mutex& mutex, bool kernel_lock_held) {
  mutex.owner.store(0);  // nobody else writes a held word
  if (mutex.waiters.load() > 0) wake_mutex_waiters(kernel_lock_held);
  unlink_if_unbiased(mutex);
}

void end_biases_of_current_thread(DWORD me) {
  BiasedMutexes& list = biased_mutexes();
  std::lock_guard guard(list.lock);
  for (Mutex* mutex = list.first; mutex;) {
    Mutex* next = mutex->bias_next;
    DWORD word = mutex->owner.load();
    if ((word & kBiased) && (word & kOwnerIdMask) == me) {
      if (word & kBiasHeld) {
        mutex->recursion = 0;
        mutex->abandoned.store(true);
      }
      // A revoker may free an unheld one meanwhile.
      while ((word & kBiased) && !mutex->owner.compare_exchange_weak(word, 0)) {
      }
      unlink(list, *mutex);
    } else if (!(word & kBiased)) {
      unlink(list, *mutex);
    }
    mutex = next;
  }
  CurrentThread& self = t_current;
  self.ended = true;
  if (self.bias_flag) {
    self.bias_flag->next_free = list.first_free_flag;
    list.first_free_flag = self.bias_flag;
    self.bias_flag = nullptr;
  }
}

}  // namespace kernel
