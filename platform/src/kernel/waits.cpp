// WaitForSingleObject and WaitForMultipleObjects over events, mutexes and
// threads, on the one condition variable of the kernel state.
#include <chrono>
#include <cstddef>
#include <new>
#include <optional>
#include <span>

#include "kernel/kernel_objects.h"

namespace {

using kernel::KernelState;
using kernel::Object;
using kernel::ObjectKind;

bool is_signalled(const Object& object, DWORD me) {
  switch (object.kind) {
    case ObjectKind::event:
      return static_cast<const kernel::Event&>(object).signalled;
    case ObjectKind::mutex: {
      const auto& mutex = static_cast<const kernel::Mutex&>(object);
      return mutex.owner == 0 || mutex.owner == me;
    }
    case ObjectKind::thread:
      return static_cast<const kernel::Thread&>(object).ended;
    case ObjectKind::file:
      return false;
  }
  return false;
}

// Lock held, object signalled. Applies what a satisfied wait does to the
// object; true when it was a mutex abandoned by its last owner.
bool take(const std::shared_ptr<Object>& object, DWORD me) {
  if (object->kind == ObjectKind::event) {
    auto& event = static_cast<kernel::Event&>(*object);
    if (!event.manual_reset) event.signalled = false;
    return false;
  }
  if (object->kind == ObjectKind::mutex) {
    auto& mutex = static_cast<kernel::Mutex&>(*object);
    if (mutex.recursion++ == 0) {
      mutex.owner = me;
      kernel::note_mutex_owned(std::static_pointer_cast<kernel::Mutex>(object));
    }
    const bool abandoned = mutex.abandoned;
    mutex.abandoned = false;
    return abandoned;
  }
  return false;
}

// Lock held. The result when the wait can be satisfied now.
std::optional<DWORD> try_satisfy(std::span<const std::shared_ptr<Object>> objects,
                                 bool wait_all, DWORD me) {
  if (!wait_all) {
    for (size_t i = 0; i < objects.size(); ++i) {
      if (is_signalled(*objects[i], me)) {
        const bool abandoned = take(objects[i], me);
        return (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
      }
    }
    return std::nullopt;
  }
  // All or nothing: nothing is taken until every object is signalled.
  for (const auto& object : objects) {
    if (!is_signalled(*object, me)) return std::nullopt;
  }
  std::optional<size_t> first_abandoned;
  for (size_t i = 0; i < objects.size(); ++i) {
    if (take(objects[i], me) && !first_abandoned) first_abandoned = i;
  }
  return first_abandoned ? WAIT_ABANDONED_0 + static_cast<DWORD>(*first_abandoned) : WAIT_OBJECT_0;
}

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

DWORD wait_for_objects(DWORD count, const HANDLE* handles, bool wait_all, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  const DWORD me = GetCurrentThreadId();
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

  const auto deadline = start + std::chrono::milliseconds(milliseconds == INFINITE ? 0 : milliseconds);
  for (;;) {
    if (auto result = try_satisfy(objects, wait_all, me)) return *result;
    if (milliseconds == INFINITE) {
      state.changed.wait(guard);
    } else {
      if (!timed || std::chrono::steady_clock::now() >= deadline) return WAIT_TIMEOUT;
      state.changed.wait_until(guard, deadline);
    }
  }
}

}  // namespace

extern "C" DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return wait_for_objects(1, &hHandle, false, dwMilliseconds);
}

extern "C" DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                               DWORD dwMilliseconds) {
  return wait_for_objects(nCount, lpHandles, bWaitAll != FALSE, dwMilliseconds);
}
