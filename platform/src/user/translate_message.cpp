// TranslateMessage: key presses become character messages (Windows-1252).
#include "user/user_state.h"

namespace user {
namespace {

// For key messages that did not come from the keyboard (posted by a
// program), the character follows from the virtual key alone.
char char_from_virtual_key(WPARAM vk, bool shift) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<char>(shift ? vk : vk - 'A' + 'a');
  if (vk >= '0' && vk <= '9' && !shift) return static_cast<char>(vk);
  switch (vk) {
    case VK_RETURN: return '\r';
    case VK_ESCAPE: return 27;
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_SPACE: return ' ';
    default: return 0;
  }
}

}  // namespace
}  // namespace user

using namespace user;

BOOL WINAPI TranslateMessage(CONST MSG* msg) {
  if (!msg) return FALSE;
  UINT m = msg->message;
  if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN) return m == WM_KEYUP || m == WM_SYSKEYUP;
  auto q = current_queue();
  const MSG& k = q->last_key;
  char ch;
  if (k.hwnd == msg->hwnd && k.message == m && k.wParam == msg->wParam && k.lParam == msg->lParam &&
      k.time == msg->time) {
    ch = q->last_key_char;
  } else {
    ch = char_from_virtual_key(msg->wParam, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
  }
  if (ch == 0) return TRUE;
  MSG c = *msg;
  c.message = m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  c.wParam = static_cast<BYTE>(ch);
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    q->posted.push_front(c);  // the character comes next, before anything posted earlier
  }
  return TRUE;
}
