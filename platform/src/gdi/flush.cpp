// GdiFlush. Drawing here is never batched, so there is nothing of GDI's own
// to send on; a windowing layer that shows pictures only at chosen moments
// (the headless one) takes this as one of them.
#include <windows.h>

#include "kernel/pause_hooks.h"

BOOL WINAPI GdiFlush(void) {
  if (const kernel::PauseHooks* hooks = kernel::pause_hooks(); hooks && hooks->before_flush) hooks->before_flush();
  return TRUE;
}
