// WaitForSingleObject and WaitForMultipleObjects over events, mutexes and
// threads, on the one condition variable of the kernel state.
#include <chrono>
#include <cstddef>
#include <new>
#include <optional>
#include <span>

#include "kernel/kernel_objects.h"
#include "kernel/pause_hooks.h"

namespace {

using kernel::KernelState;
using kernel::Object;
using kernel::ObjectKind;

// A free mutex biased to another thread loses its bias here: the wait is
// counted among its waiters, so it gets none again until the wait ends.
bool is_signalled(Object& object, DWORD me) {
  switch (object.kind) {
    case ObjectKind::event:
      return static_cast<const kernel::Event&>(object).signalled;
    case ObjectKind::mutex: {
      auto& mutex = static_cast<kernel::Mutex&>(object);
      DWORD word = mutex.owner.load();
      if ((word & kernel::kBiased) && (word & kernel::kOwnerIdMask) != me) {
        kernel::revoke_bias(mutex);
        word = mutex.owner.load();
      }
      return word == 0 || kernel::owner_of(word) == me || word == (me | kernel::kBiased);
    }
    case ObjectKind::thread:
      return static_cast<const kernel::Thread&>(object).ended;
    case ObjectKind::file:
      return false;
  }
  return false;
}

// Lock held, object signalled. Applies what a satisfied wait does to the
// object: WAIT_OBJECT_0, WAIT_ABANDONED_0 for a mutex abandoned by its last
// owner, or WAIT_TIMEOUT when a thread on the lock-free path took the mutex
// first.
DWORD take(const std::shared_ptr<Object>& object, DWORD me) {
  if (object->kind == ObjectKind::event) {
    auto& event = static_cast<kernel::Event&>(*object);
    if (!event.manual_reset) event.signalled = false;
    return WAIT_OBJECT_0;
  }
  if (object->kind == ObjectKind::mutex) {
    // Biased elsewhere since is_signalled cannot be: no bias is given while
    // this wait is counted.
    const DWORD taken = kernel::try_take_mutex(static_cast<kernel::Mutex&>(*object), me);
    return taken == kernel::kBiasedElsewhere ? WAIT_TIMEOUT : taken;
  }
  return WAIT_OBJECT_0;
}

// Lock held. The result when the wait can be satisfied now.
std::optional<DWORD> try_satisfy(std::span<const std::shared_ptr<Object>> objects,
                                 bool wait_all, DWORD me) {
  if (!wait_all) {
    for (size_t i = 0; i < objects.size(); ++i) {
      if (!is_signalled(*objects[i], me)) continue;
      const DWORD taken = take(objects[i], me);
      if (taken == WAIT_TIMEOUT) continue;
      return taken + static_cast<DWORD>(i);
    }
    return std::nullopt;
  }
  // All or nothing: nothing is taken until every object is signalled.
  for (const auto& object : objects) {
    if (!is_signalled(*object, me)) return std::nullopt;
  }
  // Mutexes first: one may still be taken on the lock-free path, and then
  // the ones already taken are given back and nothing else is touched.
  std::optional<size_t> first_abandoned;
  DWORD taken_mutexes[MAXIMUM_WAIT_OBJECTS];
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objects[i]->kind != ObjectKind::mutex) continue;
    const DWORD taken = take(objects[i], me);
    if (taken == WAIT_TIMEOUT) {
      for (size_t j = 0; j < i; ++j) {
        if (objects[j]->kind == ObjectKind::mutex)
          kernel::give_back_mutex(static_cast<kernel::Mutex&>(*objects[j]), taken_mutexes[j], true);
      }
      return std::nullopt;
    }
    taken_mutexes[i] = taken;
    if (taken == WAIT_ABANDONED_0 && !first_abandoned) first_abandoned = i;
  }
  for (const auto& object : objects) {
    if (object->kind != ObjectKind::mutex) take(object, me);
  }
  return first_abandoned ? WAIT_ABANDONED_0 + static_cast<DWORD>(*first_abandoned) : WAIT_OBJECT_0;
}

// Counts the wait among the waiters of its mutexes while it may sleep, so a
// release on the lock-free path wakes it.
class CountedAsWaiter {
 public:
  explicit CountedAsWaiter(std::span<const std::shared_ptr<Object>> objects) : objects_(objects) {
    bool any = false;
    for (const auto& object : objects_) {
      if (object->kind != ObjectKind::mutex) continue;
      static_cast<kernel::Mutex&>(*object).waiters.fetch_add(1);
      any = true;
    }
    // A release that read the count before it rose has by now made its
    // freeing of the mutex seen.
    if (any) kernel::fence_against_releases();
  }
  ~CountedAsWaiter() {
    for (const auto& object : objects_)
      if (object->kind == ObjectKind::mutex) static_cast<kernel::Mutex&>(*object).waiters.fetch_sub(1);
  }
  CountedAsWaiter(const CountedAsWaiter&) = delete;
  CountedAsWaiter& operator=(const CountedAsWaiter&) = delete;

 private:
  std::span<const std::shared_ptr<Object>> objects_;
};

// The objects of one wait, held so they outlive a close of their handles.
// Room for the most a wait takes, constructed only as far as used: waits are
// frequent and should neither allocate nor touch 64 empty pointers.
class HeldObjects {
 public:
  using Pointer = std::shared_ptr<Object>;
  HeldObjects() = default;
  HeldObjects(const HeldObjects&) = delete;
  HeldObjects& operator=(const HeldObjects&) = delete;
  ~HeldObjects() {
    for (size_t i = 0; i < count_; ++i) slot(i).~Pointer();
  }
  void push_back(std::shared_ptr<Object> object) {
    new (storage_ + count_++ * sizeof(Pointer)) Pointer(std::move(object));
  }
  bool contains(const std::shared_ptr<Object>& object) {
    for (size_t i = 0; i < count_; ++i) {
      if (slot(i) == object) return true;
    }
    return false;
  }
  std::span<const Pointer> all() { return {std::launder(reinterpret_cast<Pointer*>(storage_)), count_}; }

 private:
  Pointer& slot(size_t i) { return *std::launder(reinterpret_cast<Pointer*>(storage_ + i * sizeof(Pointer))); }
  alignas(Pointer) std::byte storage_[MAXIMUM_WAIT_OBJECTS * sizeof(Pointer)];
  size_t count_ = 0;
};

// One mutex free or already ours: taken without the kernel lock or the clock.
// The handle is looked at again after the take (sequentially consistent with
// CloseHandle clearing it): closed meanwhile, the mutex may be on its way to
// being recycled, and the take is given back. Nothing when the wait must go
// the slow way.
inline std::optional<DWORD> take_mutex_lock_free(HANDLE handle, DWORD milliseconds) {
  kernel::Mutex* mutex = kernel::find_mutex_unlocked(handle);
  if (!mutex) return std::nullopt;
  const DWORD taken = kernel::try_take_mutex(*mutex, kernel::current_thread_id());
  // Free but biased to another thread: the slow way revokes the bias.
  if (taken == kernel::kBiasedElsewhere) return std::nullopt;
  if (kernel::find_mutex_unlocked(handle) == mutex) {
    if (taken != WAIT_TIMEOUT || milliseconds == 0) return taken;
  } else if (taken != WAIT_TIMEOUT) {
    kernel::give_back_mutex(*mutex, taken);
  }
  return std::nullopt;
}

DWORD wait_for_objects(DWORD count, const HANDLE* handles, bool wait_all, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  if (count == 1) {
    if (auto taken = take_mutex_lock_free(handles[0], milliseconds)) return *taken;
  }
  const DWORD me = kernel::current_thread_id();
  // A thread that may come to own a mutex must have its end noticed.
  kernel::watch_current_thread_end();
  // The clock is read only for a wait that can time out later.
  const bool timed = milliseconds != 0 && milliseconds != INFINITE;
  const auto start = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};

  KernelState& state = kernel::kernel_state();
  std::unique_lock guard(state.lock);
  HeldObjects held;
  for (DWORD i = 0; i < count; ++i) {
    auto object = kernel::find_object(state, handles[i]);
    if (!object || object->kind == ObjectKind::file) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // Waiting for all of one object twice cannot be satisfied atomically.
    if (wait_all && held.contains(object)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
    held.push_back(std::move(object));
  }
  const auto objects = held.all();
  // Counted before the first look at the mutexes: a release after that look
  // sees the count and wakes this wait.
  CountedAsWaiter counted(objects);

  const auto deadline = start + std::chrono::milliseconds(milliseconds == INFINITE ? 0 : milliseconds);
  for (;;) {
    if (auto result = try_satisfy(objects, wait_all, me)) return *result;
    if (milliseconds == INFINITE) {
      const kernel::PauseHooks* hooks = kernel::pause_hooks();
      if (hooks && count == 1 && objects[0]->kind == ObjectKind::event) {
        guard.unlock();
        const auto outlook = hooks->before_unbounded_wait();
        guard.lock();
        if (outlook != kernel::UnboundedWait::untouched) {
          if (auto result = try_satisfy(objects, wait_all, me)) return *result;
          if (outlook == kernel::UnboundedWait::nothing_can_come) {
            guard.unlock();
            hooks->stuck();
          }
          continue;
        }
      }
      state.changed.wait(guard);
    } else {
      if (!timed || std::chrono::steady_clock::now() >= deadline) return WAIT_TIMEOUT;
      state.changed.wait_until(guard, deadline);
    }
  }
}

[[gnu::noinline]] DWORD wait_for_one(HANDLE handle, DWORD milliseconds) {
  if (auto taken = take_mutex_lock_free(handle, milliseconds)) return *taken;
  return wait_for_objects(1, &handle, false, milliseconds);
}

// As take_mutex_lock_free: a handle closed during a take gets the take back.
[[gnu::noinline]] DWORD give_back_and_wait(kernel::Mutex& mutex, HANDLE handle, DWORD milliseconds) {
  kernel::give_back_mutex(mutex, WAIT_OBJECT_0);
  return wait_for_one(handle, milliseconds);
}

}  // namespace

// A drawing call taking its page finds the mutex biased to its thread: that
// take is kept apart from the rest, a few instructions long.
extern "C" DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  if (kernel::Mutex* mutex = kernel::find_mutex_unlocked(hHandle)) {
    const DWORD me = kernel::t_current.id;
    if (me != 0 && mutex->owner.load(std::memory_order_relaxed) == (me | kernel::kBiased) &&
        kernel::take_on_bias(*mutex, me)) {
      if (kernel::find_mutex_unlocked(hHandle) == mutex) return WAIT_OBJECT_0;
      return give_back_and_wait(*mutex, hHandle, dwMilliseconds);
    }
  }
  return wait_for_one(hHandle, dwMilliseconds);
}

extern "C" DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                               DWORD dwMilliseconds) {
  return wait_for_objects(nCount, lpHandles, bWaitAll != FALSE, dwMilliseconds);
}
