// CreateThread, ExitThread, GetExitCodeThread and Sleep over POSIX threads.
//
// A thread started here runs `thread_main`, which records the routine's
// result as the exit code. ExitThread ends any thread with pthread_exit: the
// thread's stack unwinds (C++ destructors run), then its thread-local objects
// are destroyed; the last of them signals the thread's handle with the exit
// code and abandons the mutexes the thread still owns. On a thread the kernel
// did not start (the main thread included) ExitThread ends just that thread
// the same way; the process goes on while other threads run.
#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <memory>
#include <thread>

#include "kernel/kernel_objects.h"
#include "kernel/pause_hooks.h"

namespace {

struct StartInfo {
  LPTHREAD_START_ROUTINE routine;
  LPVOID parameter;
  std::shared_ptr<kernel::Thread> thread;
};

void* thread_main(void* raw) {
  std::unique_ptr<StartInfo> info(static_cast<StartInfo*>(raw));
  kernel::set_current_thread_id(info->thread->id);
  // First thread-local object of this thread, so it is destroyed last.
  kernel::attach_thread_object(std::move(info->thread));
  const LPTHREAD_START_ROUTINE routine = info->routine;
  const LPVOID parameter = info->parameter;
  info.reset();
  kernel::set_current_exit_code(routine(parameter));
  return nullptr;
}

}  // namespace

extern "C" HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize,
                                      LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                                      DWORD dwCreationFlags, LPDWORD lpThreadId) {
  // Suspended start is not offered: refusing it beats starting a thread the
  // caller expects to be held.
  if (!lpStartAddress || (dwCreationFlags & ~static_cast<DWORD>(STACK_SIZE_PARAM_IS_A_RESERVATION)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  kernel::KernelState& state = kernel::kernel_state();
  auto thread = std::make_shared<kernel::Thread>(kernel::next_thread_id());
  HANDLE handle;
  {
    std::lock_guard guard(state.lock);
    handle = kernel::insert_handle(state, thread);
  }
  if (!handle) return nullptr;

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (dwStackSize != 0) {
    // Rounded up to the system minimum, as Windows rounds to its granularity.
    const size_t minimum = PTHREAD_STACK_MIN;
    const size_t page = 4096;
    size_t size = dwStackSize < minimum ? minimum : dwStackSize;
    size = (size + page - 1) / page * page;
    pthread_attr_setstacksize(&attributes, size);
  }
  auto* info = new StartInfo{lpStartAddress, lpParameter, thread};
  pthread_t native;
  const int failed = pthread_create(&native, &attributes, thread_main, info);
  pthread_attr_destroy(&attributes);
  if (failed) {
    delete info;
    CloseHandle(handle);
    SetLastError(failed == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (lpThreadId) *lpThreadId = thread->id;
  return handle;
}

extern "C" VOID WINAPI ExitThread(DWORD dwExitCode) {
  kernel::set_current_exit_code(dwExitCode);
  pthread_exit(nullptr);
}

extern "C" BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  kernel::KernelState& state = kernel::kernel_state();
  std::lock_guard guard(state.lock);
  auto thread = kernel::find_as<kernel::Thread>(state, hThread, kernel::ObjectKind::thread);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpExitCode = thread->exit_code;
  return TRUE;
}

extern "C" VOID WINAPI Sleep(DWORD dwMilliseconds) {
  const kernel::PauseHooks* hooks = kernel::pause_hooks();
  if (dwMilliseconds == 0) {
    if (hooks) hooks->before_sleep(0);
    std::this_thread::yield();
    return;
  }
  if (dwMilliseconds == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  if (hooks) hooks->before_sleep(dwMilliseconds);
  std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}
