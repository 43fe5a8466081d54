// Events (manual and auto reset) and mutexes (owned by a thread, re-entrant).
//
// A name makes the object shared: a second create with the same name opens
// the existing object (ERROR_ALREADY_EXISTS, the other arguments ignored); a
// name held by an object of another kind fails with ERROR_INVALID_HANDLE.
// Names live in one namespace for the process.
#include "kernel/kernel_objects.h"

namespace {

using kernel::KernelState;
using kernel::ObjectKind;

// Lock held. Opens the object called `name` or reports that it cannot.
// Returns true when the caller is done (`handle` is the result).
bool open_existing(KernelState& state, LPCSTR name, ObjectKind kind, HANDLE& handle) {
  auto existing = kernel::find_named(state, name);
  if (!existing) return false;
  if (existing->kind != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    handle = nullptr;
    return true;
  }
  handle = kernel::insert_handle(state, existing);
  if (handle) SetLastError(ERROR_ALREADY_EXISTS);
  return true;
}

}  // namespace

extern "C" HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName) {
  KernelState& state = kernel::kernel_state();
  std::lock_guard guard(state.lock);
  HANDLE handle;
  if (open_existing(state, lpName, ObjectKind::event, handle)) return handle;
  auto event = std::make_shared<kernel::Event>(bManualReset != FALSE, bInitialState != FALSE);
  handle = kernel::insert_handle(state, event);
  if (handle && lpName) {
    kernel::register_name(state, lpName, event);
    SetLastError(ERROR_SUCCESS);
  }
  return handle;
}

extern "C" BOOL WINAPI SetEvent(HANDLE hEvent) {
  KernelState& state = kernel::kernel_state();
  std::lock_guard guard(state.lock);
  auto event = kernel::find_as<kernel::Event>(state, hEvent, ObjectKind::event);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!event->signalled) {
    event->signalled = true;
    state.changed.notify_all();
  }
  return TRUE;
}

extern "C" BOOL WINAPI ResetEvent(HANDLE hEvent) {
  KernelState& state = kernel::kernel_state();
  std::lock_guard guard(state.lock);
  auto event = kernel::find_as<kernel::Event>(state, hEvent, ObjectKind::event);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  event->signalled = false;
  return TRUE;
}

extern "C" HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName) {
  if (bInitialOwner) kernel::watch_current_thread_end();
  const DWORD me = GetCurrentThreadId();
  KernelState& state = kernel::kernel_state();
  std::lock_guard guard(state.lock);
  HANDLE handle;
  if (open_existing(state, lpName, ObjectKind::mutex, handle)) return handle;
  auto mutex = kernel::make_mutex();
  handle = kernel::insert_handle(state, mutex);
  if (!handle) return nullptr;
  if (bInitialOwner) {
    // Another thread may hold a stale handle to this recycled mutex: taken
    // the ordinary way, not by storing the owner over it.
    kernel::try_take_mutex(*mutex, me);
  }
  if (lpName) {
    kernel::register_name(state, lpName, mutex);
    SetLastError(ERROR_SUCCESS);
  }
  return handle;
}

namespace {

[[gnu::noinline]] BOOL release_mutex(HANDLE hMutex) {
  kernel::Mutex* mutex = kernel::find_mutex_unlocked(hMutex);
  if (!mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (kernel::owner_of(mutex->owner.load(std::memory_order_relaxed)) != kernel::current_thread_id()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  kernel::release_mutex_level(*mutex);
  return TRUE;
}

}  // namespace

// No kernel lock unless a thread waits for the mutex. The last release of a
// hold on the thread's bias, the drawing call's, is kept apart from the rest.
extern "C" BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
  if (kernel::Mutex* mutex = kernel::find_mutex_unlocked(hMutex)) {
    const DWORD me = kernel::t_current.id;
    const DWORD word = mutex->owner.load(std::memory_order_relaxed);
    if (me != 0 && word == (me | kernel::kBiased | kernel::kBiasHeld) && mutex->recursion == 1) {
      mutex->recursion = 0;
      kernel::release_on_bias(*mutex, word, false);
      return TRUE;
    }
  }
  return release_mutex(hMutex);
}
