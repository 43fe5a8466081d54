// The key script of a headless run: plain characters type themselves, braces
// name other keys ({Enter}, {F1}), mouse actions ({click X Y}) and pauses
// ({wait MS}); "{{" types a brace.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace user::headless {

struct ScriptStep {
  enum class Kind { key, click, move, wait };
  Kind kind = Kind::key;
  UINT vk = 0;        // key: the virtual key
  char ch = 0;        // key: the Windows-1252 character it types (0: none)
  bool shift = false; // key: typed with Shift
  UINT button = 0;    // click: WM_LBUTTONDOWN, WM_RBUTTONDOWN or WM_MBUTTONDOWN
  int x = 0, y = 0;   // click, move: client coordinates
  DWORD ms = 0;       // wait
};

// False with a message that names the fault and where it is.
bool parse_key_script(std::string_view text, std::vector<ScriptStep>* steps, std::string* error);

}  // namespace user::headless
