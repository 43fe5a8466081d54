// The headless backend's own declarations, shared by its files.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "user/backend.h"

namespace user::headless {

// Memory the system hands out already zero (calloc: fresh pages for a window
// of any size), and elements grown into it left as they are: a new window's
// pixels are black without being written once more. Size a vector of these
// once: grown again after shrinking, it would keep the old pixels.
template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) {}
  T* allocate(size_t n) {
    if (void* p = std::calloc(n, sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, size_t) { std::free(p); }
  template <class U>
  void construct(U*) noexcept {}  // zero already
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
};
using Pixels = std::vector<uint32_t, ZeroedAllocator<uint32_t>>;

// A window in memory: the back buffer the paint DC draws into and the pixels
// a viewer would see, which frames are taken from.
struct Surface {
  Window* window = nullptr;
  int number = 0;           // order of creation in the process, from 0
  Pixels back;
  std::mutex shown_mutex;   // guards shown, shown_zero and changed
  Pixels shown;
  bool shown_zero = true;   // nothing copied into shown yet
  RECT changed{0, 0, 0, 0};  // box around what was copied into shown since the last frame
  // The last frame written (black before the first): equal to shown outside
  // `changed`. Owner thread only.
  Pixels last_frame;
  // Rows of last_frame ever written; those outside are still black (its zero
  // pages), so the encoder need not read them.
  int frame_rows_top = 0, frame_rows_bottom = 0;
  int frames_written = 0;
  std::deque<InputMessage> incoming;  // from the script, guarded by the session lock
};

// A window thread's answer to requests for frames. Shared, so a program
// thread still waiting for an answer outlives the backend that was to give it.
struct FrameRequests {
  std::mutex mutex;
  std::condition_variable answered;
  uint64_t requested = 0;  // guarded by mutex
  uint64_t served = 0;
  bool closing = false;

  uint64_t request();
  // False when the thread did not answer in time or is gone.
  bool await(uint64_t ticket);
};

class Backend : public ThreadBackend {
 public:
  Backend();
  ~Backend() override;
  bool create_window(Window& w) override;
  void destroy_window(Window& w) override;
  void show_window(Window& w, int cmd) override;
  void push_pixels(Window& w, const std::vector<RECT>& rects) override;
  void pump(ThreadQueue& q) override;
  int prepare_wait() override;
  void move_window_loop(Window&, int, int) override {}
  void minimize(Window&) override {}
  UINT popup_menu(Window&, const std::vector<MenuItem>&, int, int) override { return 0; }
  POINT client_origin(Window& w) override;
  void set_cursor(Window&, HCURSOR) override {}

  // Another thread asks for the frames of this thread's windows once the
  // thread has handled everything queued before the request.
  const std::shared_ptr<FrameRequests>& frame_requests() const { return requests_; }
  ThreadQueue* queue() const { return queue_; }

 private:
  bool work_pending();
  void take_frames();

  ThreadQueue* const queue_;  // the owner thread's; it outlives the backend
  std::shared_ptr<FrameRequests> requests_ = std::make_shared<FrameRequests>();
};

// Writes the surface's shown pixels as its next frame when they changed since
// the last one and frames are wanted; owner thread.
void write_frame_if_changed(Surface& s);

// Process-wide: the windows, the script and the hooks on pauses.
void session_add_backend(Backend* b);
void session_remove_backend(Backend* b);
int session_next_window_number();
void session_window_shown(Surface* s);
void session_window_gone(Surface* s);
// The script's messages waiting for this queue's windows move into its input.
bool session_take_incoming(ThreadQueue& q, const std::vector<Surface*>& surfaces);
bool session_has_incoming(const std::vector<Surface*>& surfaces);
// Whether the script holds this key down now.
bool session_key_held(int vk);

}  // namespace user::headless
