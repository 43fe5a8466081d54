// The process-wide tables: windows by handle, classes by name and atom.
#include <strings.h>

#include <unordered_map>

#include "user/user_state.h"

namespace user {
namespace {

// One mutex guards both tables and both counters; windows are keyed by their handle value, while
// classes sit in a vector that every lookup scans.
struct Registry {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
  std::vector<std::shared_ptr<WindowClass>> classes;
  // Handles go up by 4 for each new window and are never handed back, so a destroyed window's
  // handle is not reused.
  uintptr_t next_handle = 0x20000;
  // Each registration takes the next atom, and unregistering does not return it.
  ATOM next_atom = 0xC000;
};

// Never destroyed: window threads may still look things up while the process exits.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

bool same_name(const std::string& a, LPCSTR b) { return strcasecmp(a.c_str(), b) == 0; }

// The caller holds r.mutex. An integer-resource argument matches on atom, any other on the name
// ignoring case; the first match wins and null finds nothing.
std::shared_ptr<WindowClass> find_class_locked(Registry& r, LPCSTR name_or_atom) {
  if (!name_or_atom) return nullptr;
  for (auto& c : r.classes) {
    if (IS_INTRESOURCE(name_or_atom) ? c->atom == (ATOM)(uintptr_t)name_or_atom : same_name(c->name, name_or_atom))
      return c;
  }
  return nullptr;
}

}  // namespace

// The shared_ptr keeps the window alive for the caller even if another thread unregisters it once
// the lock is released.
std::shared_ptr<Window> find_window(HWND hwnd) {
  if (!hwnd) return nullptr;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.windows.find(reinterpret_cast<uintptr_t>(hwnd));
  return it == r.windows.end() ? nullptr : it->second;
}

HWND next_window_handle() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  uintptr_t h = r.next_handle;
  r.next_handle += 4;
  return reinterpret_cast<HWND>(h);
}

void register_window(const std::shared_ptr<Window>& w) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.windows[reinterpret_cast<uintptr_t>(w->hwnd)] = w;
  w->cls->live_windows++;
}

// An unknown handle returns early, so a second call for the same window leaves live_windows
// unchanged.
void unregister_window(HWND hwnd) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.windows.find(reinterpret_cast<uintptr_t>(hwnd));
  if (it == r.windows.end()) return;
  it->second->cls->live_windows--;
  r.windows.erase(it);
}

// The copy lets callers walk the windows without holding the lock; windows registered afterwards
// are not in it.
std::vector<std::shared_ptr<Window>> all_windows() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::vector<std::shared_ptr<Window>> out;
  for (auto& kv : r.windows) out.push_back(kv.second);
  return out;
}

std::shared_ptr<WindowClass> find_class(LPCSTR name_or_atom) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return find_class_locked(r, name_or_atom);
}

}  // namespace user

using namespace user;

// Class names compare without regard to case; the instance handle is not part
// of a class's identity (every class here is process-wide).
ATOM WINAPI RegisterClassExA(CONST WNDCLASSEXA* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpfnWndProc || !wc->lpszClassName ||
      IS_INTRESOURCE(wc->lpszClassName) || wc->lpszClassName[0] == '\0' || wc->cbWndExtra < 0 ||
      wc->cbClsExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // The check and the push_back below run under one lock, so two threads registering the same name
  // cannot both succeed.
  if (find_class_locked(r, wc->lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->name = wc->lpszClassName;
  c->atom = r.next_atom++;
  c->info = *wc;
  c->info.lpszClassName = nullptr;  // the caller's string may not outlive the call
  c->info.lpszMenuName = nullptr;
  r.classes.push_back(c);
  return c->atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto c = find_class_locked(r, name);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // live_windows is counted by register_window and unregister_window under this same mutex.
  if (c->live_windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  // The entry is matched by pointer; windows still holding the class through cls keep it alive.
  for (auto it = r.classes.begin(); it != r.classes.end(); ++it) {
    if (*it == c) {
      r.classes.erase(it);
      break;
    }
  }
  return TRUE;
}
