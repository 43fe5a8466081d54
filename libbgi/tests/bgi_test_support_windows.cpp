// The window tests' view of the screen on Windows: windows found by title,
// pixels read from the window's device context (what the screen shows), and
// input queued through SendInput as if typed or clicked.
#include "bgi_test_support.h"

#include <windows.h>

#include <cstring>
#include <thread>

namespace bgitest {

namespace {

HWND window_of(WindowId id) { return reinterpret_cast<HWND>(id); }

// The X keysym names the tests use, as virtual keys; a single character
// is looked up in the keyboard layout.
WORD virtual_key(const char* keysym_name) {
  static const struct {
    const char* name;
    WORD key;
  } named[] = {{"Return", VK_RETURN}, {"Escape", VK_ESCAPE}, {"BackSpace", VK_BACK}, {"Tab", VK_TAB},
               {"Left", VK_LEFT},     {"Right", VK_RIGHT},   {"Up", VK_UP},          {"Down", VK_DOWN},
               {"Home", VK_HOME},     {"End", VK_END},       {"Prior", VK_PRIOR},    {"Next", VK_NEXT},
               {"Insert", VK_INSERT}, {"Delete", VK_DELETE}, {"space", VK_SPACE}};
  for (const auto& n : named)
    if (std::strcmp(n.name, keysym_name) == 0) return n.key;
  if (keysym_name[0] == 'F' && keysym_name[1] >= '1' && keysym_name[1] <= '9')
    return static_cast<WORD>(VK_F1 + std::atoi(keysym_name + 1) - 1);
  if (keysym_name[0] && !keysym_name[1]) return LOBYTE(VkKeyScanA(keysym_name[0]));
  ADD_FAILURE() << "no virtual key for " << keysym_name;
  return 0;
}

void send(INPUT input) { SendInput(1, &input, sizeof input); }

}  // namespace

bool runs_on_wine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

XServer::XServer(long owner_pid)
    : owner_(owner_pid == kThisProcess   ? static_cast<long>(GetCurrentProcessId())
             : owner_pid == kAnyProcess ? 0
                                        : owner_pid) {}

XServer::~XServer() {}

WindowId XServer::frame(const std::string& title) {
  for (HWND window = nullptr; (window = FindWindowExA(nullptr, window, nullptr, title.c_str()));) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (owner_ == 0 || process == static_cast<DWORD>(owner_)) return reinterpret_cast<WindowId>(window);
  }
  return 0;
}

// The client area is the window's own: its device context starts there.
WindowId XServer::client(const std::string& title) { return frame(title); }

bool XServer::wait_until_gone(const std::string& title, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (frame(title)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

long XServer::screen_pixel(const std::string& title, int x, int y) {
  HWND window = window_of(client(title));
  if (!window) return -1;
  HDC dc = GetDC(window);
  if (!dc) return -1;
  COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return colour == CLR_INVALID ? -1 : static_cast<long>(colour);
}

bool XServer::wait_for_pixel(const std::string& title, int x, int y, long colorref,
                             std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (screen_pixel(title, x, y) == colorref) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void XServer::press_key(const std::string& title, const char* keysym_name) {
  HWND window = window_of(frame(title));
  if (window) SetForegroundWindow(window);
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtual_key(keysym_name);
  send(input);
  input.ki.dwFlags = KEYEVENTF_KEYUP;
  send(input);
}

void XServer::click(const std::string& title, int x, int y, unsigned button) {
  static const DWORD down[] = {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_RIGHTDOWN};
  static const DWORD up[] = {MOUSEEVENTF_LEFTUP, MOUSEEVENTF_MIDDLEUP, MOUSEEVENTF_RIGHTUP};
  if (button < 1 || button > 3) return;
  HWND window = window_of(client(title));
  POINT at{x, y};
  if (window) ClientToScreen(window, &at);
  // Absolute positions run 0..65535 over the screen; rounding up lands on the pixel.
  const long width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  INPUT inputs[3]{};
  for (INPUT& input : inputs) input.type = INPUT_MOUSE;
  inputs[0].mi.dx = static_cast<LONG>((at.x * 65536L + width - 1) / width);
  inputs[0].mi.dy = static_cast<LONG>((at.y * 65536L + height - 1) / height);
  inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  inputs[1].mi.dwFlags = down[button - 1];
  inputs[2].mi.dwFlags = up[button - 1];
  // The pointer first goes there alone. Under Wine, the window's thread can
  // still hold a display event from where the pointer was before (the last
  // test's click, say), which puts the pointer back there when that thread
  // next reads its events: the press would land at the old place. A message
  // sent to the window returns once its thread has read them; the pointer is
  // moved again until it stays.
  for (int attempt = 0; attempt < 20; ++attempt) {
    SendInput(1, inputs, sizeof(INPUT));
    if (window) SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 3000, nullptr);
    POINT now{};
    if (GetCursorPos(&now) && now.x == at.x && now.y == at.y) break;
  }
  // The move goes in the same batch as the button too, so that the press is
  // queued right after it.
  SendInput(3, inputs, sizeof(INPUT));
}

// The close box asks the window to close, as WM_CLOSE does.
void XServer::send_close(const std::string& title) {
  HWND window = window_of(frame(title));
  if (window) PostMessageA(window, WM_CLOSE, 0, 0);
}

}  // namespace bgitest
