// The dialog helper program: GTK wants one thread and leaves allocations
// behind, so the desktop's dialogs run in a process of their own, started
// for each dialog. It reads a request on standard input and answers on
// standard output, both as lines "key value" closed by a line "end"; values
// escape backslash and line feed as \\ and \n. The first request line names
// the dialog ("dialog file-open", "dialog file-save", "dialog print"; others can join), the
// first answer line says how it ended: "ok", "cancel" or "error <text>".
// Before it, the helper says "alive" once it has the request and then every
// second while the dialog is up: a helper silent for 20 s is taken as hung,
// ended, and the dialog fails.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace dialogs {

using Fields = std::vector<std::pair<std::string, std::string>>;

std::string escape_value(const std::string& value);
std::string unescape_value(const std::string& value);
// Lines up to "end"; false when the text ends before it.
bool parse_fields(const std::string& text, Fields& out);
std::string format_fields(const Fields& fields);

// Runs the helper with `request`; false (and no answer) when it cannot be
// found or started, there is no display, it ends without a complete answer
// or it stops answering. The helper is found as helper_path() in
// dialog_helper_process.cpp says: BGI_DIALOG_HELPER names it outright.
bool run_dialog_helper(const Fields& request, Fields& answer);

// What CommDlgExtendedError answers next on this thread.
void set_dialog_error(unsigned long code);

}  // namespace dialogs
