// Global and local memory blocks: fixed and moveable handles, lock counts,
// resizing, zero-filling, freeing.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// Returns true for a size of 0, since there is no byte to differ.
bool all_bytes_are(const void* data, size_t size, unsigned char value) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != value) return false;
  }
  return true;
}

// GPTR is a fixed block that is also zero-filled. For either kind the handle is the address
// itself, and two locks still leave the lock count at 0.
TEST(KernelMemory, FixedBlockHandleIsItsAddressAndNeverCountsLocks) {
  for (UINT flags : {static_cast<UINT>(GMEM_FIXED), static_cast<UINT>(GPTR)}) {
    HGLOBAL block = GlobalAlloc(flags, 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalLock(block), block);
    EXPECT_EQ(GlobalLock(block), block);
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);
    EXPECT_EQ(GlobalSize(block), 100u);
    EXPECT_EQ(GlobalHandle(block), block);
    EXPECT_TRUE(GlobalUnlock(block));
    EXPECT_EQ(GlobalFree(block), nullptr);
  }
}

// A moveable block's handle differs from its address. GlobalHandle maps the address back to the
// handle, and each lock adds one to the count.
TEST(KernelMemory, MoveableBlockCountsLocksAndUnlocks) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 64);
  ASSERT_NE(block, nullptr);
  void* data = GlobalLock(block);
  ASSERT_NE(data, nullptr);
  EXPECT_NE(data, block);
  EXPECT_EQ(GlobalLock(block), data);
  EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 2u);
  EXPECT_EQ(GlobalHandle(data), block);

  EXPECT_TRUE(GlobalUnlock(block));  // still locked once
  SetLastError(ERROR_INVALID_DATA);
  // Taking the count from 1 to 0 returns FALSE but sets NO_ERROR, overwriting the
  // ERROR_INVALID_DATA placed there before.
  EXPECT_FALSE(GlobalUnlock(block));  // now unlocked: FALSE, but no error
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  SetLastError(0);
  // Unlocking a block that is already unlocked also returns FALSE, but this time with
  // ERROR_NOT_LOCKED.
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(KernelMemory, ZeroInitFillsWithZerosEvenReusedMemory) {
  for (UINT flags : {static_cast<UINT>(GHND), static_cast<UINT>(GPTR)}) {
    // Removing GMEM_ZEROINIT turns GHND into GMEM_MOVEABLE and GPTR into GMEM_FIXED. A same-sized
    // block filled with 0xAB and then freed gives the allocator dirty memory it could hand back.
    HGLOBAL dirty = GlobalAlloc(flags & ~GMEM_ZEROINIT, 4096);
    std::memset(GlobalLock(dirty), 0xAB, 4096);
    GlobalUnlock(dirty);
    GlobalFree(dirty);
    HGLOBAL block = GlobalAlloc(flags, 4096);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(all_bytes_are(GlobalLock(block), 4096, 0)) << flags;
    GlobalUnlock(block);
    GlobalFree(block);
  }
}

// An unlocked moveable block may move behind its handle, so growing it to 1 MiB keeps the handle.
// The first 16 bytes stay 0x5A and GMEM_ZEROINIT zeroes the rest.
TEST(KernelMemory, ReAllocOfUnlockedMoveableBlockKeepsHandleAndContents) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
  std::memset(GlobalLock(block), 0x5A, 16);
  GlobalUnlock(block);
  // Grow far past what the allocation could hold in place, zero-filling the rest.
  EXPECT_EQ(GlobalReAlloc(block, 1 << 20, GMEM_ZEROINIT), block);
  EXPECT_EQ(GlobalSize(block), size_t{1} << 20);
  auto* data = static_cast<unsigned char*>(GlobalLock(block));
  EXPECT_TRUE(all_bytes_are(data, 16, 0x5A));
  EXPECT_TRUE(all_bytes_are(data + 16, (1 << 20) - 16, 0));
  EXPECT_EQ(GlobalHandle(data), block);
  GlobalUnlock(block);
  // Shrink.
  EXPECT_EQ(GlobalReAlloc(block, 8, 0), block);
  EXPECT_EQ(GlobalSize(block), 8u);
  EXPECT_TRUE(all_bytes_are(GlobalLock(block), 8, 0x5A));
  GlobalUnlock(block);
  GlobalFree(block);
}

// The moveable block ends up locked twice, once before the loop and once inside it, and the fixed
// block cannot move at all. Growing either to 1 MiB would need a move, so it fails with
// ERROR_NOT_ENOUGH_MEMORY.
TEST(KernelMemory, LockedOrFixedBlockIsOnlyResizedInPlace) {
  HGLOBAL moveable = GlobalAlloc(GMEM_MOVEABLE, 32);
  void* locked = GlobalLock(moveable);
  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 32);
  for (HGLOBAL block : {moveable, fixed}) {
    void* data = GlobalLock(block);
    std::memset(data, 0x11, 32);
    SetLastError(0);
    EXPECT_EQ(GlobalReAlloc(block, 1 << 20, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    // The failed call left the block as it was.
    EXPECT_EQ(GlobalSize(block), 32u);
    EXPECT_EQ(GlobalLock(block), data);
    EXPECT_TRUE(all_bytes_are(data, 32, 0x11));
    // Shrinking fits in place.
    EXPECT_EQ(GlobalReAlloc(block, 16, 0), block);
    EXPECT_EQ(GlobalLock(block), data);
    EXPECT_EQ(GlobalSize(block), 16u);
  }
  // The moveable block never moved, so locking it again still returns the address from the start
  // of the test.
  EXPECT_EQ(GlobalLock(moveable), locked);
  GlobalFree(moveable);
  GlobalFree(fixed);
}

// Passing GMEM_MOVEABLE to GlobalReAlloc lets a fixed block move, but the result is still fixed,
// so its handle is its address. If it did move, the old handle is invalid afterwards.
TEST(KernelMemory, FixedBlockMayMoveWhenAllowedAndThenHasANewHandle) {
  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 32);
  std::memset(fixed, 0x22, 32);
  HGLOBAL moved = GlobalReAlloc(fixed, 1 << 20, GMEM_MOVEABLE);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(GlobalLock(moved), moved);
  EXPECT_EQ(GlobalSize(moved), size_t{1} << 20);
  EXPECT_TRUE(all_bytes_are(moved, 32, 0x22));
  if (moved != fixed) {
    SetLastError(0);
    EXPECT_EQ(GlobalSize(fixed), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  GlobalFree(moved);
}

TEST(KernelMemory, ModifyTurnsFixedBlockIntoMoveable) {
  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 8);
  std::memset(fixed, 0x33, 8);
  // With GMEM_MODIFY the size of 0 is ignored and only the kind changes. The block becomes
  // moveable under a new handle, while its data stays at the old fixed address.
  HGLOBAL moveable = GlobalReAlloc(fixed, 0, GMEM_MODIFY | GMEM_MOVEABLE);
  ASSERT_NE(moveable, nullptr);
  EXPECT_NE(moveable, fixed);
  EXPECT_EQ(GlobalLock(moveable), fixed);
  EXPECT_EQ(GlobalFlags(moveable) & GMEM_LOCKCOUNT, 1u);
  EXPECT_EQ(GlobalSize(moveable), 8u);
  GlobalUnlock(moveable);
  GlobalFree(moveable);
}

// A moveable block of size 0 counts as discarded: it cannot be locked until it is grown.
TEST(KernelMemory, EmptyMoveableBlockCannotBeLockedUntilGrown) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 0u);
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_NE(GlobalFlags(block) & GMEM_DISCARDED, 0u);
  EXPECT_EQ(GlobalReAlloc(block, 4, GMEM_ZEROINIT), block);
  void* data = GlobalLock(block);
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(all_bytes_are(data, 4, 0));
  GlobalUnlock(block);
  // Shrinking to nothing discards it again; the handle stays valid.
  EXPECT_EQ(GlobalReAlloc(block, 0, GMEM_MOVEABLE), block);
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_NE(GlobalFlags(block) & GMEM_DISCARDED, 0u);
  EXPECT_EQ(GlobalFree(block), nullptr);
}

// The three bad handles are a freed block, the address of a stack variable, and an event. On such
// a handle, GlobalFree returns the handle itself instead of null.
TEST(KernelMemory, FreedAndForeignHandlesAreRefused) {
  HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 8);
  EXPECT_EQ(GlobalFree(freed), nullptr);
  int not_a_block = 0;
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  for (HGLOBAL bad : {freed, static_cast<HGLOBAL>(&not_a_block), static_cast<HGLOBAL>(event)}) {
    SCOPED_TRACE(bad);
    SetLastError(0);
    EXPECT_EQ(GlobalLock(bad), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalSize(bad), 0u);
    EXPECT_EQ(GlobalFlags(bad), static_cast<UINT>(GMEM_INVALID_HANDLE));
    EXPECT_EQ(GlobalReAlloc(bad, 16, 0), nullptr);
    EXPECT_FALSE(GlobalUnlock(bad));
    SetLastError(0);
    EXPECT_EQ(GlobalFree(bad), bad);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  CloseHandle(event);
  // Freeing null is accepted and returns null.
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

// A lock does not stop GlobalFree; afterwards the handle reports a size of 0.
TEST(KernelMemory, LockedBlockIsFreedAllTheSame) {
  HGLOBAL block = GlobalAlloc(GHND, 8);
  ASSERT_NE(GlobalLock(block), nullptr);
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(GlobalSize(block), 0u);
}

// Local blocks come from the same store as global ones, so GlobalSize reads a LocalAlloc handle.
// LPTR is fixed and zero-filled.
TEST(KernelMemory, LocalBlocksShareTheStore) {
  HLOCAL local = LocalAlloc(LPTR, 10);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(LocalLock(local), local);
  EXPECT_TRUE(all_bytes_are(local, 10, 0));
  EXPECT_EQ(LocalSize(local), 10u);
  EXPECT_EQ(GlobalSize(local), 10u);
  EXPECT_EQ(LocalFree(local), nullptr);
  HLOCAL moveable = LocalAlloc(LHND, 4);
  EXPECT_NE(LocalLock(moveable), moveable);
  // After a single lock, the first unlock takes the count to 0 and returns FALSE. The second
  // unlock fails with ERROR_NOT_LOCKED.
  EXPECT_FALSE(LocalUnlock(moveable));
  EXPECT_FALSE(LocalUnlock(moveable));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  EXPECT_EQ(LocalFree(moveable), nullptr);
}

// Four threads each run 200 rounds. In each round a thread writes its index into the first byte,
// grows the block past 1000 bytes, and checks that the byte survived the resize.
TEST(KernelMemory, BlocksAreSafeToUseFromManyThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) {
        HGLOBAL block = GlobalAlloc(GHND, 16 + i);
        auto* data = static_cast<unsigned char*>(GlobalLock(block));
        data[0] = static_cast<unsigned char>(t);
        GlobalUnlock(block);
        block = GlobalReAlloc(block, 1000 + i, 0);
        EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(block))[0], t);
        GlobalUnlock(block);
        GlobalFree(block);
      }
    });
  }
  for (auto& thread : threads) thread.join();
}

}  // namespace
