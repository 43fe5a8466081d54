// The handle table, object names, thread ids and what happens when a thread ends.
#include "kernel/kernel_objects.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "kernel/thread_end_hooks.h"

namespace kernel {
namespace {

std::atomic<DWORD> g_next_thread_id{1};

// Set once the calling thread's end record is gone; trivially destructible,
// so later thread-local destructors can still read it.
thread_local bool t_record_gone = false;

// Set when the thread's routine returned or it called ExitThread, as opposed
// to the process exiting under it.
thread_local bool t_ending = false;


constexpr int kMaxHooks = 4;
std::atomic<void (*)()> g_hooks[kMaxHooks];
std::atomic<int> g_hook_count{0};

void run_thread_end_hooks() {
  const int count = std::min(g_hook_count.load(std::memory_order_acquire), kMaxHooks);
  for (int i = 0; i < count; ++i) {
    if (auto hook = g_hooks[i].load(std::memory_order_acquire)) hook();
  }
}

// Runs when its thread ends: after the thread's stack has unwound and after
// the thread-local objects constructed later than this one are destroyed.
struct ThreadEndRecord {
  std::shared_ptr<Thread> thread;  // null for threads the kernel did not start
  DWORD exit_code = 0;

  ~ThreadEndRecord() {
    // Before the handle is signalled: a thread waiting on it must find the
    // ended thread's resources released (its windows gone, say).
    if (t_ending) run_thread_end_hooks();
    KernelState& state = kernel_state();
    {
      std::lock_guard guard(state.lock);
      for (Mutex* mutex = t_current.first_owned; mutex;) {
        Mutex* next = mutex->owned_next;
        mutex->owned_prev = mutex->owned_next = nullptr;
        mutex->recursion = 0;
        mutex->abandoned.store(true);
        mutex->owner.store(0);
        mutex = next;
      }
      t_current.first_owned = nullptr;
      end_biases_of_current_thread(t_current.id);
      // Without t_ending the thread called exit(): the process is ending
      // and the thread with it, not before it. Waiters on the handle (which
      // would go on as if the thread were gone) are left waiting.
      if (thread && t_ending) {
        thread->ended = true;
        thread->exit_code = exit_code;
      }
      t_record_gone = true;
      state.changed.notify_all();
    }
    // `thread` may hold the last reference: released here, outside the lock.
  }
};

ThreadEndRecord* current_record() {
  // A thread whose record is already destroyed (a later thread-local
  // destructor calling in) goes on without one: its mutexes are not abandoned.
  t_current.end_watched = true;
  if (t_record_gone) return nullptr;
  thread_local ThreadEndRecord record;
  return &record;
}

}  // namespace

std::atomic<Mutex*> g_fast_slots[kMaxSlots];
constinit thread_local CurrentThread t_current;

KernelState& kernel_state() {
  static KernelState* state = new KernelState;
  return *state;
}

namespace {
// Only mutexes have a lock-free path. Other objects stay out of the fast
// table, so nothing ever reads an object there that CloseHandle may free
// while a waiter holds it through the locked path.
Mutex* fast_entry(Object& object) {
  return object.kind == ObjectKind::mutex ? static_cast<Mutex*>(&object) : nullptr;
}
}  // namespace

HANDLE insert_handle(KernelState& state, std::shared_ptr<Object> object) {
  size_t slot;
  if (!state.free_slots.empty()) {
    slot = state.free_slots.front();
    state.free_slots.pop_front();
    g_fast_slots[slot].store(fast_entry(*object), std::memory_order_release);
    state.slots[slot] = std::move(object);
  } else if (state.slots.size() < kMaxSlots) {
    slot = state.slots.size();
    g_fast_slots[slot].store(fast_entry(*object), std::memory_order_release);
    state.slots.push_back(std::move(object));
  } else {
    SetLastError(ERROR_NO_SYSTEM_RESOURCES);
    return nullptr;
  }
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>((slot + 1) * 4));
}

std::shared_ptr<Object> find_object(KernelState& state, HANDLE handle) {
  const auto value = reinterpret_cast<uintptr_t>(handle);
  if (value == 0 || value % 4 != 0) return nullptr;
  const size_t slot = value / 4 - 1;
  if (slot >= state.slots.size()) return nullptr;
  return state.slots[slot];
}

std::shared_ptr<Object> find_named(KernelState& state, const char* name) {
  if (!name) return nullptr;
  auto it = state.names.find(name);
  if (it == state.names.end()) return nullptr;
  auto object = it->second.lock();
  if (!object) state.names.erase(it);
  return object;
}

void register_name(KernelState& state, const char* name, const std::shared_ptr<Object>& object) {
  if (!name) return;
  // Names of objects already gone are dropped here, so the map does not grow
  // with every name ever used.
  std::erase_if(state.names, [](const auto& entry) { return entry.second.expired(); });
  state.names[name] = object;
}

DWORD next_thread_id() { return g_next_thread_id.fetch_add(1, std::memory_order_relaxed); }

void set_current_thread_id(DWORD id) { t_current.id = id; }

void watch_current_thread_end() { (void)current_record(); }

void attach_thread_object(std::shared_ptr<Thread> thread) {
  if (auto* record = current_record()) record->thread = std::move(thread);
}

void set_current_exit_code(DWORD code) {
  t_ending = true;
  if (auto* record = current_record()) record->exit_code = code;
}

void add_thread_end_hook(void (*hook)()) {
  const int slot = g_hook_count.fetch_add(1, std::memory_order_acq_rel);
  if (slot >= kMaxHooks) std::abort();  // a fixed, small number of areas register one each
  g_hooks[slot].store(hook, std::memory_order_release);
}

}  // namespace kernel

extern "C" DWORD WINAPI GetCurrentThreadId(void) {
  if (kernel::t_current.id == 0) kernel::t_current.id = kernel::next_thread_id();
  return kernel::t_current.id;
}

extern "C" BOOL WINAPI CloseHandle(HANDLE hObject) {
  kernel::KernelState& state = kernel::kernel_state();
  std::shared_ptr<kernel::Object> released;  // destroyed after the lock is let go
  {
    std::lock_guard guard(state.lock);
    const auto value = reinterpret_cast<uintptr_t>(hObject);
    const size_t slot = value / 4 - 1;
    if (value == 0 || value % 4 != 0 || slot >= state.slots.size() || !state.slots[slot]) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    kernel::g_fast_slots[slot].store(nullptr);  // sequentially consistent: see wait_for_objects
    released = std::move(state.slots[slot]);
    state.free_slots.push_back(slot);
  }
  return TRUE;
}
