// The outside libraries that only some programs need (the X server's, fonts,
// pictures) are opened when first used instead of at every program's start:
// a program that never opens a window, writes text in a TrueType font or
// reads a picture never maps them. Each family keeps its calls in one list
// (its *_library.h); this is what they share.
#pragma once

#include <string>

namespace libs {

// One library, opened for the rest of the process (never closed: its calls may
// be in use on other threads until the end).
class SharedLibrary {
 public:
  explicit SharedLibrary(const char* soname);

  // Looks up `name` into `slot`; a missing call makes the library unusable.
  template <class Fn>
  void resolve(Fn*& slot, const char* name) {
    slot = reinterpret_cast<Fn*>(symbol(name));
  }

  bool usable() const { return error_.empty(); }
  // Why the library cannot be used, as a line for the user; empty when it can.
  const std::string& error() const { return error_; }

 private:
  void* symbol(const char* name);

  const char* soname_;
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace libs

// A family's table: one pointer per call, with the library's own signature.
#define ORVA_LIBS_POINTER(name) decltype(&::name) name = nullptr;
// Inside a loader: looks `name` up in the SharedLibrary `library` into `calls`.
#define ORVA_LIBS_RESOLVE(name) library.resolve(calls.name, #name);

namespace libs {

// A family's calls once loaded, or why they could not be.
template <class Calls>
struct Loaded {
  Calls calls;
  std::string error;
  const Calls* get() const { return error.empty() ? &calls : nullptr; }
};

// Opens `soname` and resolves a family's calls from it with `resolve(library,
// calls)`; nothing when an earlier library of the family already failed.
template <class Calls, class Resolve>
void load_into(Loaded<Calls>& loaded, const char* soname, Resolve resolve) {
  if (!loaded.error.empty()) return;
  SharedLibrary library(soname);
  resolve(library, loaded.calls);
  loaded.error = library.error();
}

// Said once on standard error, when a family is first needed and cannot be
// loaded: the call that needed it fails its documented way, and this line
// tells the user why.
void report_unusable(const std::string& error);

}  // namespace libs
