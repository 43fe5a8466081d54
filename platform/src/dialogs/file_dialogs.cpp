// GetOpenFileNameA and GetSaveFileNameA: the desktop's GTK file chooser,
// shown by the dialog helper program (dialog_helper.h).
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialogs/dialog_helper.h"

namespace {

BOOL fail(DWORD code) {
  dialogs::set_dialog_error(code);
  return FALSE;
}

// The filter's (description, pattern) pairs, up to the double NUL.
void add_filters(const char* filter, dialogs::Fields& request) {
  if (!filter) return;
  while (*filter) {
    std::string description = filter;
    filter += description.size() + 1;
    if (!*filter) break;  // a description without its pattern
    std::string pattern = filter;
    filter += pattern.size() + 1;
    request.emplace_back("filter", description + "\t" + pattern);
  }
}

std::string field(const dialogs::Fields& fields, const std::string& key) {
  for (const auto& [k, v] : fields)
    if (k == key) return v;
  return {};
}

// Fills the record from the chosen path as the Win32 reference describes:
// the full path, the offsets of its file name and extension, the title.
BOOL accept(LPOPENFILENAMEA ofn, const std::string& path, DWORD filter_index) {
  if (path.size() + 1 > ofn->nMaxFile) {
    // The buffer's first two bytes tell the size it needs.
    if (ofn->nMaxFile >= 2) {
      const WORD needed = static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xFFFF));
      std::memcpy(ofn->lpstrFile, &needed, sizeof needed);
    }
    return fail(FNERR_BUFFERTOOSMALL);
  }
  std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  const size_t name = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
  const size_t dot = path.rfind('.');
  ofn->nFileOffset = static_cast<WORD>(name);
  // No extension: the offset of the terminating NUL.
  ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= name ? dot + 1 : path.size());
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    std::string title = path.substr(name);
    title.resize(std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1));
    std::memcpy(ofn->lpstrFileTitle, title.c_str(), title.size() + 1);
  }
  if (filter_index > 0) ofn->nFilterIndex = filter_index;
  dialogs::set_dialog_error(0);
  return TRUE;
}

BOOL run_file_dialog(LPOPENFILENAMEA ofn, bool save) {
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEA)) return fail(CDERR_STRUCTSIZE);
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) return fail(FNERR_BUFFERTOOSMALL);
  dialogs::Fields request = {{"dialog", save ? "file-save" : "file-open"}};
  if (ofn->lpstrTitle) request.emplace_back("title", ofn->lpstrTitle);
  add_filters(ofn->lpstrFilter, request);
  request.emplace_back("filter-index", std::to_string(ofn->nFilterIndex == 0 ? 1 : ofn->nFilterIndex));
  if (ofn->lpstrInitialDir) request.emplace_back("initial-dir", ofn->lpstrInitialDir);
  // The buffer's contents name the file the dialog starts with.
  const std::string initial(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
  if (!initial.empty()) request.emplace_back("initial-name", initial);
  if (save && (ofn->Flags & OFN_OVERWRITEPROMPT)) request.emplace_back("overwrite-prompt", "1");
  if (ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) request.emplace_back("path-must-exist", "1");
  // Implies OFN_PATHMUSTEXIST, as the Win32 reference says.
  if (ofn->Flags & OFN_FILEMUSTEXIST) request.emplace_back("file-must-exist", "1");

  dialogs::Fields answer;
  if (!dialogs::run_dialog_helper(request, answer)) return fail(CDERR_DIALOGFAILURE);
  const std::string outcome = answer.front().first;
  if (outcome == "cancel") return fail(0);
  const std::string path = field(answer, "file");
  if (outcome != "ok" || path.empty()) return fail(CDERR_DIALOGFAILURE);
  const DWORD index = static_cast<DWORD>(std::strtoul(field(answer, "filter-index").c_str(), nullptr, 10));
  return accept(ofn, path, index);
}

}  // namespace

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA lpofn) { return run_file_dialog(lpofn, false); }

BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn) { return run_file_dialog(lpofn, true); }
