// Message queues: posting, sending within and across threads, retrieving.
#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include "kernel/thread_end_hooks.h"
#include "user/backend.h"
#include "user/user_state.h"

namespace user {

ThreadQueue::ThreadQueue() : wake_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), thread_id(GetCurrentThreadId()) {}

ThreadQueue::~ThreadQueue() {
  if (wake_fd >= 0) close(wake_fd);
}

void ThreadQueue::wake() {
  if (wake_fd < 0) return;  // the owner looks again by itself soon
  uint64_t one = 1;
  ssize_t n = write(wake_fd, &one, sizeof one);
  (void)n;  // a full counter still wakes the reader
}

void ThreadQueue::drain_wake() {
  if (wake_fd < 0) return;
  uint64_t value;
  ssize_t n = read(wake_fd, &value, sizeof value);
  (void)n;
}

int poll_for_queue(const ThreadQueue* q, pollfd* fds, int n) {
  // How often a queue without a wake descriptor is looked at, and how long
  // to pause after poll fails (out of kernel memory, a descriptor limit
  // lowered below the count polled): both short enough not to be noticed.
  constexpr int kLookAgainMs = 5;
  constexpr int kPauseAfterFailureMs = 10;
  int timeout = q && q->wake_fd < 0 ? kLookAgainMs : -1;
  if (q && q->paint_due_in_ms >= 0 && (timeout < 0 || q->paint_due_in_ms < timeout)) timeout = q->paint_due_in_ms;
  for (;;) {
    int ready = poll(fds, static_cast<nfds_t>(n), timeout);
    if (ready >= 0) return ready;
    if (errno == EINTR) continue;
    int failure = ready;
    poll(nullptr, 0, kPauseAfterFailureMs);
    return failure;
  }
}

DWORD message_time() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<DWORD>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

namespace {

// When the thread ends its windows go with it, and threads still waiting on a
// message sent to it get 0 instead of waiting for ever. Safe to repeat.
void release_thread(ThreadQueue& queue) {
  std::deque<std::shared_ptr<SentMessage>> orphans;
  {
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.dead = true;
    orphans.swap(queue.sent);
  }
  for (auto& s : orphans) {
    {
      std::lock_guard<std::mutex> lock(s->reply_to->mutex);
      s->done = true;
    }
    s->reply_to->wake();
  }
  auto windows = queue.windows;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) release_window(*it);
  // Closing the connection waits until the server has taken every request:
  // the windows are off the screen once this returns.
  queue.backend.reset();
}

thread_local ThreadQueue* this_thread_queue = nullptr;

// A thread the kernel started lets go of its windows before its handle is
// signalled, so a thread that waits on the handle finds them gone (and a
// process that ends right after that does not race the connection's close).
void release_ending_thread() {
  if (this_thread_queue) release_thread(*this_thread_queue);
}

// Any other thread does it here, once its thread-local objects are gone. A
// thread-specific key rather than a thread_local object: its destructor runs
// when the thread ends, but not when the thread calls exit(), where the
// windows must stay usable to the other threads until the process is gone.
void end_of_thread(void* p) {
  this_thread_queue = nullptr;
  auto* held = static_cast<std::shared_ptr<ThreadQueue>*>(p);
  std::shared_ptr<ThreadQueue> queue = *held;
  delete held;
  release_thread(*queue);
}

pthread_key_t queue_key() {
  static pthread_key_t key = [] {
    pthread_key_t k;
    pthread_key_create(&k, end_of_thread);
    kernel::add_thread_end_hook(release_ending_thread);
    return k;
  }();
  return key;
}

bool matches(const MSG& m, HWND filter, UINT lo, UINT hi) {
  if (filter == reinterpret_cast<HWND>(-1)) {
    if (m.hwnd) return false;
  } else if (filter && m.hwnd != filter) {
    return false;
  }
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

void note_key_state(ThreadQueue& q, const InputMessage& in) {
  q.key_state[VK_SHIFT] = in.shift ? 0x80 : 0;
  q.key_state[VK_CONTROL] = in.control ? 0x80 : 0;
  q.key_state[VK_MENU] = in.alt ? 0x80 : 0;
  UINT m = in.msg.message;
  if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
    BYTE& s = q.key_state[in.msg.wParam & 0xFF];
    if (!(s & 0x80)) s ^= 0x01;  // toggle bit flips on each fresh press
    s |= 0x80;
    q.last_key = in.msg;
    q.last_key_char = in.ch;
  } else if (m == WM_KEYUP || m == WM_SYSKEYUP) {
    q.key_state[in.msg.wParam & 0xFF] &= ~0x80;
  }
}

// One round of the retrieval order: sent messages (run here), posted
// messages, input, the quit request, then WM_PAINT for a window with an
// update region.
bool peek_one(ThreadQueue& q, MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
  dispatch_sent_messages(q);
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
      if (!matches(*it, filter, lo, hi)) continue;
      *out = *it;
      if (remove) q.posted.erase(it);
      return true;
    }
  }
  if (q.backend) q.backend->pump(q);
  for (auto it = q.input.begin(); it != q.input.end(); ++it) {
    if (!matches(it->msg, filter, lo, hi)) continue;
    *out = it->msg;
    if (remove) {
      note_key_state(q, *it);
      q.input.erase(it);
    }
    return true;
  }
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    if (q.quit) {
      *out = MSG{};
      out->message = WM_QUIT;
      out->wParam = static_cast<WPARAM>(q.quit_code);
      out->time = message_time();
      if (remove) q.quit = false;
      return true;
    }
  }
  q.paint_due_in_ms = -1;
  if ((lo == 0 && hi == 0) || (lo <= WM_PAINT && WM_PAINT <= hi)) {
    std::optional<std::chrono::steady_clock::time_point> now;
    for (auto& w : q.windows) {
      if (filter && w->hwnd != filter) continue;
      if (!w->visible.load() || w->destroyed.load()) continue;
      std::lock_guard<std::mutex> lock(w->paint_mutex);
      if (w->update.empty()) continue;
      if (!now) now = std::chrono::steady_clock::now();
      if (*now < w->next_paint) {
        const auto due = std::chrono::ceil<std::chrono::milliseconds>(w->next_paint - *now).count();
        if (q.paint_due_in_ms < 0 || due < q.paint_due_in_ms) q.paint_due_in_ms = static_cast<int>(due);
        continue;
      }
      *out = MSG{};
      out->hwnd = w->hwnd;
      out->message = WM_PAINT;
      out->time = message_time();
      return true;  // stays until the window is validated
    }
  }
  return false;
}

void wait_for_work(ThreadQueue& q, bool with_native) {
  pollfd fds[2];
  int n = 0;
  fds[n++] = {q.wake_fd, POLLIN, 0};
  if (with_native && q.backend) {
    int fd = q.backend->prepare_wait();
    if (fd == -2) return;
    if (fd >= 0) fds[n++] = {fd, POLLIN, 0};
  }
  poll_for_queue(&q, fds, n);
  q.drain_wake();
}

}  // namespace

std::shared_ptr<ThreadQueue> current_queue() {
  pthread_key_t key = queue_key();
  auto* held = static_cast<std::shared_ptr<ThreadQueue>*>(pthread_getspecific(key));
  if (!held) {
    held = new std::shared_ptr<ThreadQueue>(std::make_shared<ThreadQueue>());
    pthread_setspecific(key, held);
    this_thread_queue = held->get();
  }
  return *held;
}

ThreadQueue* current_queue_if_any() { return this_thread_queue; }

LRESULT call_window_proc(const std::shared_ptr<Window>& w, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC proc = w->wndproc.load();
  return proc ? proc(w->hwnd, msg, wp, lp) : 0;
}

void dispatch_sent_messages(ThreadQueue& q) {
  for (;;) {
    std::shared_ptr<SentMessage> s;
    {
      std::lock_guard<std::mutex> lock(q.mutex);
      if (q.sent.empty()) return;
      s = q.sent.front();
      q.sent.pop_front();
    }
    LRESULT result = 0;
    if (auto w = find_window(s->hwnd)) result = call_window_proc(w, s->message, s->wparam, s->lparam);
    {
      std::lock_guard<std::mutex> lock(s->reply_to->mutex);
      s->result = result;
      s->done = true;
    }
    s->reply_to->wake();
  }
}

}  // namespace user

using namespace user;

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT lo, UINT hi, UINT remove) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto q = current_queue();
  return peek_one(*q, msg, hwnd, lo, hi, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT lo, UINT hi) {
  if (!msg || (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !find_window(hwnd))) {
    SetLastError(msg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto q = current_queue();
  while (!peek_one(*q, msg, hwnd, lo, hi, true)) wait_for_work(*q, true);
  return msg->message == WM_QUIT ? 0 : 1;
}

// A null window posts to the calling thread, as PostThreadMessage does.
BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  std::shared_ptr<ThreadQueue> target;
  if (hwnd) {
    auto w = find_window(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    target = w->queue;
  } else {
    target = current_queue();
  }
  MSG m{hwnd, message, wp, lp, message_time(), {0, 0}};
  {
    std::lock_guard<std::mutex> lock(target->mutex);
    if (target->dead) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    target->posted.push_back(m);
  }
  target->wake();
  return TRUE;
}

// Across threads the sender keeps running messages sent to itself while it
// waits, so two threads sending to each other do not deadlock.
LRESULT WINAPI SendMessageA(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  auto w = find_window(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (w->queue.get() == current_queue_if_any()) return call_window_proc(w, message, wp, lp);
  auto me = current_queue();
  auto s = std::make_shared<SentMessage>();
  s->hwnd = hwnd;
  s->message = message;
  s->wparam = wp;
  s->lparam = lp;
  s->reply_to = me;
  {
    std::lock_guard<std::mutex> lock(w->queue->mutex);
    if (w->queue->dead) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    w->queue->sent.push_back(s);
  }
  w->queue->wake();
  for (;;) {
    dispatch_sent_messages(*me);
    {
      std::lock_guard<std::mutex> lock(me->mutex);
      if (s->done) return s->result;
    }
    wait_for_work(*me, false);
  }
}

VOID WINAPI PostQuitMessage(int code) {
  auto q = current_queue();
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    q->quit = true;
    q->quit_code = code;
  }
  q->wake();
}

LRESULT WINAPI DispatchMessageA(CONST MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  auto w = find_window(msg->hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (w->queue.get() != current_queue_if_any()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return call_window_proc(w, msg->message, msg->wParam, msg->lParam);
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  return proc ? proc(hwnd, message, wp, lp) : 0;
}

// The state as of the last input message this thread retrieved.
SHORT WINAPI GetKeyState(int vk) {
  ThreadQueue* q = current_queue_if_any();
  if (!q || vk < 0 || vk > 255) return 0;
  BYTE s = q->key_state[vk];
  return static_cast<SHORT>(((s & 0x80) ? 0x8000 : 0) | (s & 0x01));
}
