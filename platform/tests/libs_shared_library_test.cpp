// Opening a library on first use: what the user is told when it is missing
// or is another version without a call we need.
#include <gtest/gtest.h>
#include <zlib.h>

#include "libs/shared_library.h"

namespace {

struct Case {
  const char* soname;
  const char* call;
  const char* error;  // empty: usable
};

TEST(SharedLibrary, SaysWhyItCannotBeUsed) {
  const Case cases[] = {
      {"libz.so.1", "zlibVersion", ""},
      {"libz.so.1", "no_such_call", "libz.so.1 has no call no_such_call (another version?)"},
      {"liborva-not-installed.so.9", "zlibVersion", "cannot load liborva-not-installed.so.9: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.soname + std::string(" / ") + c.call);
    libs::SharedLibrary library(c.soname);
    decltype(&::zlibVersion) call = nullptr;
    library.resolve(call, c.call);
    EXPECT_EQ(library.usable(), *c.error == '\0');
    EXPECT_EQ(library.error().substr(0, std::string(c.error).size()), c.error);
    if (library.usable()) {
      ASSERT_NE(call, nullptr);
      EXPECT_STREQ(call(), zlibVersion());  // the same library the program links
    } else {
      EXPECT_EQ(call, nullptr);
    }
  }
}

TEST(SharedLibrary, TheFirstMissingCallIsTheOneReported) {
  libs::SharedLibrary library("libz.so.1");
  decltype(&::zlibVersion) a = nullptr, b = nullptr, c = nullptr;
  library.resolve(a, "zlibVersion");
  library.resolve(b, "first_missing");
  library.resolve(c, "second_missing");
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(library.error(), "libz.so.1 has no call first_missing (another version?)");
}

}  // namespace
