#include "libs/shared_library.h"

#include <dlfcn.h>

#include <cstdio>

namespace libs {
namespace {

// The loader's last error as a string; the second dlerror() lets its buffer
// go, which a thread ending would otherwise leak.
std::string take_dlerror() {
  const char* why = dlerror();
  std::string text = why ? why : "";
  dlerror();
  return text;
}

}  // namespace

SharedLibrary::SharedLibrary(const char* soname) : soname_(soname) {
  // Lazy, as the libraries a program is linked with are bound: resolving
  // every call of Xlib and its dependencies at once cost more than loading.
  handle_ = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
  if (!handle_) {
    const std::string why = take_dlerror();
    error_ = std::string("cannot load ") + soname + ": " + (why.empty() ? "not found" : why);
  }
}

void* SharedLibrary::symbol(const char* name) {
  if (!handle_) return nullptr;
  void* found = dlsym(handle_, name);
  if (!found) take_dlerror();
  // The first missing call is the one reported.
  if (!found && error_.empty()) error_ = std::string(soname_) + " has no call " + name + " (another version?)";
  return found;
}

void report_unusable(const std::string& error) {
  if (!error.empty()) std::fprintf(stderr, "bgi: %s\n", error.c_str());
}

}  // namespace libs
