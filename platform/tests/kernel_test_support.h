// Helpers for the kernel tests: threads started with CreateThread from a
// lambda, and the time bounds the tests use.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>

namespace kernel_test {

// Long enough that a wait which must end never fails on a loaded machine.
constexpr DWORD kMustHappenMs = 10000;
// How long a thread that must stay blocked is watched.
constexpr DWORD kStaysBlockedMs = 50;

inline DWORD WINAPI run_function(LPVOID parameter) {
  std::unique_ptr<std::function<DWORD()>> body(static_cast<std::function<DWORD()>*>(parameter));
  return (*body)();
}

// Starts `body` on a new thread; its result is the thread's exit code.
inline HANDLE start_thread(std::function<DWORD()> body, DWORD* thread_id = nullptr) {
  auto* owned = new std::function<DWORD()>(std::move(body));
  HANDLE thread = CreateThread(nullptr, 0, run_function, owned, 0, thread_id);
  if (!thread) delete owned;
  return thread;
}

// Owns a handle for the length of a test.
struct Handle {
  HANDLE value;
  explicit Handle(HANDLE h) : value(h) {}
  ~Handle() {
    if (value) CloseHandle(value);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  operator HANDLE() const { return value; }
};

inline DWORD exit_code_of(HANDLE thread) {
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  return code;
}

inline long long elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace kernel_test
