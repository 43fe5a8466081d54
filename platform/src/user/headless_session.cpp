// A headless run as a whole: the key script, the windows that receive it, the
// time limit, and what happens when the program pauses. The script moves on
// with the program's own pauses, not the clock: each delay, and each wait for
// a key, takes the frames and hands over the next step. So a run gives the
// same frames every time, however busy the machine is.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "kernel/pause_hooks.h"
#include "user/headless_backend.h"
#include "user/headless_script.h"

namespace user::headless {
namespace {

struct Session {
  std::mutex lock;  // guards everything below
  std::vector<Backend*> backends;
  std::vector<Surface*> shown;  // in the order they were shown; the last has the focus
  std::vector<ScriptStep> script;
  size_t next_step = 0;
  DWORD waited_ms = 0;  // of the {wait} step at next_step
  int windows_made = 0;
};

// The key of the step handed over at the latest pause is held down until the
// next pause, so a program that polls held keys (GetAsyncKeyState) sees it
// for one turn of its loop: "{Left}{Left}" holds it for two.
std::atomic<UINT> held_key{0};

Session& session() {
  static Session& s = *new Session;  // threads may still pause during exit
  return s;
}

[[noreturn]] void end_run(int status, const std::string& line) {
  std::fprintf(stderr, "bgi: %s\n", line.c_str());
  std::fflush(stderr);
  _exit(status);
}

bool on_window_thread() {
  ThreadQueue* q = current_queue_if_any();
  return q && q->backend;
}

// Takes every window's frame once its thread has caught up with the program.
void take_frames_everywhere() {
  std::vector<std::pair<std::shared_ptr<FrameRequests>, uint64_t>> tickets;
  {
    std::lock_guard<std::mutex> lock(session().lock);
    for (Backend* b : session().backends) {
      tickets.emplace_back(b->frame_requests(), b->frame_requests()->request());
      b->queue()->wake();
    }
  }
  for (auto& [requests, ticket] : tickets) requests->await(ticket);
}

InputMessage message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, const ScriptStep& step) {
  InputMessage in;
  in.msg = MSG{hwnd, msg, wp, lp, message_time(), {step.x, step.y}};
  in.shift = step.shift;
  return in;
}

// Lock held. The script's next step as the focused window's input.
void deliver(const ScriptStep& step) {
  Session& s = session();
  if (s.shown.empty()) return;
  Surface* target = s.shown.back();
  HWND hwnd = target->window->hwnd;
  auto& out = target->incoming;
  if (step.kind == ScriptStep::Kind::key) {
    held_key = step.vk;
    InputMessage down = message(hwnd, WM_KEYDOWN, step.vk, 1, step);
    down.ch = step.ch;
    out.push_back(down);
    out.push_back(message(hwnd, WM_KEYUP, step.vk, static_cast<LPARAM>(0xC0000001u), step));
  } else {
    LPARAM at = MAKELPARAM(static_cast<short>(step.x), static_cast<short>(step.y));
    out.push_back(message(hwnd, WM_MOUSEMOVE, 0, at, step));
    if (step.kind == ScriptStep::Kind::click) {
      WPARAM held = step.button == WM_LBUTTONDOWN ? MK_LBUTTON : step.button == WM_RBUTTONDOWN ? MK_RBUTTON : MK_MBUTTON;
      out.push_back(message(hwnd, step.button, held, at, step));
      out.push_back(message(hwnd, step.button + 1, 0, at, step));
    }
  }
  target->window->queue->wake();
}

void before_sleep(DWORD ms) {
  if (on_window_thread()) return;
  take_frames_everywhere();
  held_key = 0;
  {
    Session& s = session();
    std::lock_guard<std::mutex> lock(s.lock);
    if (s.next_step < s.script.size() && s.script[s.next_step].kind == ScriptStep::Kind::wait) {
      s.waited_ms += ms;
      if (s.waited_ms < s.script[s.next_step].ms) return;
      s.waited_ms = 0;
      ++s.next_step;
    }
    // Only a step the window can take: before a window is shown, keep it.
    if (s.next_step == s.script.size() || s.shown.empty()) return;
    deliver(s.script[s.next_step++]);
  }
  // The step has been handled when the program goes on, so what it sees
  // next (kbhit, a click) does not depend on how busy the machine is.
  take_frames_everywhere();
}

kernel::UnboundedWait before_unbounded_wait() {
  if (on_window_thread()) return kernel::UnboundedWait::untouched;
  {
    std::lock_guard<std::mutex> lock(session().lock);
    if (session().shown.empty()) return kernel::UnboundedWait::untouched;  // not a wait for input
  }
  take_frames_everywhere();
  {
    Session& s = session();
    std::lock_guard<std::mutex> lock(s.lock);
    // A program that waits lets any scripted pause go by at once.
    while (s.next_step < s.script.size() && s.script[s.next_step].kind == ScriptStep::Kind::wait) ++s.next_step;
    s.waited_ms = 0;
    held_key = 0;
    if (s.next_step == s.script.size()) return kernel::UnboundedWait::nothing_can_come;
    deliver(s.script[s.next_step++]);
  }
  take_frames_everywhere();  // the step has been handled when this returns
  return kernel::UnboundedWait::delivered;
}

void stuck() {
  end_run(3, "the key script has run out while the program waits for input (BGI_KEYS, BGI_KEYS_FILE)");
}

// A page flip: its picture is a frame of its own, even when the program flips
// again before it pauses. The script does not move on here.
void before_flush() {
  if (!on_window_thread()) take_frames_everywhere();
}

const kernel::PauseHooks kHooks{before_sleep, before_unbounded_wait, stuck, before_flush};

std::string script_text() {
  const char* file = std::getenv("BGI_KEYS_FILE");
  const char* text = std::getenv("BGI_KEYS");
  if (file && text) end_run(2, "BGI_KEYS and BGI_KEYS_FILE are both set; use one");
  if (text) return text;
  if (!file) return {};
  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  if (!in) end_run(2, std::string("cannot read the key script ") + file);
  return all.str();
}

void start_time_limit() {
  const char* text = std::getenv("BGI_TIMEOUT");
  if (!text) return;
  char* end = nullptr;
  long seconds = std::strtol(text, &end, 10);
  if (end == text || *end || seconds <= 0 || seconds > 86400)
    end_run(2, std::string("BGI_TIMEOUT=") + text + " is not a whole number of seconds from 1 to 86400");
  std::thread([seconds] {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    end_run(4, "the program ran longer than BGI_TIMEOUT=" + std::to_string(seconds) + " seconds and was stopped");
  }).detach();
}

// Runs as the program starts, so a mistaken script or limit is reported
// before anything is drawn and the limit counts the whole run.
__attribute__((constructor)) void start_session() {
  if (!headless_chosen()) return;
  std::string error;
  if (!parse_key_script(script_text(), &session().script, &error)) end_run(2, "key script: " + error);
  start_time_limit();
  kernel::install_pause_hooks(&kHooks);
}

}  // namespace

bool session_key_held(int vk) { return vk > 0 && static_cast<UINT>(vk) == held_key.load(); }

void session_add_backend(Backend* b) {
  std::lock_guard<std::mutex> lock(session().lock);
  session().backends.push_back(b);
}

void session_remove_backend(Backend* b) {
  std::lock_guard<std::mutex> lock(session().lock);
  std::erase(session().backends, b);
}

int session_next_window_number() {
  std::lock_guard<std::mutex> lock(session().lock);
  return session().windows_made++;
}

void session_window_shown(Surface* s) {
  std::lock_guard<std::mutex> lock(session().lock);
  std::erase(session().shown, s);
  session().shown.push_back(s);
}

void session_window_gone(Surface* s) {
  std::lock_guard<std::mutex> lock(session().lock);
  std::erase(session().shown, s);
}

bool session_take_incoming(ThreadQueue& q, const std::vector<Surface*>& surfaces) {
  std::lock_guard<std::mutex> lock(session().lock);
  bool any = false;
  for (Surface* s : surfaces) {
    while (!s->incoming.empty()) {
      q.input.push_back(s->incoming.front());
      s->incoming.pop_front();
      any = true;
    }
  }
  return any;
}

bool session_has_incoming(const std::vector<Surface*>& surfaces) {
  std::lock_guard<std::mutex> lock(session().lock);
  for (Surface* s : surfaces)
    if (!s->incoming.empty()) return true;
  return false;
}

}  // namespace user::headless
