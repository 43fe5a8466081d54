#include "print/cups_library.h"

#include <dlfcn.h>

#include <mutex>

namespace print {

namespace {

// The soname of the library's stable interface (version 2 since CUPS 1.2).
constexpr const char* kCupsLibrary = "libcups.so.2";

bool load(CupsLibrary& calls) {
  // Never closed: its calls may be in use on other threads until the end.
  void* handle = dlopen(kCupsLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
  bool complete = true;
#define ORVA_CUPS_RESOLVE(name)                                               \
  calls.name = reinterpret_cast<decltype(calls.name)>(dlsym(handle, #name)); \
  complete = complete && calls.name != nullptr;
  ORVA_CUPS_CALLS(ORVA_CUPS_RESOLVE)
#undef ORVA_CUPS_RESOLVE
  return complete;
}

}  // namespace

const CupsLibrary* cups_library() {
  static CupsLibrary calls;
  static bool loaded = false;
  static std::once_flag once;
  std::call_once(once, [] { loaded = load(calls); });
  return loaded ? &calls : nullptr;
}

}  // namespace print
