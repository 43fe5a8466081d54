/*
 * Turns a key script into steps. Plain characters become typed keys. Braces hold a key name, a
 * click, rclick or mclick at X Y, a move to X Y, or a wait in milliseconds, and a doubled opening
 * brace types one brace. parse_key_script walks the text once, hands brace bodies to braced_step
 * and characters to typed, and stops at the first thing it cannot type. The error then gives the
 * 1-based character position.
 */
#include "user/headless_script.h"

#include <cctype>
#include <charconv>
#include <cstring>

namespace user::headless {
namespace {

// A script key name with its virtual key and the character it also types; 0 for keys that type
// nothing.
struct NamedKey {
  const char* name;
  UINT vk;
  char ch;
};

// The keys a BGI program tells apart, by the names a script uses.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", VK_RETURN, '\r'}, {"Esc", VK_ESCAPE, 27},     {"Tab", VK_TAB, '\t'},
    {"Backspace", VK_BACK, '\b'}, {"Space", VK_SPACE, ' '}, {"Up", VK_UP, 0},
    {"Down", VK_DOWN, 0},       {"Left", VK_LEFT, 0},       {"Right", VK_RIGHT, 0},
    {"Home", VK_HOME, 0},       {"End", VK_END, 0},         {"PgUp", VK_PRIOR, 0},
    {"PgDn", VK_NEXT, 0},       {"Insert", VK_INSERT, 0},   {"Delete", VK_DELETE, 0},
    {"Center", VK_CLEAR, 0},    {"F1", VK_F1, 0},           {"F2", VK_F2, 0},
    {"F3", VK_F3, 0},           {"F4", VK_F4, 0},           {"F5", VK_F5, 0},
    {"F6", VK_F6, 0},           {"F7", VK_F7, 0},           {"F8", VK_F8, 0},
    {"F9", VK_F9, 0},           {"F10", VK_F10, 0},         {"F11", VK_F11, 0},
    {"F12", VK_F12, 0},
};

// Letter case is ignored, so {enter}, {ENTER} and {Enter} name the same key.
bool same_name(std::string_view a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The virtual key of a letter or digit is its upper-case ASCII value, and upper case sets shift.
// Example: 'a' gives vk 'A' without shift, and 'A' gives vk 'A' with shift.
ScriptStep typed(char c) {
  ScriptStep s;
  unsigned char u = static_cast<unsigned char>(c);
  s.ch = c;
  s.shift = std::isupper(u) != 0;
  if (std::isalnum(u)) {
    s.vk = std::toupper(u);
  } else if (c == ' ') {
    s.vk = VK_SPACE;
  } else if (c == '\n' || c == '\r') {
    // Both line-ending characters type a carriage return, as the Enter key does.
    s.vk = VK_RETURN;
    s.ch = '\r';
  } else if (c == '\t') {
    s.vk = VK_TAB;
  } else {
    s.vk = VK_OEM_1;  // which punctuation key it was does not reach a BGI program
  }
  return s;
}

// Splits "click 10 20" into words.
std::vector<std::string_view> words_of(std::string_view body) {
  std::vector<std::string_view> words;
  size_t i = 0;
  // Only spaces separate words, and repeated, leading or trailing spaces make no empty words.
  while (i < body.size()) {
    while (i < body.size() && body[i] == ' ') ++i;
    size_t start = i;
    while (i < body.size() && body[i] != ' ') ++i;
    if (i > start) words.push_back(body.substr(start, i - start));
  }
  return words;
}

// The whole word must be a non-negative int. '-5', '+5', '10px' and values past the int range all
// fail.
bool number(std::string_view word, int* out) {
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *out);
  return ec == std::errc() && end == word.data() + word.size() && *out >= 0;
}

// One brace's contents as a step; false when it names nothing we know.
bool braced_step(std::string_view body, ScriptStep* step) {
  auto words = words_of(body);
  if (words.empty()) return false;
  // A single word can only be a key name; an unknown name is an error, not typed text.
  if (words.size() == 1) {
    for (const NamedKey& k : kNamedKeys) {
      if (!same_name(words[0], k.name)) continue;
      step->kind = ScriptStep::Kind::key;
      step->vk = k.vk;
      step->ch = k.ch;
      return true;
    }
    return false;
  }
  if (words.size() == 2 && same_name(words[0], "wait")) {
    int ms;
    if (!number(words[1], &ms)) return false;
    step->kind = ScriptStep::Kind::wait;
    step->ms = static_cast<DWORD>(ms);
    return true;
  }
  // Both coordinates are parsed before the verb is checked, so x and y are filled even when an
  // unknown verb then returns false.
  if (words.size() != 3 || !number(words[1], &step->x) || !number(words[2], &step->y)) return false;
  if (same_name(words[0], "move")) {
    step->kind = ScriptStep::Kind::move;
    return true;
  }
  step->kind = ScriptStep::Kind::click;
  if (same_name(words[0], "click")) {
    step->button = WM_LBUTTONDOWN;
  } else if (same_name(words[0], "rclick")) {
    step->button = WM_RBUTTONDOWN;
  } else if (same_name(words[0], "mclick")) {
    step->button = WM_MBUTTONDOWN;
  } else {
    return false;
  }
  return true;
}

// A UTF-8 sequence for U+00A0..U+00FF is the Windows-1252 byte of the same value.
bool latin1_from_utf8(std::string_view text, size_t* i, char* out) {
  unsigned char lead = static_cast<unsigned char>(text[*i]);
  if ((lead == 0xC2 || lead == 0xC3) && *i + 1 < text.size()) {
    unsigned char next = static_cast<unsigned char>(text[*i + 1]);
    if ((next & 0xC0) == 0x80) {
      unsigned value = ((lead & 0x1F) << 6) | (next & 0x3F);
      if (value >= 0xA0) {
        *out = static_cast<char>(value);
        *i += 2;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

bool parse_key_script(std::string_view text, std::vector<ScriptStep>* steps, std::string* error) {
  // On failure, steps keep what was parsed before the error.
  steps->clear();
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // The doubled brace is checked first, so {{ types '{' instead of opening a step.
    if (c == '{' && i + 1 < text.size() && text[i + 1] == '{') {
      steps->push_back(typed('{'));
      i += 2;
      continue;
    }
    if (c == '{') {
      // The first closing brace ends the step, so braces cannot nest.
      size_t close = text.find('}', i);
      if (close == std::string_view::npos) {
        *error = "a brace opened at character " + std::to_string(i + 1) + " is not closed";
        return false;
      }
      std::string_view body = text.substr(i + 1, close - i - 1);
      ScriptStep step;
      if (!braced_step(body, &step)) {
        *error = "{" + std::string(body) + "} at character " + std::to_string(i + 1) +
                 " is not a key name, {click X Y}, {rclick X Y}, {mclick X Y}, {move X Y} or {wait MS}";
        return false;
      }
      steps->push_back(step);
      i = close + 1;
      continue;
    }
    unsigned char u = static_cast<unsigned char>(c);
    // On success latin1_from_utf8 has already moved i past both bytes, so there is no ++i here.
    if (u >= 0x80) {
      char latin1;
      if (!latin1_from_utf8(text, &i, &latin1)) {
        *error = "character " + std::to_string(i + 1) + " cannot be typed (only ASCII and Latin-1 letters can)";
        return false;
      }
      steps->push_back(typed(latin1));
      continue;
    }
    // Tab, line feed and carriage return are the only control characters typed directly.
    if (u < 0x20 && c != '\n' && c != '\r' && c != '\t') {
      *error = "control character " + std::to_string(u) + " at character " + std::to_string(i + 1) +
               " cannot be typed; name the key in braces";
      return false;
    }
    // A file's last line ending is not a key press.
    if (c == '\n' && i + 1 == text.size()) break;
    // A CR LF pair is one Enter: the CR is skipped and the LF is typed, which typed turns into
    // '\r'.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    steps->push_back(typed(c));
    ++i;
  }
  return true;
}

}  // namespace user::headless
