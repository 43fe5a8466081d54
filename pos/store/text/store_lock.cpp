#include "store/text/store_lock.h"

#include "shop/sale.h"
#include "store/text/store_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

const char* const LOCK_FILE = "pos.lock";
int depth = 0;

#ifdef _WIN32
HANDLE lockHandle = INVALID_HANDLE_VALUE;

void acquire()
{
    lockHandle = CreateFileA(LOCK_FILE, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (lockHandle == INVALID_HANDLE_VALUE)
        return;
    OVERLAPPED whole{};
    LockFileEx(lockHandle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
}

void release()
{
    if (lockHandle == INVALID_HANDLE_VALUE)
        return;
    OVERLAPPED whole{};
    UnlockFileEx(lockHandle, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(lockHandle);
    lockHandle = INVALID_HANDLE_VALUE;
}
#else
int lockFd = -1;

void acquire()
{
    lockFd = open(LOCK_FILE, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (lockFd < 0) // a folder we may not write to: nothing can be saved there either
        lockFd = open(LOCK_FILE, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (lockFd < 0)
        return;
    while (flock(lockFd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

void release()
{
    if (lockFd < 0)
        return;
    close(lockFd); // closing the last descriptor releases the lock
    lockFd = -1;
}
#endif

} // namespace

StoreLock::StoreLock()
{
    if (depth++ == 0)
        acquire();
}

StoreLock::~StoreLock()
{
    if (--depth == 0)
        release();
}

bool refreshStore()
{
    StoreLock lock;
    if (!reloadStore())
        return false;
    followProductChanges(false);
    return true;
}
