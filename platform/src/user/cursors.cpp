// Cursors: the system shapes by their resource ids.
#include "user/backend.h"
#include "user/user_state.h"

using namespace user;

// A system cursor's handle is its resource id; program cursors from
// resources are not offered.
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  uintptr_t first = reinterpret_cast<uintptr_t>(IDC_ARROW), last = reinterpret_cast<uintptr_t>(IDC_HELP);
  if (instance || !IS_INTRESOURCE(name) || id < first || id > last) {
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HCURSOR>(id);
}

// Shows the cursor over the calling thread's windows; answers the previous one.
HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  auto q = current_queue();
  HCURSOR old = q->cursor.exchange(cursor);
  if (q->backend) {
    for (auto& w : q->windows) q->backend->set_cursor(*w, cursor);
  }
  return old;
}
