#include "gdi/zero_rows.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace gdi {
namespace {

// Kept open for the process's life: opened once, read with pread from any
// thread. -1 when /proc is not there or refuses.
int pagemap_fd() {
  static const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  return fd;
}

// A page table entry's flags (linux/Documentation/admin-guide/mm/pagemap):
// in memory, swapped out, or a file or shared page. A page with none of them
// was never touched, or was given back and reads as zeros again.
constexpr uint64_t kPresent = 1ull << 63;
constexpr uint64_t kSwapped = 1ull << 62;
constexpr uint64_t kFileOrShared = 1ull << 61;

}  // namespace

UntouchedRows::UntouchedRows(const void* first, size_t stride, size_t row_bytes, int count) {
  const int fd = pagemap_fd();
  if (fd < 0 || count <= 0 || row_bytes == 0) return;
  static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t begin = reinterpret_cast<uintptr_t>(first);
  const uintptr_t end = begin + stride * static_cast<size_t>(count - 1) + row_bytes;
  const uintptr_t first_page = begin / page;
  const size_t pages = (end - 1) / page - first_page + 1;
  std::vector<uint64_t> entries(pages);
  const size_t want = pages * sizeof(uint64_t);
  if (::pread(fd, entries.data(), want, static_cast<off_t>(first_page * sizeof(uint64_t))) !=
      static_cast<ssize_t>(want))
    return;
  rows_.assign(static_cast<size_t>(count), 0);
  for (int i = 0; i < count; ++i) {
    const uintptr_t row = begin + stride * static_cast<size_t>(i);
    const size_t from = row / page - first_page, to = (row + row_bytes - 1) / page - first_page;
    rows_[static_cast<size_t>(i)] = std::all_of(entries.begin() + static_cast<ptrdiff_t>(from),
                                                entries.begin() + static_cast<ptrdiff_t>(to) + 1,
                                                [](uint64_t e) { return (e & (kPresent | kSwapped | kFileOrShared)) == 0; });
  }
}

}  // namespace gdi
