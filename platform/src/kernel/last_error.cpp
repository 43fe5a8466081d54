// The calling thread's last error code.
#include <windows.h>

namespace {
// Trivially destructible, so it stays usable from other thread-local
// destructors that run while the thread ends.
thread_local DWORD t_last_error = ERROR_SUCCESS;
}  // namespace

extern "C" DWORD WINAPI GetLastError(void) { return t_last_error; }

extern "C" VOID WINAPI SetLastError(DWORD dwErrCode) { t_last_error = dwErrCode; }
