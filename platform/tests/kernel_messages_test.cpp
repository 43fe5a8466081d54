// FormatMessageA: system texts, buffers it allocates or is given, failures.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

namespace {

// Every system lookup here uses both flags: texts come from the system table, and inserts such as
// %1 are left as written instead of needing arguments.
constexpr DWORD kSystemFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

// Returns the system text of `code` in `language`, read through a buffer that FormatMessageA
// allocates. On failure it returns "<failed N>" with the last error, so tests can compare failures
// as plain strings.
std::string allocated_text(DWORD code, DWORD language = MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)) {
  char* buffer = nullptr;
  // ALLOCATE_BUFFER makes the call read the buffer argument as the address of a pointer, which
  // then receives the memory it allocated; the size 0 is a minimum, not a limit.
  const DWORD length = FormatMessageA(kSystemFlags | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code, language,
                                      reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
  if (length == 0) return "<failed " + std::to_string(GetLastError()) + ">";
  std::string text(buffer);
  // The returned length leaves out the terminator: "The handle is invalid.\r\n" is 24 characters
  // and the call returns 24.
  EXPECT_EQ(text.size(), length);
  // LocalFree returns null when it frees the block, so this also checks that the buffer came from
  // the local heap.
  EXPECT_EQ(LocalFree(buffer), nullptr);
  return text;
}

// Every expected text ends in "\r\n", which the lookup keeps.
TEST(KernelMessages, SystemTextsOfTheCodesInUse) {
  struct Case {
    DWORD code;
    const char* text;
  } cases[] = {
      {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
      {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
      {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
      {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command.\r\n"},
      {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
      {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller.\r\n"},
      {ERROR_CLASS_ALREADY_EXISTS, "Class already exists.\r\n"},
  };
  // Streaming the code names the failing case in the message.
  for (const auto& c : cases) EXPECT_EQ(allocated_text(c.code), c.text) << c.code;
}

TEST(KernelMessages, NoDisplayTextSaysSo) {
  // Only the phrase is checked, not the whole text.
  EXPECT_NE(allocated_text(ERROR_DEVICE_NOT_CONNECTED).find("No display could be opened"), std::string::npos);
}

// Language 0 lets the lookup choose. The French case expects the lookup to fail with
// ERROR_RESOURCE_LANG_NOT_FOUND rather than fall back to English.
TEST(KernelMessages, LanguagesWithEnglishTextsAndOthers) {
  struct Case {
    DWORD language;
    bool found;
  } cases[] = {
      {0, true},
      {LANG_USER_DEFAULT, true},
      {LANG_SYSTEM_DEFAULT, true},
      {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), true},
      {MAKELANGID(0x0c /* French */, SUBLANG_DEFAULT), false},
  };
  for (const auto& c : cases) {
    const std::string text = allocated_text(ERROR_ACCESS_DENIED, c.language);
    if (c.found) {
      EXPECT_EQ(text, "Access is denied.\r\n") << c.language;
    } else {
      EXPECT_EQ(text, "<failed " + std::to_string(ERROR_RESOURCE_LANG_NOT_FOUND) + ">") << c.language;
    }
  }
}

// The size passed counts the terminator: the 24 characters need 25. With 24 the call fails with
// ERROR_INSUFFICIENT_BUFFER and leaves the byte at index 24 untouched.
TEST(KernelMessages, CallersBufferMustHoldTextAndTerminator) {
  const std::string expected = "The handle is invalid.\r\n";
  char buffer[64];
  // Filling with 'x' shows which bytes the call wrote.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(FormatMessageA(kSystemFlags, nullptr, ERROR_INVALID_HANDLE, 0, buffer,
                           static_cast<DWORD>(expected.size() + 1), nullptr),
            expected.size());
  EXPECT_EQ(std::string(buffer), expected);

  // Clearing the last error first makes sure the error checked below came from this call.
  SetLastError(0);
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(FormatMessageA(kSystemFlags, nullptr, ERROR_INVALID_HANDLE, 0, buffer,
                           static_cast<DWORD>(expected.size()), nullptr),
            0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(buffer[expected.size()], 'x');
}

TEST(KernelMessages, AllocatedBufferIsAtLeastTheAskedSize) {
  char* buffer = nullptr;
  const DWORD length = FormatMessageA(kSystemFlags | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ERROR_SUCCESS, 0,
                                      reinterpret_cast<LPSTR>(&buffer), 500, nullptr);
  // ASSERT stops the test before LocalSize or LocalFree could run on a null pointer.
  ASSERT_GT(length, 0u);
  // With ALLOCATE_BUFFER the 500 is a minimum size for the allocation, so LocalSize may report
  // more.
  EXPECT_GE(LocalSize(buffer), 500u);
  EXPECT_EQ(LocalFree(buffer), nullptr);
}

// "no source" names neither the system nor a string, "string source" gives a null string, and "no
// buffer" gives no target.
TEST(KernelMessages, Failures) {
  char buffer[256];
  char* allocated = nullptr;
  struct Case {
    const char* what;
    DWORD flags;
    DWORD code;
    LPSTR target;
    DWORD error;
  } cases[] = {
      {"unknown code", kSystemFlags, 0xDEAD, buffer, ERROR_MR_MID_NOT_FOUND},
      {"unknown code, allocating", kSystemFlags | FORMAT_MESSAGE_ALLOCATE_BUFFER, 0xDEAD,
       reinterpret_cast<LPSTR>(&allocated), ERROR_MR_MID_NOT_FOUND},
      {"no source", FORMAT_MESSAGE_IGNORE_INSERTS, ERROR_SUCCESS, buffer, ERROR_INVALID_PARAMETER},
      {"string source", FORMAT_MESSAGE_FROM_STRING, ERROR_SUCCESS, buffer, ERROR_INVALID_PARAMETER},
      {"no buffer", kSystemFlags, ERROR_SUCCESS, nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    // Every case passes the same 256, so none of them fails for lack of room.
    EXPECT_EQ(FormatMessageA(c.flags, nullptr, c.code, 0, c.target, sizeof buffer, nullptr), 0u) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // The failed allocating call must not have stored a pointer.
  EXPECT_EQ(allocated, nullptr);
}

TEST(KernelMessages, InsertsAreKeptIgnoredOrFilled) {
  char buffer[256];
  ASSERT_GT(FormatMessageA(kSystemFlags, nullptr, ERROR_MR_MID_NOT_FOUND, 0, buffer, sizeof buffer, nullptr), 0u);
  // This text carries its own inserts, so it serves to test insert handling.
  EXPECT_NE(std::string(buffer).find("0x%1"), std::string::npos);

  // Without IGNORE_INSERTS a text with inserts needs its arguments.
  SetLastError(0);
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_MR_MID_NOT_FOUND, 0, buffer, sizeof buffer,
                           nullptr),
            0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // ARGUMENT_ARRAY makes the last argument an array of DWORD_PTR values instead of a va_list. Each
  // insert here is read as a string pointer, so %1 gives "1F" and %2 gives "System".
  DWORD_PTR arguments[] = {reinterpret_cast<DWORD_PTR>("1F"), reinterpret_cast<DWORD_PTR>("System")};
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY, nullptr,
                           ERROR_MR_MID_NOT_FOUND, 0, buffer, sizeof buffer, reinterpret_cast<va_list*>(arguments)),
            0u);
  EXPECT_EQ(std::string(buffer),
            "The system cannot find message text for message number 0x1F in the message file for System.\r\n");
}

}  // namespace
