// X key symbols to Windows virtual keys and Windows-1252 characters.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include "user/x11_backend.h"

namespace user::x11 {
namespace {

// Windows-1252 bytes 0x80-0x9F and the characters they stand for (0: unused).
const unsigned short kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Returns the Unicode code point of a keysym, or 0 if it has none. ASCII and Latin-1 keysyms equal
// their code points, and keysyms of the form 0x01000000+U carry U directly (for example,
// 0x010020AC gives 0x20AC). Keypad keys give their digits and signs.
unsigned unicode_of(KeySym sym) {
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return static_cast<unsigned>(sym);
  if ((sym & 0xFF000000) == 0x01000000) return static_cast<unsigned>(sym & 0x00FFFFFF);
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return '0' + static_cast<unsigned>(sym - XK_KP_0);
  switch (sym) {
    case XK_KP_Space: return ' ';
    case XK_KP_Decimal: return '.';
    case XK_KP_Add: return '+';
    case XK_KP_Subtract: return '-';
    case XK_KP_Multiply: return '*';
    case XK_KP_Divide: return '/';
    case XK_KP_Equal: return '=';
    case XK_EuroSign: return 0x20AC;
    default: return 0;
  }
}

// Converts a code point to one Windows-1252 byte, or 0. ASCII and Latin-1 pass through unchanged,
// and 0x80-0x9F are found by searching kHighControls, where "&& u" keeps 0 from matching an unused
// slot. Example: 0x20AC is at index 0, giving 0x80.
char to_1252(unsigned u) {
  if ((u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == u && u) return static_cast<char>(0x80 + i);
  }
  return 0;
}

}  // namespace

// Enter, Backspace, Tab (Shift+Tab included) and Escape give their control bytes whatever
// modifiers are held.
char windows_1252_char(KeySym sym, const char* text, int text_len, unsigned state) {
  switch (sym) {
    case XK_Return:
    case XK_KP_Enter: return '\r';
    case XK_BackSpace: return '\b';
    case XK_Tab:
    case XK_ISO_Left_Tab: return '\t';
    case XK_Escape: return 27;
    default: break;
  }
  // With Ctrl held, only a control byte that XLookupString produced comes through. Ctrl+A gives
  // 0x01, while Ctrl with a digit gives 0.
  if (state & ControlMask) {
    // Ctrl with a letter gives its control code, as on Windows.
    if (text_len == 1 && static_cast<unsigned char>(text[0]) < 0x20) return text[0];
    return 0;
  }
  return to_1252(unicode_of(sym));
}

// These keys get bit 24 of a key message's lParam.
bool extended_key(KeySym sym) {
  switch (sym) {
    case XK_Left:
    case XK_Right:
    case XK_Up:
    case XK_Down:
    case XK_Home:
    case XK_End:
    case XK_Prior:
    case XK_Next:
    case XK_Insert:
    case XK_Delete:
    case XK_KP_Enter:
    case XK_KP_Divide:
    case XK_Control_R:
    case XK_Alt_R:
    case XK_ISO_Level3_Shift:
    case XK_Menu:
    case XK_Super_L:
    case XK_Super_R:
    case XK_Print:
    case XK_Num_Lock: return true;
    default: return false;
  }
}

UINT virtual_key(Display* d, XKeyEvent& e, KeySym looked_up) {
  // The keypad answers by Num Lock (looked_up honours it).
  switch (looked_up) {
    case XK_KP_Home: return VK_HOME;
    case XK_KP_End: return VK_END;
    case XK_KP_Prior: return VK_PRIOR;
    case XK_KP_Next: return VK_NEXT;
    case XK_KP_Left: return VK_LEFT;
    case XK_KP_Right: return VK_RIGHT;
    case XK_KP_Up: return VK_UP;
    case XK_KP_Down: return VK_DOWN;
    case XK_KP_Insert: return VK_INSERT;
    case XK_KP_Delete: return VK_DELETE;
    case XK_KP_Begin:
    case XK_Clear: return VK_CLEAR;
    case XK_KP_Enter: return VK_RETURN;
    case XK_KP_Decimal: return VK_DECIMAL;
    case XK_KP_Separator: return VK_SEPARATOR;
    case XK_KP_Add: return VK_ADD;
    case XK_KP_Subtract: return VK_SUBTRACT;
    case XK_KP_Multiply: return VK_MULTIPLY;
    case XK_KP_Divide: return VK_DIVIDE;
    default: break;
  }
  // Keypad digits arrive only with Num Lock on; otherwise the cases above map them to navigation
  // keys.
  if (looked_up >= XK_KP_0 && looked_up <= XK_KP_9) return VK_NUMPAD0 + static_cast<UINT>(looked_up - XK_KP_0);
  // Everything else by the key's unshifted symbol, so Shift does not change it.
  KeySym base = xlib().XkbKeycodeToKeysym(d, static_cast<KeyCode>(e.keycode), 0, 0);
  if (base == NoSymbol) base = looked_up;
  // Because the group-0, level-0 symbol is used, Shift+a and a both give 'A' (0x41), and Shift+1
  // still gives '1'.
  if (base >= XK_a && base <= XK_z) return 'A' + static_cast<UINT>(base - XK_a);
  if (base >= XK_A && base <= XK_Z) return static_cast<UINT>(base);
  if (base >= XK_0 && base <= XK_9) return static_cast<UINT>(base);
  // F1 to F24 are consecutive in both sets, so F5 gives VK_F1+4.
  if (base >= XK_F1 && base <= XK_F24) return VK_F1 + static_cast<UINT>(base - XK_F1);
  switch (base) {
    case XK_Left: return VK_LEFT;
    case XK_Right: return VK_RIGHT;
    case XK_Up: return VK_UP;
    case XK_Down: return VK_DOWN;
    case XK_Home: return VK_HOME;
    case XK_End: return VK_END;
    case XK_Prior: return VK_PRIOR;
    case XK_Next: return VK_NEXT;
    case XK_Insert: return VK_INSERT;
    case XK_Delete: return VK_DELETE;
    case XK_Return: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_BackSpace: return VK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab: return VK_TAB;
    case XK_space: return VK_SPACE;
    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift: return VK_MENU;
    case XK_Menu: return VK_APPS;
    case XK_Super_L: return VK_LWIN;
    case XK_Super_R: return VK_RWIN;
    case XK_Pause: return VK_PAUSE;
    case XK_Caps_Lock: return VK_CAPITAL;
    case XK_Num_Lock: return VK_NUMLOCK;
    case XK_Scroll_Lock: return VK_SCROLL;
    case XK_Print: return VK_SNAPSHOT;
    // Punctuation maps by its unshifted symbol, not by the key's position, so on another layout
    // the key that carries ';' gets VK_OEM_1.
    case XK_semicolon: return VK_OEM_1;
    case XK_equal: return VK_OEM_PLUS;
    case XK_comma: return VK_OEM_COMMA;
    case XK_minus: return VK_OEM_MINUS;
    case XK_period: return VK_OEM_PERIOD;
    case XK_slash: return VK_OEM_2;
    case XK_grave: return VK_OEM_3;
    case XK_bracketleft: return VK_OEM_4;
    case XK_backslash: return VK_OEM_5;
    case XK_bracketright: return VK_OEM_6;
    case XK_apostrophe: return VK_OEM_7;
    case XK_less: return VK_OEM_102;
    default: break;
  }
  // Other character keys (accented letters of other layouts) share one code;
  // their characters come through WM_CHAR.
  return unicode_of(base) ? VK_OEM_8 : 0;
}

// Encodes each byte as UTF-8. Bytes below 0x80 are copied, and 0xA0-0xFF take two bytes (0xE9
// gives C3 A9). Bytes 0x80-0x9F go through kHighControls (0x80 gives U+20AC, which is E2 82 AC),
// and the five unused ones become '?'.
std::string utf8_from_1252(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    unsigned u = c;
    if (c >= 0x80 && c < 0xA0) u = kHighControls[c - 0x80] ? kHighControls[c - 0x80] : '?';
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

}  // namespace user::x11
