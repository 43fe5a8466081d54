// File handles over POSIX file descriptors.
//
// Share modes are not enforced (Linux has no mandatory sharing locks);
// overlapped I/O is not offered.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "kernel/kernel_objects.h"

namespace {

// Owns one POSIX descriptor and closes it in its destructor, so the descriptor stays open until
// the last shared pointer to the File is gone, including any copy that find_file handed to a read
// or write still running.
struct File final : kernel::Object {
  explicit File(int descriptor) : Object(kernel::ObjectKind::file), fd(descriptor) {}
  ~File() override { ::close(fd); }
  const int fd;
};

// Turns an errno value into the nearest Windows error code. Several values share one code (EACCES,
// EPERM and EISDIR all give ERROR_ACCESS_DENIED), and any value not listed gives
// ERROR_GEN_FAILURE.
DWORD error_from_errno(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EPIPE:
      return ERROR_BROKEN_PIPE;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// A missing file is told apart from a missing folder on its path.
bool parent_folder_exists(const char* name) {
  // Cuts the name at its last slash: "/tmp/a/b.txt" checks "/tmp/a", and "/b.txt" (slash at 0)
  // checks "/". A bare "b.txt" has no folder part and counts as existing.
  std::string folder(name);
  const size_t slash = folder.find_last_of('/');
  if (slash == std::string::npos) return true;
  folder.resize(slash == 0 ? 1 : slash);
  struct stat info;
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Holds the kernel lock only for the lookup. The shared pointer it returns keeps the File alive
// after the lock is released, so I/O runs unlocked. A handle of another kind gives null, which
// callers report as ERROR_INVALID_HANDLE.
std::shared_ptr<File> find_file(HANDLE handle) {
  kernel::KernelState& state = kernel::kernel_state();
  std::lock_guard guard(state.lock);
  auto object = kernel::find_object(state, handle);
  if (!object || object->kind != kernel::ObjectKind::file) return nullptr;
  return std::static_pointer_cast<File>(object);
}

}  // namespace

extern "C" HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                                     DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  // GENERIC_ALL counts as both read and write. With neither bit set, the file opens read-only
  // (O_RDONLY below).
  const bool read = (dwDesiredAccess & (GENERIC_READ | GENERIC_ALL)) != 0;
  const bool write = (dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL)) != 0;
  // Deleting on close is not offered; refusing beats leaving the file behind.
  if (!lpFileName || hTemplateFile || (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (*lpFileName == '\0') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Read and write give O_RDWR, write alone gives O_WRONLY, and anything else gives O_RDONLY.
  int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
  switch (dwCreationDisposition) {
    case CREATE_NEW:
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      flags |= O_CREAT | O_TRUNC;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      flags |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      // O_TRUNC needs write access, so truncating without asking for write is refused before open.
      if (!write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      flags |= O_TRUNC;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  // Checked before open, because after an O_CREAT open the file exists whether or not it did
  // before. Only the two dispositions that may create a file ever report ERROR_ALREADY_EXISTS.
  const bool existed = (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS) &&
                       ::access(lpFileName, F_OK) == 0;
  // Used only when open creates the file, and still narrowed by the process umask.
  const mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  int fd;
  do {
    // Retried while a signal interrupts the call, so EINTR never reaches the caller.
    fd = ::open(lpFileName, flags, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    // ENOENT alone cannot tell a missing file from a missing folder: "/no/such/dir/f" gives
    // ERROR_PATH_NOT_FOUND, while "/tmp/nofile" gives ERROR_FILE_NOT_FOUND.
    SetLastError(error == ENOENT && !parent_folder_exists(lpFileName) ? ERROR_PATH_NOT_FOUND
                                                                       : error_from_errno(error));
    return INVALID_HANDLE_VALUE;
  }
  struct stat info;
  // Linux lets a folder be opened read-only, so it is caught after the open and refused with
  // ERROR_ACCESS_DENIED. If fstat fails, the handle is made anyway.
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // From here the File object, not this function, closes the descriptor.
  auto file = std::make_shared<File>(fd);
  kernel::KernelState& state = kernel::kernel_state();
  HANDLE handle;
  {
    std::lock_guard guard(state.lock);
    handle = kernel::insert_handle(state, std::move(file));
  }
  if (!handle) return INVALID_HANDLE_VALUE;
  // Creating over an existing file succeeds and says so.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

extern "C" BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                                LPOVERLAPPED lpOverlapped) {
  // Zeroed first so every failure path reports a count, even when no byte moved.
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  auto file = find_file(hFile);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (lpOverlapped || (!lpBuffer && nNumberOfBytesToRead != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A disk file gives everything asked for up to its end.
  DWORD done = 0;
  // Loops over short reads until the count is met. A zero return means end of file: the call still
  // succeeds with fewer bytes, or with 0 at the end.
  while (done < nNumberOfBytesToRead) {
    const ssize_t got = ::read(file->fd, static_cast<char*>(lpBuffer) + done, nNumberOfBytesToRead - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // A partial count is still written out on failure, so the caller learns how many bytes
      // arrived before the error.
      SetLastError(errno == EISDIR ? ERROR_INVALID_FUNCTION : error_from_errno(errno));
      if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
      return FALSE;
    }
    if (got == 0) break;
    done += static_cast<DWORD>(got);
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
  return TRUE;
}

extern "C" BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                 LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  auto file = find_file(hFile);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (lpOverlapped || (!lpBuffer && nNumberOfBytesToWrite != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD done = 0;
  // Repeats until every byte is written, because write may accept only part of the buffer.
  while (done < nNumberOfBytesToWrite) {
    const ssize_t put = ::write(file->fd, static_cast<const char*>(lpBuffer) + done, nNumberOfBytesToWrite - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      // EBADF here means the descriptor was opened without write access, reported as
      // ERROR_ACCESS_DENIED.
      SetLastError(errno == EBADF ? ERROR_ACCESS_DENIED : error_from_errno(errno));
      if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
      return FALSE;
    }
    done += static_cast<DWORD>(put);
  }
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
  return TRUE;
}

extern "C" DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  auto file = find_file(hFile);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  struct stat info;
  if (::fstat(file->fd, &info) != 0) {
    SetLastError(error_from_errno(errno));
    return INVALID_FILE_SIZE;
  }
  // A 5 GiB file (0x140000000) gives a high part of 1 and returns 0x40000000. With no high
  // pointer, the upper bits are dropped.
  const auto size = static_cast<uint64_t>(info.st_size);
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  // A low part that equals INVALID_FILE_SIZE is told apart by the error code.
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(size);
}

extern "C" DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LPLONG lpDistanceToMoveHigh,
                                       DWORD dwMoveMethod) {
  auto file = find_file(hFile);
  if (!file) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // Without a high part the distance is a signed 32-bit value.
  int64_t distance = lDistanceToMove;
  if (lpDistanceToMoveHigh) {
    // With a high part, the low part counts as unsigned: high 1 and low -1 (0xFFFFFFFF) give
    // 0x1FFFFFFFF. Without one, -1 moves back one byte.
    distance = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                                    static_cast<uint32_t>(lDistanceToMove));
  }
  int whence;
  switch (dwMoveMethod) {
    case FILE_BEGIN:
      whence = SEEK_SET;
      break;
    case FILE_CURRENT:
      whence = SEEK_CUR;
      break;
    case FILE_END:
      whence = SEEK_END;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
  }
  const off_t position = ::lseek(file->fd, static_cast<off_t>(distance), whence);
  if (position < 0) {
    // lseek refuses with EINVAL when the result would fall before the start, which maps to
    // ERROR_NEGATIVE_SEEK. The position then stays where it was.
    SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : error_from_errno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  // The new position comes back split in two: the high 32 bits through the pointer and the low 32
  // bits as the return value.
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(position) >> 32);
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(position);
}
