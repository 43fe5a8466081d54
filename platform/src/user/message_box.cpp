// MessageBoxA: a box on the display, or the console when there is none.
#include <stdio.h>

#include "user/backend.h"
#include "user/user_state.h"

using namespace user;

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  std::string title = caption ? caption : "Error";
  std::string body = text ? text : "";
  int result = IDOK;
  if (backend_message_box(title, body, type, &result)) return result;
  // No display: the user still learns what happened; the box counts as
  // acknowledged.
  fprintf(stderr, "%s: %s\n", title.c_str(), body.c_str());
  fflush(stderr);
  return IDOK;
}
