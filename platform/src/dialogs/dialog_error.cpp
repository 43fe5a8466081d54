// CommDlgExtendedError: how the calling thread's last common dialog ended
// (0 for success and for a dialog the user cancelled).
#include <windows.h>

#include "dialogs/dialog_helper.h"

namespace {
thread_local DWORD last_dialog_error = 0;
}

namespace dialogs {
void set_dialog_error(unsigned long code) { last_dialog_error = static_cast<DWORD>(code); }
}  // namespace dialogs

DWORD WINAPI CommDlgExtendedError(void) { return last_dialog_error; }
