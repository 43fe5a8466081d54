// File handles: create dispositions, reading and writing, size and position.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Each test gets a fresh folder made by mkdtemp, and TearDown removes it with everything in it, so
// the tests never see each other's files.
class KernelFiles : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so after the call pattern holds the real folder name.
    char pattern[] = "/tmp/kernel-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string path(const char* name) const { return (folder_ / name).string(); }
  // The temporary ofstream is flushed and closed at the end of the statement, so a following
  // CreateFileA sees the bytes.
  void put(const char* name, const std::string& bytes) const { std::ofstream(path(name), std::ios::binary) << bytes; }
  // A missing file opens as a failed stream and gives an empty string.
  std::string contents(const char* name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path folder_;
};

TEST_F(KernelFiles, WrittenBytesReadBack) {
  HANDLE out = CreateFileA(path("a.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(out, "BM header", 9, &written, nullptr));
  EXPECT_EQ(written, 9u);
  EXPECT_TRUE(CloseHandle(out));

  HANDLE in = CreateFileA(path("a.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(in, INVALID_HANDLE_VALUE);
  // high starts at 99 to show that GetFileSize writes the upper 32 bits, which are 0 for 9 bytes.
  DWORD high = 99;
  EXPECT_EQ(GetFileSize(in, &high), 9u);
  EXPECT_EQ(high, 0u);
  char buffer[32] = {};
  DWORD read = 0;
  // Asking for more than is left reads to the end; at the end a read gives 0 bytes and succeeds.
  EXPECT_TRUE(ReadFile(in, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "BM header");
  EXPECT_TRUE(ReadFile(in, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(SetFilePointer(in, 3, nullptr, FILE_BEGIN), 3u);
  EXPECT_TRUE(ReadFile(in, buffer, 6, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "header");
  // 9 bytes minus 2 from the end gives position 7.
  EXPECT_EQ(SetFilePointer(in, -2, nullptr, FILE_END), 7u);
  SetLastError(0);
  // From 7, moving -100 would reach -93. The move is refused, the call returns
  // INVALID_SET_FILE_POINTER, and the last error is set.
  EXPECT_EQ(SetFilePointer(in, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  // A file opened for reading only refuses writes.
  SetLastError(0);
  EXPECT_FALSE(WriteFile(in, "x", 1, &written, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(in);
}

// Each disposition is tried with no file and with a file holding "old". error is the last error
// even on success: CREATE_ALWAYS and OPEN_ALWAYS succeed over an existing file and still report
// ERROR_ALREADY_EXISTS. A null contents_after means the file must not exist afterwards.
TEST_F(KernelFiles, CreationDispositions) {
  struct Case {
    DWORD disposition;
    bool exists_before;
    bool opens;
    DWORD error;  // last error after the call
    const char* contents_after;
  } cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " exists " << c.exists_before);
    // remove returns false without throwing when the file is absent, as it is on the first case.
    std::filesystem::remove(path("f"));
    if (c.exists_before) put("f", "old");
    // The last error is set to 12345 first, so a call that leaves it untouched fails the cases
    // expecting ERROR_SUCCESS.
    SetLastError(12345);
    HANDLE file = CreateFileA(path("f").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
    EXPECT_EQ(GetLastError(), c.error);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (c.contents_after) {
      EXPECT_EQ(contents("f"), c.contents_after);
    } else {
      EXPECT_FALSE(std::filesystem::exists(path("f")));
    }
  }
}

// A missing parent folder gives ERROR_PATH_NOT_FOUND, while a missing file in an existing folder
// gives ERROR_FILE_NOT_FOUND. A folder opened as a file is refused with access denied, and
// disposition 0 is not a valid disposition.
TEST_F(KernelFiles, RefusedOpensAndHandles) {
  struct Case {
    std::string name;
    DWORD access;
    DWORD disposition;
    DWORD error;
  } cases[] = {
      {path("missing/dir/f"), GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {path("missing"), GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {folder_.string(), GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {path("f"), GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateFileA(c.name.c_str(), c.access, 0, nullptr, c.disposition, 0, nullptr), INVALID_HANDLE_VALUE)
        << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }

  // A file handle is no waitable object; an event is no file.
  put("f", "x");
  HANDLE file = CreateFileA(path("f").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  SetLastError(0);
  EXPECT_EQ(WaitForSingleObject(file, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(file);
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  char byte;
  // read starts at 5 to show that a failed ReadFile still sets it to 0.
  DWORD read = 5;
  SetLastError(0);
  EXPECT_FALSE(ReadFile(event, &byte, 1, &read, nullptr));
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // GetFileSize on a handle that is no file returns INVALID_FILE_SIZE.
  EXPECT_EQ(GetFileSize(event, nullptr), INVALID_FILE_SIZE);
  CloseHandle(event);
}

}  // namespace
