// GetAsyncKeyState: the key as the display holds it at the moment of the call.
#include <windows.h>

#include "user/backend.h"

// Bit 0 (pressed since the previous call) is documented as unreliable and
// is left clear; without a display every key reads as up.
SHORT WINAPI GetAsyncKeyState(int vKey) {
  bool down = false;
  if (vKey <= 0 || vKey > 255 || !user::backend_key_down(vKey, &down)) return 0;
  return static_cast<SHORT>(down ? 0x8000 : 0);
}
