// USER's shared state: window classes, windows, per-thread message queues.
// Everything here may be reached from any thread; what only the owning
// thread touches is marked so.
#pragma once

#include <poll.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace user {

class ThreadBackend;
struct ThreadQueue;

struct WindowClass {
  std::string name;  // as registered; looked up without regard to case
  ATOM atom = 0;
  WNDCLASSEXA info{};
  int live_windows = 0;  // guarded by the registry mutex
};

struct MenuItem {
  UINT flags;
  UINT_PTR id;
  std::string text;
};

// A window's update region: a few rectangles, merged into their bounding box
// when there are too many, so adding one stays cheap.
class UpdateRegion {
 public:
  // True when the region was empty before.
  bool add(const RECT& r);
  bool empty() const { return rects_.empty(); }
  void clear() { rects_.clear(); }
  RECT bounds() const;
  const std::vector<RECT>& rects() const { return rects_; }
  void subtract_all_within(const RECT& r);

 private:
  static constexpr size_t kMaxRects = 8;
  std::vector<RECT> rects_;
};

struct Window {
  HWND hwnd = nullptr;
  std::shared_ptr<ThreadQueue> queue;  // the creating thread's queue
  std::shared_ptr<WindowClass> cls;
  std::atomic<WNDPROC> wndproc{nullptr};
  std::atomic<LONG_PTR> userdata{0};
  std::atomic<DWORD> style{0};
  std::atomic<DWORD> ex_style{0};
  std::atomic<bool> visible{false};
  std::atomic<bool> destroyed{false};
  std::atomic<bool> dc_hooks_alive{true};
  std::string title;  // set at creation
  HINSTANCE instance = nullptr;
  LONG_PTR id = 0;
  std::vector<LONG_PTR> extra;  // cbWndExtra bytes, as LONG_PTR slots
  int client_width = 0;
  int client_height = 0;
  int frame_x = 0;    // non-client insets our own window draws (no window manager frame)
  int frame_y = 0;
  int caption = 0;
  int outer_x = 0;    // requested outer position
  int outer_y = 0;

  // Back buffer: pixels the paint DC draws into, pushed to the screen by EndPaint.
  void* pixels = nullptr;
  int stride = 0;
  // Set by the backend when the back buffer comes all zero from the system;
  // the bitmaps of the window's DCs share it and clear it when drawn on, so
  // a black erase or copy over the untouched buffer is skipped.
  std::shared_ptr<std::atomic<bool>> pixels_zero;

  std::mutex paint_mutex;  // guards the fields below
  UpdateRegion update;
  bool erase_pending = false;
  std::vector<RECT> painting;  // taken by BeginPaint, pushed by EndPaint
  // No WM_PAINT is generated before this: once a window is painted again
  // and again, BeginPaint sets it a short interval ahead, so a window drawn
  // on without pause is painted at a steady pace, its invalidations
  // gathered in between.
  std::chrono::steady_clock::time_point next_paint{};
  std::chrono::steady_clock::time_point last_paint{};
  int paints_in_a_row = 0;

  std::mutex menu_mutex;
  std::vector<MenuItem> system_menu;
  bool system_menu_made = false;

  // Backend data, made and freed by the owner thread. Another thread that
  // pushes pixels holds native_mutex and checks `destroyed` first, and the
  // owner holds it while freeing, so neither the window's native data nor
  // its queue's backend goes away under a push.
  std::mutex native_mutex;
  void* native = nullptr;
};

// A message sent from another thread, waiting for its answer.
struct SentMessage {
  HWND hwnd;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  LRESULT result = 0;
  bool done = false;                     // guarded by reply_to->mutex
  std::shared_ptr<ThreadQueue> reply_to; // the sender's queue, woken when done
};

// An input message with what the keyboard said when it was made.
struct InputMessage {
  MSG msg;
  char ch = 0;        // Windows-1252 character of a key press (0: none)
  BYTE shift = 0, control = 0, alt = 0;
};

struct ThreadQueue {
  ThreadQueue();
  ~ThreadQueue();
  void wake();         // any thread
  void drain_wake();   // owner thread
  // -1 when the system would not give one (out of descriptors): the thread
  // then looks at its queue every few milliseconds instead of being woken.
  int wake_fd = -1;
  DWORD thread_id = 0;  // the owner thread's GetCurrentThreadId
  // Owner thread: a paint held back for display pace is due in this many
  // milliseconds (-1: none), so the thread's wait ends then.
  int paint_due_in_ms = -1;

  std::mutex mutex;  // guards posted, sent, quit*, dead
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quit = false;
  int quit_code = 0;
  bool dead = false;  // the thread has ended: nothing more is delivered

  // Owner thread only.
  std::deque<InputMessage> input;      // keyboard, mouse and frame events, in order
  std::unique_ptr<ThreadBackend> backend;
  std::vector<std::shared_ptr<Window>> windows;
  MSG last_key{};                      // the key message the last GetMessage returned
  char last_key_char = 0;              // its character (0: none)
  BYTE key_state[256] = {};
  std::atomic<HCURSOR> cursor{nullptr};
};

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> current_queue();
// The calling thread's queue if it has one.
ThreadQueue* current_queue_if_any();

std::shared_ptr<Window> find_window(HWND hwnd);
void register_window(const std::shared_ptr<Window>& w);
void unregister_window(HWND hwnd);
std::vector<std::shared_ptr<Window>> all_windows();
HWND next_window_handle();

std::shared_ptr<WindowClass> find_class(LPCSTR name_or_atom);

// Calls the window's procedure on this thread.
LRESULT call_window_proc(const std::shared_ptr<Window>& w, UINT msg, WPARAM wp, LPARAM lp);

// Runs every message other threads have sent to this thread.
void dispatch_sent_messages(ThreadQueue& q);

// Frees what the window holds (native resources, back buffer) after
// WM_DESTROY; owner thread.
void release_window(const std::shared_ptr<Window>& w);

// Copies rectangles of the back buffer to the screen from any thread; does
// nothing once the window is hidden or on its way out.
void push_window_pixels(Window& w, const std::vector<RECT>& rects);

// Non-client insets implied by a style, as AdjustWindowRectEx adds them.
void nonclient_insets(DWORD style, int* frame_x, int* frame_y, int* caption);

// Adds to a window's update region and wakes its thread when it was empty.
void invalidate(Window& w, const RECT& r, bool erase);

// Opens the system menu of a window and returns the chosen command (0: none).
UINT track_system_menu(const std::shared_ptr<Window>& w, int screen_x, int screen_y);

DWORD message_time();

// poll() for a thread that may have to answer its queue `q` (null: none):
// returns when a descriptor is ready, after a short while when the queue has
// no wake descriptor, and after a short pause when poll fails for a reason
// other than a signal (so a caller that loops never spins). Poll's answer.
int poll_for_queue(const ThreadQueue* q, pollfd* fds, int n);

// Lets GDI's GetDC/ReleaseDC hand out window DCs.
void install_window_dc_hooks();

}  // namespace user
