// Global and local memory blocks (the two families share one store, as they
// do on Windows).
//
// A fixed block's handle is the address of its bytes. A moveable block's
// handle is the address of its bookkeeping record, distinct from any data
// address; GlobalLock turns it into the bytes' address and counts locks.
// Bytes come from malloc, so realloc can move an unlocked moveable block.
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <windows.h>

namespace {

struct Block {
  void* data = nullptr;  // null: a moveable block of size 0 (discarded)
  size_t size = 0;
  bool moveable = false;
  unsigned locks = 0;
};

struct MemoryStore {
  std::mutex lock;
  std::unordered_map<HGLOBAL, std::unique_ptr<Block>> by_handle;
  std::unordered_map<const void*, HGLOBAL> by_data;
};

MemoryStore& store() {
  static MemoryStore* instance = new MemoryStore;  // outlives every thread
  return *instance;
}

constexpr UINT kLockCountLimit = GMEM_LOCKCOUNT;

// malloc(0) may give null; a fixed block of size 0 still needs an address.
void* allocate(size_t bytes, bool zero) {
  const size_t real = bytes == 0 ? 1 : bytes;
  return zero ? std::calloc(1, real) : std::malloc(real);
}

Block* find(MemoryStore& s, HGLOBAL handle) {
  auto it = s.by_handle.find(handle);
  return it == s.by_handle.end() ? nullptr : it->second.get();
}

HGLOBAL handle_of(Block* block) { return block->moveable ? static_cast<HGLOBAL>(block) : block->data; }

HGLOBAL alloc_block(UINT flags, SIZE_T bytes) {
  auto block = std::make_unique<Block>();
  block->moveable = (flags & GMEM_MOVEABLE) != 0;
  block->size = bytes;
  if (!block->moveable || bytes != 0) {
    block->data = allocate(bytes, (flags & GMEM_ZEROINIT) != 0);
    if (!block->data) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  MemoryStore& s = store();
  std::lock_guard guard(s.lock);
  const HGLOBAL handle = handle_of(block.get());
  if (block->data) s.by_data[block->data] = handle;
  s.by_handle[handle] = std::move(block);
  return handle;
}

// Lock held. Resizes the bytes of `block`, in place unless `may_move`.
bool resize(MemoryStore& s, Block& block, size_t bytes, bool may_move, bool zero) {
  if (block.moveable && bytes == 0 && may_move) {
    // Resizing a moveable block to nothing discards its bytes.
    if (block.data) s.by_data.erase(block.data);
    std::free(block.data);
    block.data = nullptr;
    block.size = 0;
    return true;
  }
  if (!block.data) {
    if (bytes == 0) return true;
    block.data = allocate(bytes, zero);
    if (!block.data) return false;
    block.size = bytes;
    return true;
  }
  if (bytes <= block.size || bytes <= malloc_usable_size(block.data)) {
    // In place: the allocation already has room.
    if (zero && bytes > block.size) std::memset(static_cast<char*>(block.data) + block.size, 0, bytes - block.size);
    block.size = bytes;
    return true;
  }
  if (!may_move) return false;
  void* moved = std::realloc(block.data, bytes);
  if (!moved) return false;
  if (zero) std::memset(static_cast<char*>(moved) + block.size, 0, bytes - block.size);
  s.by_data.erase(block.data);
  block.data = moved;
  block.size = bytes;
  return true;
}

}  // namespace

extern "C" HGLOBAL WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) { return alloc_block(uFlags, dwBytes); }

extern "C" HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
  MemoryStore& s = store();
  std::lock_guard guard(s.lock);
  Block* block = find(s, hMem);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (uFlags & GMEM_MODIFY) {
    // Only fixed-to-moveable is a change of attributes we keep.
    if ((uFlags & GMEM_MOVEABLE) && !block->moveable) {
      auto owned = std::move(s.by_handle[hMem]);
      s.by_handle.erase(hMem);
      owned->moveable = true;
      const HGLOBAL handle = handle_of(owned.get());
      s.by_data[owned->data] = handle;
      s.by_handle[handle] = std::move(owned);
      return handle;
    }
    return hMem;
  }
  // A fixed block or a locked moveable block keeps its address unless the
  // caller allows a move with GMEM_MOVEABLE.
  const bool may_move = (block->moveable && block->locks == 0) || (uFlags & GMEM_MOVEABLE);
  const void* old_data = block->data;
  if (!resize(s, *block, dwBytes, may_move, (uFlags & GMEM_ZEROINIT) != 0)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (block->moveable) {
    if (block->data) s.by_data[block->data] = hMem;
    return hMem;
  }
  if (block->data == old_data) return hMem;
  // A fixed block that moved has a new handle: its new address.
  auto owned = std::move(s.by_handle[hMem]);
  s.by_handle.erase(hMem);
  const HGLOBAL handle = owned->data;
  s.by_data[owned->data] = handle;
  s.by_handle[handle] = std::move(owned);
  return handle;
}

extern "C" LPVOID WINAPI GlobalLock(HGLOBAL hMem) {
  MemoryStore& s = store();
  std::lock_guard guard(s.lock);
  Block* block = find(s, hMem);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A moveable block of no bytes is discarded: nothing to point at.
  if (!block->data || (block->moveable && block->size == 0)) {
    SetLastError(ERROR_DISCARDED);
    return nullptr;
  }
  // Fixed blocks always have a lock count of 0; a moveable block's count
  // stops at its limit.
  if (block->moveable && block->locks < kLockCountLimit) ++block->locks;
  return block->data;
}

extern "C" BOOL WINAPI GlobalUnlock(HGLOBAL hMem) {
  MemoryStore& s = store();
  std::lock_guard guard(s.lock);
  Block* block = find(s, hMem);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Fixed memory has no lock count to lower; the reference answers TRUE.
  if (!block->moveable) return TRUE;
  if (block->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--block->locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

extern "C" SIZE_T WINAPI GlobalSize(HGLOBAL hMem) {
  MemoryStore& s = store();
  std::lock_guard guard(s.lock);
  Block* block = find(s, hMem);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return block->size;
}

extern "C" UINT WINAPI GlobalFlags(HGLOBAL hMem) {
  MemoryStore& s = store();
  std::lock_guard guard(s.lock);
  Block* block = find(s, hMem);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GMEM_INVALID_HANDLE;
  }
  return block->locks | (block->moveable && block->size == 0 ? GMEM_DISCARDED : 0);
}

extern "C" HGLOBAL WINAPI GlobalHandle(LPCVOID pMem) {
  MemoryStore& s = store();
  std::lock_guard guard(s.lock);
  auto it = s.by_data.find(pMem);
  if (it == s.by_data.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

// A locked block is freed all the same, as the reference says.
extern "C" HGLOBAL WINAPI GlobalFree(HGLOBAL hMem) {
  if (!hMem) return nullptr;
  std::unique_ptr<Block> owned;
  {
    MemoryStore& s = store();
    std::lock_guard guard(s.lock);
    auto it = s.by_handle.find(hMem);
    if (it == s.by_handle.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return hMem;
    }
    owned = std::move(it->second);
    s.by_handle.erase(it);
    if (owned->data) s.by_data.erase(owned->data);
  }
  std::free(owned->data);
  return nullptr;
}

extern "C" HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) {
  return alloc_block(uFlags & (LMEM_MOVEABLE | LMEM_ZEROINIT), uBytes);
}
extern "C" LPVOID WINAPI LocalLock(HLOCAL hMem) { return GlobalLock(hMem); }
extern "C" BOOL WINAPI LocalUnlock(HLOCAL hMem) { return GlobalUnlock(hMem); }
extern "C" SIZE_T WINAPI LocalSize(HLOCAL hMem) { return GlobalSize(hMem); }
extern "C" HLOCAL WINAPI LocalFree(HLOCAL hMem) { return GlobalFree(hMem); }
