// The line format shared with the dialog helper program (see dialog_helper.h).
#include "dialogs/dialog_helper.h"

namespace dialogs {

// Backslash becomes two backslashes and line feed becomes \n, so a value always fits on one
// protocol line; for example, a value "a\b" followed by a newline is sent as a\\b\n.
std::string escape_value(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

// Undoes escape_value: a backslash followed by any character other than n yields that character,
// and a lone trailing backslash is kept as it is.
std::string unescape_value(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      ++i;
      out += value[i] == 'n' ? '\n' : value[i];
    } else {
      out += value[i];
    }
  }
  return out;
}

// out is cleared first, so on a false return it holds the fields read before the text ran out. A
// line without a space gives a key with an empty value, and anything after "end" is ignored.
bool parse_fields(const std::string& text, Fields& out) {
  out.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) return false;  // a line cut short
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line == "end") return true;
    size_t space = line.find(' ');
    if (space == std::string::npos)
      out.emplace_back(line, "");
    else
      out.emplace_back(line.substr(0, space), unescape_value(line.substr(space + 1)));
  }
  return false;
}

// Keys are written unescaped, so a key containing a space or line feed would not read back as the
// same key.
std::string format_fields(const Fields& fields) {
  std::string out;
  for (const auto& [key, value] : fields) out += key + " " + escape_value(value) + "\n";
  out += "end\n";
  return out;
}

}  // namespace dialogs
