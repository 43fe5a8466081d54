// Kernel objects behind HANDLE values, the handle table and the per-thread
// record. Internal to platform/.
#pragma once

#include <windows.h>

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

struct Mutex final : Object {
  Mutex() : Object(ObjectKind::mutex) {}
  DWORD owner = 0;  // thread id, 0 when free
  DWORD recursion = 0;
  bool abandoned = false;  // owner ended holding it; told to the next thread that takes it
};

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

// Lock held: a mutex becomes owned by / is released by the calling thread,
// which keeps the list of what it owns (a mutex stays alive while owned, so
// the owner's end can abandon it).
void note_mutex_owned(const std::shared_ptr<Mutex>& mutex);
void note_mutex_released(const Mutex* mutex);

}  // namespace kernel
