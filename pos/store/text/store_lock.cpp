// The store lock of the text backend: an advisory lock on the folder's lock
// file "pos.lock" (flock; LockFileEx on Windows).
#include "store/store.h"

#include "store/text/store_files.h"
#include "store/text/text_store.h"

#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

// Opened relative to the working directory, which is the store folder.
const char* const LOCK_FILE = "pos.lock";
// Nested lockStore calls only count; the outermost takes the lock and its matching unlock releases
// it. Lock, lock, unlock, unlock: acquire at 0→1, release at 1→0.
int depth = 0;
// Kept until the outermost unlock, so nested callers see the same answer from lockTaken.
bool refused = false; // the outer lock could not be taken

// FolderReadOnly is not Refused: lockStore counts it as taken though no descriptor is held, and
// release then has nothing to close.
enum class Acquired { Locked, FolderReadOnly, Refused };

#ifdef _WIN32
HANDLE lockHandle = INVALID_HANDLE_VALUE;

std::string systemError(DWORD code)
{
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                   nullptr);
    std::string out = text;
    // Strips the trailing line end, blanks and period of the system text so it fits before ".
    // Nothing was changed.".
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out.empty() ? "error " + std::to_string(code) : out;
}

Acquired acquire(std::string& why)
{
    DWORD attributes = GetFileAttributesA(LOCK_FILE);
    // A reparse point is refused before CreateFileA could open whatever it points to.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        why = "it is a symbolic link";
        return Acquired::Refused;
    }
    // OPEN_ALWAYS creates the file when absent; the share flags let other programs open it and
    // then wait on the range lock.
    lockHandle = CreateFileA(LOCK_FILE, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (lockHandle == INVALID_HANDLE_VALUE) {
        why = systemError(GetLastError());
        return Acquired::Refused;
    }
    OVERLAPPED whole{};
    // From offset 0 (whole is zeroed) over the largest range; without LOCKFILE_FAIL_IMMEDIATELY
    // this waits for the lock.
    if (!LockFileEx(lockHandle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        why = systemError(GetLastError());
        CloseHandle(lockHandle);
        lockHandle = INVALID_HANDLE_VALUE;
        return Acquired::Refused;
    }
    return Acquired::Locked;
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

Acquired acquire(std::string& why)
{
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, reported below; O_CLOEXEC keeps the
    // descriptor out of child processes.
    lockFd = open(LOCK_FILE, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (lockFd < 0 && (errno == EACCES || errno == EROFS)) {
        // A folder we may not write to: a lock file already there still locks.
        const int createErrno = errno;
        lockFd = open(LOCK_FILE, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (lockFd < 0 && errno == ENOENT && access(".", W_OK) != 0)
            return Acquired::FolderReadOnly; // and with none, nothing can be changed there at all
        if (lockFd < 0 && errno == ENOENT)
            errno = createErrno;
    }
    if (lockFd < 0) {
        why = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
        return Acquired::Refused;
    }
    int result;
    // flock waits for the exclusive lock and is retried when a signal interrupts it.
    while ((result = flock(lockFd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        why = std::strerror(errno);
        close(lockFd);
        lockFd = -1;
        return Acquired::Refused;
    }
    return Acquired::Locked;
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

void text_store::lockStore()
{
    if (depth++ != 0)
        return;
    std::string why;
    refused = acquire(why) == Acquired::Refused;
    if (refused)
        std::printf("\xE2\x9D\x8C Cannot lock the store folder: %s: %s. Nothing was changed.\n", LOCK_FILE,
                    why.c_str());
}

void text_store::unlockStore()
{
    // refused is cleared so the next outermost lock starts fresh.
    if (--depth == 0) {
        release();
        refused = false;
    }
}

bool text_store::lockTaken() { return !refused; }

// Both are false while no lock is open; a FolderReadOnly lock counts as held.
bool storeLockRefused() { return depth > 0 && refused; }
bool storeLockHeld() { return depth > 0 && !refused; }
