// Kernel calls: threads, events, mutexes, waits, error codes and their texts,
// global and local memory blocks, files.
//
// Kernel object handles (threads, events, mutexes, files) are small values
// below 0x10000, so they never equal a memory address; memory block handles
// (HGLOBAL, HLOCAL) are addresses. Every object is safe to use from any thread.
#pragma once

#include <stdarg.h>
#include <string.h>

#include "windef.h"
#include "winerror.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Language ids (FormatMessageA) ----------------------------------------

#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
// PRIMARYLANGID and SUBLANGID undo MAKELANGID: the primary language sits in the low 10 bits and
// the sublanguage above them. MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US) is (1 << 10) | 9 =
// 0x409, from which PRIMARYLANGID gives 9 and SUBLANGID gives 1.
#define PRIMARYLANGID(lgid) ((WORD)(lgid) & 0x3ff)
#define SUBLANGID(lgid) ((WORD)(lgid) >> 10)
#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define SUBLANG_ENGLISH_US 0x01
// LANG_SYSTEM_DEFAULT works out to 2 << 10 = 0x800 and LANG_USER_DEFAULT to 1 << 10 = 0x400, both
// with the neutral primary language.
#define LANG_SYSTEM_DEFAULT MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT)
#define LANG_USER_DEFAULT MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)

// ---- Memory helpers --------------------------------------------------------

#define MoveMemory(Destination, Source, Length) memmove((Destination), (Source), (Length))
// CopyMemory expands to memcpy, so its source and destination must not overlap; MoveMemory, which
// is memmove, handles overlapping ranges.
#define CopyMemory(Destination, Source, Length) memcpy((Destination), (Source), (Length))
// FillMemory takes Length before Fill, the reverse of memset's argument order, and the macro swaps
// them back.
#define FillMemory(Destination, Length, Fill) memset((Destination), (Fill), (Length))
#define ZeroMemory(Destination, Length) memset((Destination), 0, (Length))

// ---- Handles and security ----------------------------------------------------

#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

// nLength is expected to hold sizeof(SECURITY_ATTRIBUTES); passing NULL instead of a pointer to
// this record gives the default security and no handle inheritance.
typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

BOOL WINAPI CloseHandle(HANDLE hObject);

// ---- Errors ----------------------------------------------------------------

DWORD WINAPI GetLastError(void);
VOID WINAPI SetLastError(DWORD dwErrCode);

// The flags are ORed into dwFlags. The low byte, FORMAT_MESSAGE_MAX_WIDTH_MASK, holds a line width
// rather than a flag, which is why the flag bits start at 0x100.
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

// With FORMAT_MESSAGE_ALLOCATE_BUFFER, lpBuffer is really the address of an LPSTR cast to LPSTR;
// it receives a new buffer that the caller releases with LocalFree, and nSize becomes a minimum
// size instead of the buffer's capacity.
DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                            LPSTR lpBuffer, DWORD nSize, va_list* Arguments);

// ---- Threads ---------------------------------------------------------------

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000
// GetExitCodeThread reports STILL_ACTIVE while a thread runs, so a thread that ends with exit code
// 259 looks the same as a running one; waiting on its handle tells the two apart.
#define STILL_ACTIVE 259L

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                           LPDWORD lpThreadId);
DWORD WINAPI GetCurrentThreadId(void);
// Ends the calling thread: its stack unwinds (destructors run), then the
// thread's handle becomes signalled with dwExitCode.
VOID WINAPI ExitThread(DWORD dwExitCode);
BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
VOID WINAPI Sleep(DWORD dwMilliseconds);

// ---- Events and mutexes ----------------------------------------------------

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                           LPCSTR lpName);
BOOL WINAPI SetEvent(HANDLE hEvent);
// ResetEvent is needed only for manual-reset events (bManualReset TRUE), which stay signalled
// until reset; an auto-reset event goes back to non-signalled by itself after it releases one
// waiter.
BOOL WINAPI ResetEvent(HANDLE hEvent);

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
// Only the thread that owns the mutex may release it, once for each wait that acquired it.
BOOL WINAPI ReleaseMutex(HANDLE hMutex);

// ---- Waits -----------------------------------------------------------------

#define INFINITE 0xFFFFFFFF
// WaitForMultipleObjects takes at most MAXIMUM_WAIT_OBJECTS handles. It returns WAIT_OBJECT_0 + i
// for the signalled handle at index i, or WAIT_ABANDONED_0 + i when that mutex's owner ended
// without releasing it. With handle 3 signalled the result is 3; with an abandoned mutex at index
// 3 it is 0x83.
#define MAXIMUM_WAIT_OBJECTS 64
#define STATUS_WAIT_0 ((DWORD)0x00000000L)
#define STATUS_ABANDONED_WAIT_0 ((DWORD)0x00000080L)
#define STATUS_TIMEOUT ((DWORD)0x00000102L)
#define WAIT_OBJECT_0 ((STATUS_WAIT_0) + 0)
#define WAIT_ABANDONED ((STATUS_ABANDONED_WAIT_0) + 0)
#define WAIT_ABANDONED_0 ((STATUS_ABANDONED_WAIT_0) + 0)
// WAIT_TIMEOUT (258) equals STATUS_TIMEOUT (0x102), so the two can be compared against the same
// wait result.
#define WAIT_TIMEOUT 258L
// On WAIT_FAILED, GetLastError holds the reason for the failure.
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);

// ---- Time and arithmetic ----------------------------------------------------

// Milliseconds since the system started; GetTickCount wraps around after
// about 49.7 days.
DWORD WINAPI GetTickCount(void);
// GetTickCount64 does not wrap around. When using GetTickCount, take differences in DWORD
// arithmetic so that a wrap between two readings still gives the right span: with then =
// 0xFFFFFFFB and now = 5, now - then is 10.
ULONGLONG WINAPI GetTickCount64(void);
// nNumber * nNumerator / nDenominator with a 64-bit intermediate, rounded to
// the nearest integer (halves away from zero); -1 on a zero denominator or a
// result out of range.
int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator);

// ---- Global and local memory blocks ----------------------------------------

#define GMEM_FIXED 0x0000
// With GMEM_FIXED the returned handle is the block's address. A GMEM_MOVEABLE block has to be
// reached through GlobalLock and released with GlobalUnlock, and GlobalFlags reports its lock
// count in the GMEM_LOCKCOUNT bits.
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GMEM_DISCARDED 0x4000
#define GMEM_INVALID_HANDLE 0x8000
#define GMEM_LOCKCOUNT 0x00FF
// GHND works out to 0x0042 and GPTR to 0x0040; both ask for zero-filled memory.
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// GlobalReAlloc takes the size before the flags, unlike GlobalAlloc, which takes the flags first.
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
LPVOID WINAPI GlobalLock(HGLOBAL hMem);
BOOL WINAPI GlobalUnlock(HGLOBAL hMem);
SIZE_T WINAPI GlobalSize(HGLOBAL hMem);
UINT WINAPI GlobalFlags(HGLOBAL hMem);
HGLOBAL WINAPI GlobalHandle(LPCVOID pMem);
HGLOBAL WINAPI GlobalFree(HGLOBAL hMem);

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_NOCOMPACT 0x0010
#define LMEM_NODISCARD 0x0020
#define LMEM_ZEROINIT 0x0040
#define LMEM_MODIFY 0x0080
// LMEM_DISCARDABLE is 0x0F00, not the 0x0100 of GMEM_DISCARDABLE, so the GMEM and LMEM flag sets
// are not interchangeable for that bit.
#define LMEM_DISCARDABLE 0x0F00
#define LMEM_DISCARDED 0x4000
#define LMEM_INVALID_HANDLE 0x8000
#define LMEM_LOCKCOUNT 0x00FF
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes);
LPVOID WINAPI LocalLock(HLOCAL hMem);
BOOL WINAPI LocalUnlock(HLOCAL hMem);
SIZE_T WINAPI LocalSize(HLOCAL hMem);
HLOCAL WINAPI LocalFree(HLOCAL hMem);

// ---- Files -----------------------------------------------------------------

#define GENERIC_READ 0x80000000L
// The GENERIC_* rights are separate high bits of dwDesiredAccess; combine them with |, as in
// GENERIC_READ | GENERIC_WRITE.
#define GENERIC_WRITE 0x40000000L
#define GENERIC_EXECUTE 0x20000000L
#define GENERIC_ALL 0x10000000L

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

// The creation dispositions are the numbers 1 to 5, not bits, so CreateFileA takes exactly one of
// them and they cannot be ORed together.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
// FILE_FLAG_* values share dwFlagsAndAttributes with the FILE_ATTRIBUTE_* bits and occupy its high
// bits, so the two kinds can be ORed together.
#define FILE_FLAG_WRITE_THROUGH 0x80000000
#define FILE_FLAG_RANDOM_ACCESS 0x10000000
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000

// These values select what lDistanceToMove in SetFilePointer is measured from.
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
// Both error values are all ones, which is also a legal low DWORD of a size or position of 4 GiB
// or more. When the high part is requested, a result equal to them is a failure only if
// GetLastError returns something other than NO_ERROR.
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)

// OVERLAPPED is only declared here, so callers can pass NULL or a pointer they got elsewhere, but
// they cannot build one from this header.
typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped);
BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped);
DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LPLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);

#ifdef __cplusplus
}
#endif
