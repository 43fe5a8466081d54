// Process exit against window threads still talking to the X server.
//
// At exit the X libraries free their process-wide locks (a library
// destructor), while a window thread may be in the middle of a call or about
// to make one: it would then lock freed memory. An exit handler, which runs
// before the libraries' destructors, closes the gate: calls already in
// progress are given a moment to finish, and a thread that tries a new one
// waits there until the process is gone. The exiting thread itself passes.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "user/x11_backend.h"

namespace user::x11 {
namespace {

std::atomic<int> g_inside{0};      // threads inside a call (outermost level only)
std::atomic<bool> g_closed{false};
thread_local int t_depth = 0;
thread_local bool t_exiting = false;

[[noreturn]] void wait_for_process_end() {
  for (;;) pause();
}

void enter() {
  for (;;) {
    g_inside.fetch_add(1);
    if (!g_closed.load()) return;
    g_inside.fetch_sub(1);
    wait_for_process_end();
  }
}

void close_gate_at_exit() {
  t_exiting = true;
  g_closed.store(true);
  const int mine = t_depth > 0 ? 1 : 0;
  // Calls finish quickly, but a loaded machine (or a slow server) can hold
  // one up for a while; a thread stuck in one still does not hold exit back
  // for longer than this.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (g_inside.load() > mine && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

void install_exit_gate() {
  static std::once_flag once;
  std::call_once(once, [] { atexit(close_gate_at_exit); });
}

XCall::XCall() {
  if (t_depth++ == 0 && !t_exiting) enter();
}

XCall::~XCall() {
  if (--t_depth == 0 && !t_exiting) g_inside.fetch_sub(1);
}

XCall::Pause::Pause() : held_(t_depth == 1 && !t_exiting) {
  if (held_) g_inside.fetch_sub(1);
}

XCall::Pause::~Pause() {
  if (held_ && !t_exiting) enter();
}

}  // namespace user::x11
