// Windows kept in memory: the back buffer is a plain array, "the screen" is a
// second array push_pixels copies into, and frames are taken from that.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "gdi/zero_rows.h"
#include "user/headless_backend.h"

namespace user::headless {
namespace {

Surface& surface(Window& w) { return *static_cast<Surface*>(w.native); }

void grow_box(RECT& box, const RECT& r) {
  if (box.left >= box.right) {
    box = r;
    return;
  }
  box.left = std::min(box.left, r.left);
  box.top = std::min(box.top, r.top);
  box.right = std::max(box.right, r.right);
  box.bottom = std::max(box.bottom, r.bottom);
}

}  // namespace

Backend::Backend() : queue_(current_queue_if_any()) { session_add_backend(this); }

Backend::~Backend() {
  {
    std::lock_guard<std::mutex> lock(requests_->mutex);
    requests_->closing = true;
  }
  requests_->answered.notify_all();
  session_remove_backend(this);
}

bool Backend::create_window(Window& w) {
  auto* s = new Surface;
  s->window = &w;
  s->number = session_next_window_number();
  size_t count = static_cast<size_t>(std::max(1, w.client_width)) * std::max(1, w.client_height);
  s->back.resize(count);  // black: zero pages, not written here
  s->shown.resize(count);
  s->last_frame.resize(count);
  w.native = s;
  w.pixels = s->back.data();
  w.stride = std::max(1, w.client_width) * 4;
  w.pixels_zero = std::make_shared<std::atomic<bool>>(true);
  return true;
}

void Backend::destroy_window(Window& w) {
  if (!w.native) return;
  Surface& s = surface(w);
  write_frame_if_changed(s);  // what the program showed last
  session_window_gone(&s);
  w.pixels = nullptr;
  delete &s;
  w.native = nullptr;
}

void Backend::show_window(Window& w, int cmd) {
  if (cmd == SW_HIDE || w.visible) return;
  // As an X server's first exposure: the whole client area is to be painted.
  invalidate(w, RECT{0, 0, w.client_width, w.client_height}, true);
  session_window_shown(&surface(w));
}

void Backend::push_pixels(Window& w, const std::vector<RECT>& rects) {
  if (!w.native) return;
  Surface& s = surface(w);
  const int width = std::max(1, w.client_width), height = std::max(1, w.client_height);
  std::lock_guard<std::mutex> lock(s.shown_mutex);
  // A back buffer nothing has drawn on, shown on a screen still black: the
  // window's first paint, with nothing to copy.
  if (s.shown_zero && w.pixels_zero && w.pixels_zero->load(std::memory_order_relaxed)) return;
  const bool first = s.shown_zero;
  for (const RECT& r : rects) {
    int left = std::max<int>(0, r.left), top = std::max<int>(0, r.top);
    int right = std::min<int>(width, r.right), bottom = std::min<int>(height, r.bottom);
    if (left >= right || top >= bottom) continue;
    s.shown_zero = false;
    grow_box(s.changed, RECT{left, top, right, bottom});
    auto at = [&](int y) { return static_cast<size_t>(y) * width + left; };
    const size_t row_bytes = static_cast<size_t>(right - left) * 4;
    if (first) {
      // Only the rows of the back buffer drawn on are read (it came from calloc).
      const gdi::UntouchedRows untouched(&s.back[at(top)], static_cast<size_t>(width) * 4, row_bytes, bottom - top);
      for (int y = top; y < bottom; ++y)
        if (!untouched.untouched(y - top))
          gdi::copy_row_onto_zero(&s.shown[at(y)], &s.back[at(y)], static_cast<size_t>(right - left));
      continue;
    }
    for (int y = top; y < bottom; ++y) std::memcpy(&s.shown[at(y)], &s.back[at(y)], row_bytes);
  }
}

void Backend::pump(ThreadQueue& q) {
  std::vector<Surface*> surfaces;
  for (auto& w : q.windows)
    if (w->native) surfaces.push_back(&surface(*w));
  session_take_incoming(q, surfaces);
}

POINT Backend::client_origin(Window& w) {
  return POINT{w.outer_x + w.frame_x, w.outer_y + w.frame_y + w.caption};
}

bool Backend::work_pending() {
  if (!queue_) return false;
  std::vector<Surface*> surfaces;
  for (auto& w : queue_->windows) {
    if (!w->native) continue;
    surfaces.push_back(&surface(*w));
    if (!w->visible.load() || w->destroyed.load()) continue;
    std::lock_guard<std::mutex> lock(w->paint_mutex);
    if (!w->update.empty()) return true;
  }
  if (session_has_incoming(surfaces)) return true;
  std::lock_guard<std::mutex> lock(queue_->mutex);
  return !queue_->posted.empty() || !queue_->sent.empty();
}

void Backend::take_frames() {
  if (!queue_) return;
  for (auto& w : queue_->windows)
    if (w->native && w->visible.load() && !w->destroyed.load()) write_frame_if_changed(surface(*w));
}

// The thread is about to sleep with nothing queued: a good moment to answer a
// request for frames, since every paint asked for before it has been done.
int Backend::prepare_wait() {
  uint64_t wanted;
  {
    std::lock_guard<std::mutex> lock(requests_->mutex);
    wanted = requests_->requested;
    if (wanted == requests_->served) return -1;
  }
  if (work_pending()) return -2;
  take_frames();
  {
    std::lock_guard<std::mutex> lock(requests_->mutex);
    requests_->served = std::max(requests_->served, wanted);
  }
  requests_->answered.notify_all();
  return -1;
}

uint64_t FrameRequests::request() {
  std::lock_guard<std::mutex> lock(mutex);
  return ++requested;
}

bool FrameRequests::await(uint64_t ticket) {
  // Long enough for a loaded machine; a thread busy longer than this is not
  // waiting for input, and its frame is taken at the next pause.
  constexpr auto kPatience = std::chrono::seconds(5);
  std::unique_lock<std::mutex> lock(mutex);
  return answered.wait_for(lock, kPatience, [&] { return served >= ticket || closing; }) && !closing;
}

}  // namespace user::headless

namespace user {

std::unique_ptr<ThreadBackend> headless_open_backend() { return std::make_unique<headless::Backend>(); }

// The size of the private X server the tests run against, so a program sees
// the same screen either way.
bool headless_screen_size(int* width, int* height) {
  *width = 1280;
  *height = 1024;
  return true;
}

bool headless_key_down(int vk, bool* down) {
  *down = headless::session_key_held(vk);
  return true;
}

}  // namespace user
