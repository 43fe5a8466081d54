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
// The lock-free path reaches a mutex through a raw pointer that a CloseHandle
// on another thread may make stale at any moment, so a mutex's memory is
// never given back: make_mutex recycles it, and only once it is unowned
// (owner set to kRecycledOwner, which no thread takes by compare-and-swap
// from 0). A taker that finds its handle closed under it gives the mutex back.
constexpr DWORD kRecycledOwner = 0xFFFFFFFF;

struct Mutex final : Object {
  Mutex() : Object(ObjectKind::mutex) {}
  std::atomic<DWORD> owner{0};  // thread id, 0 when free
  DWORD recursion = 0;          // touched by the owner only
  std::atomic<bool> abandoned{false};  // owner ended holding it; told to the next thread that takes it
  std::atomic<int> waiters{0};
  // The owner's list of what it owns runs through its mutexes, so taking
  // and releasing one allocates nothing. Touched by the owner only.
  Mutex* owned_prev = nullptr;
  Mutex* owned_next = nullptr;
};

// The calling thread: its id (0 until it needs one) and the mutexes it owns.
// Plain thread-locals, reached without a guard on the lock-free path.
struct CurrentThread {
  DWORD id = 0;
  bool end_watched = false;  // watch_current_thread_end has run
  Mutex* first_owned = nullptr;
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
// WAIT_TIMEOUT when another thread owns it.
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

inline DWORD try_take_mutex(Mutex& mutex, DWORD me) {
  DWORD current = mutex.owner.load(std::memory_order_relaxed);
  if (current == me) {
    ++mutex.recursion;
    return WAIT_OBJECT_0;
  }
  if (current != 0 || !mutex.owner.compare_exchange_strong(current, me)) return WAIT_TIMEOUT;
  mutex.recursion = 1;
  note_mutex_owned(&mutex);
  // Read before it is written: the flag is almost always clear.
  if (mutex.abandoned.load(std::memory_order_relaxed) && mutex.abandoned.exchange(false)) return WAIT_ABANDONED_0;
  return WAIT_OBJECT_0;
}

// Set by the first make_mutex when the system gives process-wide memory
// barriers (membarrier): a waiter then counts itself and issues one, so the
// owner's release needs no fence of its own between freeing the mutex and
// reading the count. Without them the release's store is sequentially
// consistent (a bus-locked instruction).
extern std::atomic<bool> g_waiters_fence;
// After a wait counted itself in `waiters`, before it looks at the owners.
void fence_against_releases();

inline void release_mutex_level(Mutex& mutex, bool kernel_lock_held) {
  if (--mutex.recursion != 0) return;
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
