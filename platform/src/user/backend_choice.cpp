// Which windowing backend a process uses: the environment decides once.
#include <cstdlib>
#include <cstring>

#include "user/backend.h"

namespace user {

bool headless_chosen() {
  static const bool chosen = [] {
    const char* value = std::getenv("BGI_HEADLESS");
    return value && std::strcmp(value, "1") == 0;
  }();
  return chosen;
}

std::unique_ptr<ThreadBackend> open_backend() {
  return headless_chosen() ? headless_open_backend() : x11_open_backend();
}

bool backend_screen_size(int* width, int* height) {
  return headless_chosen() ? headless_screen_size(width, height) : x11_screen_size(width, height);
}

bool backend_key_down(int vk, bool* down) {
  return headless_chosen() ? headless_key_down(vk, down) : x11_key_down(vk, down);
}

// Headless, message boxes go to standard error as without a display.
bool backend_message_box(const std::string& title, const std::string& text, UINT type, int* result) {
  return headless_chosen() ? false : x11_message_box(title, text, type, result);
}

}  // namespace user
