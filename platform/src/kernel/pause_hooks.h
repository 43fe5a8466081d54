// What the windowing layer may do when a program thread pauses. The headless
// backend shows its frames there, feeds its key script one step at a time and
// ends a program that waits for input that can no longer come.
#pragma once

#include <windows.h>

namespace kernel {

enum class UnboundedWait {
  untouched,         // the hook had nothing to do with this wait: sleep as usual
  delivered,         // it delivered input and let it be handled: look again
  nothing_can_come,  // no input is left to deliver
};

struct PauseHooks {
  // Before Sleep of `ms` milliseconds (0: a polling loop gives up its time
  // slice, as kbhit does).
  void (*before_sleep)(DWORD ms);
  // A wait without time limit on one event that cannot be satisfied now (how
  // a program waits for a key). Called with no kernel lock held.
  UnboundedWait (*before_unbounded_wait)();
  // The wait still cannot be satisfied after nothing_can_come; does not return.
  void (*stuck)();
  // GdiFlush: what the thread has drawn and asked to be shown is to reach the
  // screen before it goes on (a page flip is such a moment).
  void (*before_flush)();
};

// Installed once, before any thread pauses with it; never removed.
void install_pause_hooks(const PauseHooks* hooks);
const PauseHooks* pause_hooks();

}  // namespace kernel
