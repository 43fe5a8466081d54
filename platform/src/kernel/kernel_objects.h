// Kernel objects behind HANDLE values, the handle table and the per-thread
// record. Internal to platform/.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kernel {

enum class ObjectKind { thread, event, mutex, file };

struct Object {
  explicit Object(ObjectKind k) : kind(k) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  const ObjectKind kind;
};

struct Event final : Object {
  Event(bool manual, bool initial) : Object(ObjectKind::event), manual_reset(manual), signalled(initial) {}
  const bool manual_reset;
  bool signalled;
};

// Taken and released without the kernel lock when nobody waits (see
// try_take_mutex): `owner` changes only by compare-and-swap from 0, or from
// the owner back to 0. Slow-path waiters count themselves in `waiters`
// (under the kernel lock) so a release knows to wake them.
//
// A thread that keeps taking a mutex nobody else wants is given a bias on
// it (see grant_bias): `owner` then holds kBiased and that thread's id, and
// the thread takes and releases it with plain stores, kBiasHeld set while it
// owns it. No other thread writes a held biased word; a free one is turned
// back into 0 by revoke_bias. Biased mutexes are kept in a list of their own
// (not their owner's), so a biased take and release touch nothing else.
//
// The lock-free path reaches a mutex through a raw pointer that a CloseHandle
// on another thread may make stale at any moment, so a mutex's memory is
// never given back: make_mutex recycles it, and only once it is unowned
// (owner set to kRecycledOwner, which no thread takes by compare-and-swap
// from 0). A taker that finds its handle closed under it gives the mutex back.
constexpr DWORD kBiased = 0x80000000;
constexpr DWORD kBiasHeld = 0x40000000;
constexpr DWORD kOwnerIdMask = 0x3FFFFFFF;  // thread ids are counted from 1 and stay below
constexpr DWORD kRecycledOwner = kOwnerIdMask;

// The thread that owns a mutex whose `owner` reads `word`; 0 when free.
constexpr DWORD owner_of(DWORD word) {
  if (word & kBiased) return (word & kBiasHeld) ? word & kOwnerIdMask : 0;
  return word;
}

// Raised by a thread while it reads or writes the word of a mutex biased to
// it, so a revoking thread knows to wait for the plain stores to land. One
// per thread that ever held a bias; never freed (a revoker may still look at
// the flag of a thread that has ended), used again by later threads.
struct BiasFlag {
  std::atomic<bool> busy{false};
  BiasFlag* next_free = nullptr;
};

// Takes in a row by one thread before it is first given a bias.
constexpr unsigned kFirstBiasRun = 16;

// What a take and a release touch comes first, in one cache line.
struct alignas(64) Mutex final : Object {
  Mutex() : Object(ObjectKind::mutex) {}
  std::atomic<DWORD> owner{0};  // thread id, 0 when free; see kBiased
  DWORD recursion = 0;          // touched by the owner only
  std::atomic<bool> abandoned{false};  // owner ended holding it; told to the next thread that takes it
  std::atomic<int> waiters{0};
  std::atomic<int> revokers{0};  // threads revoking the bias now
  // The owner's list of what it owns runs through its mutexes, so taking
  // and releasing one allocates nothing. Touched by the owner only. A mutex
  // held on a bias is not in it.
  Mutex* owned_prev = nullptr;
  Mutex* owned_next = nullptr;
  std::atomic<BiasFlag*> bias_flag{nullptr};  // the biased thread's flag, stored before the bias
  // Who took it last and how many times in a row (first levels only):
  // touched by the owner only. How long a run must be before it earns a
  // bias, and when the last bias was given: also changed by revokers.
  DWORD run_thread = 0;
  unsigned run_length = 0;
  std::atomic<unsigned> bias_after{kFirstBiasRun};
  std::atomic<int64_t> biased_at_ns{0};
  // In the list of mutexes that have been biased (see mutex_bias.cpp), under its lock.
  bool bias_listed = false;
  Mutex* bias_prev = nullptr;
  Mutex* bias_next = nullptr;
};

// The calling thread: its id (0 until it needs one), the mutexes it owns and
// its bias flag (null until it is first given a bias, and again once its end
// is recorded). Plain thread-locals, reached without a guard on the
// lock-free path.
struct CurrentThread {
  DWORD id = 0;
  bool end_watched = false;  // watch_current_thread_end has run
  bool ended = false;        // its end is recorded: no more biases
  Mutex* first_owned = nullptr;
  BiasFlag* bias_flag = nullptr;
};
extern constinit thread_local CurrentThread t_current;

// A new, free mutex (from recycled memory when there is some). The last
// reference going recycles it once no thread owns it.
std::shared_ptr<Mutex> make_mutex();

struct Thread final : Object {
  explicit Thread(DWORD thread_id) : Object(ObjectKind::thread), id(thread_id) {}
  const DWORD id;
  bool ended = false;
  DWORD exit_code = STILL_ACTIVE;
};

// All object state lives under `lock`. Every change that can satisfy a wait
// (an event set, a mutex freed or abandoned, a thread ended) notifies
// `changed`; waiters re-check their objects when woken.
struct KernelState {
  std::mutex lock;
  std::condition_variable changed;
  // Handle value = (slot index + 1) * 4, always below 0x10000: no memory
  // address is that low on Linux, so a kernel handle never equals an HGLOBAL.
  std::vector<std::shared_ptr<Object>> slots;
  // Oldest first, so a just-closed handle value is not handed out again at
  // once and a stale handle is more likely to be refused than to hit a
  // new object.
  std::deque<size_t> free_slots;
  std::unordered_map<std::string, std::weak_ptr<Object>> names;
};

// Handle value -> mutex, readable without the kernel lock: set by
// insert_handle and cleared by CloseHandle (both under the lock); null for
// every other kind of object, which is only ever reached under the lock. A
// mutex is found here on its uncontended path. As in Win32, closing a mutex
// handle while another thread still waits on it is the program's error: the
// wait then either takes the mutex or fails on the closed handle.
constexpr size_t kMaxSlots = 0xFFFF / 4;  // keeps every handle value below 0x10000
extern std::atomic<Mutex*> g_fast_slots[kMaxSlots];

inline Mutex* find_mutex_unlocked(HANDLE handle) {
  const auto value = reinterpret_cast<uintptr_t>(handle);
  if (value == 0 || value % 4 != 0 || value / 4 - 1 >= kMaxSlots) return nullptr;
  return g_fast_slots[value / 4 - 1].load();  // sequentially consistent: see wait_for_objects
}

// Takes the mutex for the calling thread `me` if it is free or already its
// own, without the kernel lock. WAIT_OBJECT_0 or WAIT_ABANDONED_0 when taken,
// WAIT_TIMEOUT when another thread owns it, kBiasedElsewhere when it is free
// but biased to another thread (revoke_bias, then try again).
constexpr DWORD kBiasedElsewhere = 0x7FFFFFFF;
inline DWORD try_take_mutex(Mutex& mutex, DWORD me);
// The owner lets go of one level; at the last, wakes slow-path waiters.
inline void release_mutex_level(Mutex& mutex, bool kernel_lock_held = false);
// Takes back a take whose handle turned out closed: the abandoned state it
// reported goes back to the mutex for the next taker.
void give_back_mutex(Mutex& mutex, DWORD taken, bool kernel_lock_held = false);

// Created on first use and never destroyed: detached threads may still run
// while the process exits.
KernelState& kernel_state();

// Lock held. NULL (with last error set) when the table is full.
HANDLE insert_handle(KernelState& state, std::shared_ptr<Object> object);
// Lock held. Null for an unknown handle.
std::shared_ptr<Object> find_object(KernelState& state, HANDLE handle);

template <class T>
std::shared_ptr<T> find_as(KernelState& state, HANDLE handle, ObjectKind kind) {
  auto object = find_object(state, handle);
  if (!object || object->kind != kind) return nullptr;
  return std::static_pointer_cast<T>(object);
}

// Named events and mutexes: the live object of that name, if any. Lock held.
std::shared_ptr<Object> find_named(KernelState& state, const char* name);
void register_name(KernelState& state, const char* name, const std::shared_ptr<Object>& object);

// Thread ids are handed out once, in order, from 1, also to threads the
// kernel did not start (on their first call that needs one).
DWORD next_thread_id();
void set_current_thread_id(DWORD id);

// Makes sure the calling thread's end is noticed (mutexes it holds are then
// abandoned). Call without the lock.
void watch_current_thread_end();
// The calling thread was started by CreateThread: its end signals `thread`.
void attach_thread_object(std::shared_ptr<Thread> thread);
// The calling thread is ending (its routine returned or it called
// ExitThread) with this code.
void set_current_exit_code(DWORD code);

// A mutex becomes owned by / is released by the calling thread, which keeps
// the list of what it owns (its own list: no lock needed; an owned mutex is
// never recycled, so the owner's end can abandon it).
inline void note_mutex_owned(Mutex* mutex) {
  CurrentThread& me = t_current;
  if (!me.end_watched) watch_current_thread_end();
  mutex->owned_prev = nullptr;
  mutex->owned_next = me.first_owned;
  if (me.first_owned) me.first_owned->owned_prev = mutex;
  me.first_owned = mutex;
}

inline void note_mutex_released(Mutex* mutex) {
  if (mutex->owned_prev) {
    mutex->owned_prev->owned_next = mutex->owned_next;
  } else {
    t_current.first_owned = mutex->owned_next;
  }
  if (mutex->owned_next) mutex->owned_next->owned_prev = mutex->owned_prev;
  mutex->owned_prev = mutex->owned_next = nullptr;
}

// Wakes the waiters counted on a mutex just freed.
void wake_mutex_waiters(bool kernel_lock_held);

// Set while the program starts when the system gives process-wide memory
// barriers (membarrier). A waiter then counts itself and issues one, so the
// owner's release needs no fence of its own between freeing the mutex and
// reading the count; and biases are given only then. Without them the
// release's store is sequentially consistent (a bus-locked instruction).
extern std::atomic<bool> g_waiters_fence;
// A full memory barrier on every running thread of the process.
void barrier_on_all_threads();
// After a wait counted itself in `waiters`, before it looks at the owners.
void fence_against_releases();

// Biases. The biased thread raises its flag, then reads `revokers`; a
// revoker raises `revokers`, issues barrier_on_all_threads, then reads the
// flag. So either the revoker sees the flag (and waits for it to come down,
// the thread's plain stores then seen) or the thread sees the revoker and
// takes the ordinary way. The barrier gives both sides their ordering: the
// biased thread's own fences are compiler fences only. It reads `revokers`
// with acquire, so a revocation just finished is seen with the word it left.
//
// A held bias is left to its owner: a waiter sleeps on it as on any owned
// mutex, and the release on the bias wakes it (the waiter's barrier pairs
// with that release as with any other).

// The calling thread `me` has just taken `mutex` the ordinary way, the
// `bias_after`th time in a row: biases it to `me` unless threads wait for it.
void grant_bias(Mutex& mutex, DWORD me);
// Makes a free biased mutex an ordinary free one; leaves a held one as it is.
// Any thread but the biased one, before it takes the mutex or looks at
// whether it is free.
void revoke_bias(Mutex& mutex);
// A hold on the bias let go by a thread whose end is already recorded (its
// flag is gone): the mutex is made free and unbiased, its waiters woken.
void release_biased_slowly(Mutex& mutex, bool kernel_lock_held);
// The calling thread is ending: the biases it holds are abandoned, the
// others dropped, and its flag is given back. Kernel lock held.
void end_biases_of_current_thread(DWORD me);

// A first-level take by the thread the mutex is biased to. False when the
// bias is being revoked: the ordinary way serves.
inline bool take_on_bias(Mutex& mutex, DWORD me) {
  BiasFlag* flag = t_current.bias_flag;
  if (!flag) return false;
  const DWORD mine = me | kBiased;
  bool taken = false;
  flag->busy.store(true, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (mutex.revokers.load(std::memory_order_acquire) == 0 && mutex.owner.load(std::memory_order_relaxed) == mine) {
    mutex.owner.store(mine | kBiasHeld, std::memory_order_relaxed);
    taken = true;
  }
  flag->busy.store(false, std::memory_order_release);
  if (taken) mutex.recursion = 1;
  return taken;
}

// The last-level release of a hold on the bias, `word` being the held word.
inline void release_on_bias(Mutex& mutex, DWORD word, bool kernel_lock_held) {
  BiasFlag* flag = t_current.bias_flag;
  if (!flag) return release_biased_slowly(mutex, kernel_lock_held);
  // Nobody else writes a held word: the flag only keeps a revoker from
  // reading it half way to free.
  flag->busy.store(true, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  mutex.owner.store(word & ~kBiasHeld, std::memory_order_release);
  flag->busy.store(false, std::memory_order_release);
  // As any release: the waiter's barrier orders this read after the store.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (mutex.waiters.load(std::memory_order_relaxed) > 0) wake_mutex_waiters(kernel_lock_held);
}

inline DWORD try_take_mutex(Mutex& mutex, DWORD me) {
  DWORD current = mutex.owner.load(std::memory_order_relaxed);
  if (owner_of(current) == me) {
    ++mutex.recursion;
    return WAIT_OBJECT_0;
  }
  if (current == (me | kBiased) && take_on_bias(mutex, me)) return WAIT_OBJECT_0;
  // Free, or biased to this thread but being revoked (to free, or taken
  // unbiased here first).
  do {
    if (current != 0 && current != (me | kBiased))
      return (current & (kBiased | kBiasHeld)) == kBiased ? kBiasedElsewhere : WAIT_TIMEOUT;
  } while (!mutex.owner.compare_exchange_weak(current, me));
  mutex.recursion = 1;
  note_mutex_owned(&mutex);
  // Read before it is written: the flag is almost always clear.
  if (mutex.abandoned.load(std::memory_order_relaxed) && mutex.abandoned.exchange(false)) {
    mutex.run_thread = 0;  // a take that may be given back earns no bias
    return WAIT_ABANDONED_0;
  }
  if (mutex.run_thread != me) {
    mutex.run_thread = me;
    mutex.run_length = 1;
  } else if (++mutex.run_length >= mutex.bias_after.load(std::memory_order_relaxed)) {
    grant_bias(mutex, me);
  }
  return WAIT_OBJECT_0;
}

inline void release_mutex_level(Mutex& mutex, bool kernel_lock_held) {
  if (--mutex.recursion != 0) return;
  const DWORD word = mutex.owner.load(std::memory_order_relaxed);
  if (word & kBiased) return release_on_bias(mutex, word, kernel_lock_held);
  note_mutex_released(&mutex);
  if (g_waiters_fence.load(std::memory_order_relaxed)) {
    mutex.owner.store(0, std::memory_order_release);
    // Keeps the compiler from reading the count first; the processor's
    // reordering is the waiter's fence to undo.
    std::atomic_signal_fence(std::memory_order_seq_cst);
  } else {
    mutex.owner.store(0);  // sequentially consistent with the waiters count below
  }
  if (mutex.waiters.load(std::memory_order_relaxed) > 0) wake_mutex_waiters(kernel_lock_held);
}

inline DWORD current_thread_id() {
  DWORD id = t_current.id;
  return id != 0 ? id : GetCurrentThreadId();
}

}  // namespace kernel
