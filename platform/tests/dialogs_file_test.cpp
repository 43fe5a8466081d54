// GetOpenFileNameA and GetSaveFileNameA through the desktop's file chooser,
// answered as a user would: a path typed and Enter, or Escape.
#include "dialog_driver.h"

#include <windows.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <string>

namespace {

using dialogtest::DialogDriver;

// A fresh folder per test, so the chooser's completion finds nothing to add.
std::string fresh_folder(const char* name) {
  // The process id and the test's name keep runs and tests apart. mkdir's result is not checked,
  // so a folder already there under that name is used as it is.
  std::string folder = ::testing::TempDir() + "dialogs_" + std::to_string(getpid()) + "_" + name;
  mkdir(folder.c_str(), 0700);
  return folder;
}

// What one dialog call left behind, copied out of its thread: the return value,
// CommDlgExtendedError read right after the call, the name buffer, and nFileOffset and
// nFileExtension, which index into file.
struct DialogResult {
  BOOL ok;
  DWORD error;
  std::string file;
  WORD offset, extension;
};

// Runs the dialog on a thread of its own so the test's thread is free to drive the window, and
// get() blocks until the dialog returns. A future from std::async also waits in its destructor, so
// a test that stops early still waits for the dialog to close. The lambda copies the folder and
// filter pointers, not the strings, so the caller keeps them alive.
std::future<DialogResult> show(bool save, DWORD flags, const char* folder = nullptr,
                               const char* filter = "Bitmap files (*.bmp)\0*.BMP\0") {
  return std::async(std::launch::async, [=] {
    char name[MAX_PATH + 1] = {};
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    ofn.Flags = flags;
    ofn.lpstrInitialDir = folder;
    BOOL ok = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    // CommDlgExtendedError is read on the dialog's own thread, straight after the call.
    return DialogResult{ok, CommDlgExtendedError(), name, ofn.nFileOffset, ofn.nFileExtension};
  });
}

class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display: run under scripts/with-xvfb.sh";
    ASSERT_TRUE(driver.ok());
  }
  DialogDriver driver;
};

TEST_F(FileDialogs, SaveAnswersTheTypedPath) {
  const std::string path = fresh_folder("save") + "/picture.bmp";
  auto result = show(true, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);
  ::Window dialog = driver.wait_for_window("Save As");
  ASSERT_NE(dialog, 0u) << "the save dialog did not appear";
  driver.type(dialog, path);
  // Enter is repeated until the window is gone, because the chooser may ignore it while it still
  // looks at the typed folder.
  ASSERT_TRUE(driver.press_until(dialog, "Return", [&] { return !driver.shown(dialog); }));
  DialogResult r = result.get();
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.error, 0u);
  EXPECT_EQ(r.file, path);
  // For a path ending in /save/picture.bmp, nFileOffset points at the p of picture and
  // nFileExtension just past the dot, which gives picture.bmp and bmp.
  EXPECT_EQ(r.file.substr(r.offset), "picture.bmp");
  EXPECT_EQ(r.file.substr(r.extension), "bmp");
}

TEST_F(FileDialogs, EscapeCancelsWithoutAnError) {
  // Save, then open, one after the other: get() waits for each dialog to close before the next one
  // is started.
  for (bool save : {true, false}) {
    auto result = show(save, 0);
    ::Window dialog = driver.wait_for_window(save ? "Save As" : "Open");
    ASSERT_NE(dialog, 0u);
    driver.key(dialog, "Escape");
    DialogResult r = result.get();
    EXPECT_FALSE(r.ok) << save;
    EXPECT_EQ(r.error, 0u) << save;
    EXPECT_TRUE(r.file.empty());
  }
}

TEST_F(FileDialogs, OpenAnswersAnExistingFile) {
  const std::string folder = fresh_folder("open");
  const std::string path = folder + "/shot.bmp";
  // Creates the file so that OFN_FILEMUSTEXIST has something to find.
  std::ofstream(path) << "BM";
  auto result = show(false, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, folder.c_str());
  ::Window dialog = driver.wait_for_window("Open");
  ASSERT_NE(dialog, 0u);
  // Into the location field, over whatever the chooser wrote there from the
  // folder's list: Ctrl+A first, as a user replaces a suggestion.
  driver.key(dialog, "a", false, true);
  driver.type(dialog, path);
  ASSERT_TRUE(driver.press_until(dialog, "Return", [&] { return !driver.shown(dialog); }));
  DialogResult r = result.get();
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.file, path);
}

// A name the flags rule out is refused in a message over the dialog, which
// stays for another choice; here the user then gives up.
TEST_F(FileDialogs, OpenRefusesWhatTheFlagsSayMustExist) {
  const std::string folder = fresh_folder("must_exist");
  const struct {
    DWORD flags;
    std::string path;
  } cases[] = {
      {OFN_FILEMUSTEXIST, folder + "/missing.bmp"},
      {OFN_PATHMUSTEXIST, folder + "/no_such_folder/shot.bmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto result = show(false, c.flags, folder.c_str());
    ::Window dialog = driver.wait_for_window("Open");
    ASSERT_NE(dialog, 0u);
    driver.key(dialog, "a", false, true);
    driver.type(dialog, c.path);
    // The windows shown before Enter, so that the refusal message is the only new window the check
    // below can find.
    const auto before = driver.viewable_toplevels();
    ::Window refusal = 0;
    ASSERT_TRUE(driver.press_until(dialog, "Return", [&] {
      // With a zero time-out, wait_for looks once. The check also ends when the future is ready,
      // which means the dialog took the name, so press_until stops pressing then.
      refusal = driver.wait_for_new_window(before, std::chrono::seconds(0));
      return refusal != 0 || result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    }));
    // press_until returns true with refusal 0 only once the future is ready, so get() here does
    // not block.
    ASSERT_NE(refusal, 0u) << "the dialog took the name: " << (result.valid() ? result.get().file : "");
    EXPECT_TRUE(driver.shown(dialog)) << "the dialog stays for another choice";
    ASSERT_TRUE(driver.press_until(refusal, "Return", [&] { return !driver.shown(refusal); }));
    driver.key(dialog, "Escape");
    DialogResult r = result.get();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, 0u);
  }
}

TEST_F(FileDialogs, ReplacingAFileIsConfirmedFirst) {
  const std::string path = fresh_folder("replace") + "/old.bmp";
  std::ofstream(path) << "BM";
  auto result = show(true, OFN_OVERWRITEPROMPT);
  ::Window dialog = driver.wait_for_window("Save As");
  ASSERT_NE(dialog, 0u);
  driver.type(dialog, path);
  const auto before = driver.viewable_toplevels();
  ::Window question = 0;
  ASSERT_TRUE(driver.press_until(dialog, "Return", [&] {
    question = driver.wait_for_new_window(before, std::chrono::seconds(0));
    return question != 0;
  })) << "no confirmation was asked";
  // Still pending while the question is shown: the dialog gives no answer until the replacement is
  // confirmed.
  EXPECT_EQ(result.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout) << "answered before confirming";
  ASSERT_TRUE(driver.press_until(question, "r", [&] {  // Alt+R: _Replace
    return result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
  }, true));
  DialogResult r = result.get();
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.file, path);
}

TEST(FileDialogsWithoutDisplay, CallsFailCleanly) {
  if (!getenv("DISPLAY")) GTEST_SKIP() << "runs under scripts/with-xvfb.sh, to try a display nobody serves";
  // Saved so that later tests in this process get the real display back. The skip above makes sure
  // there is one to save.
  const std::string saved = getenv("DISPLAY");
  for (const char* display : {"", ":987"}) {  // none, and one nobody serves
    setenv("DISPLAY", display, 1);
    DialogResult r = show(true, 0).get();
    EXPECT_FALSE(r.ok) << display;
    EXPECT_EQ(r.error, static_cast<DWORD>(CDERR_DIALOGFAILURE)) << display;
  }
  setenv("DISPLAY", saved.c_str(), 1);
}

// A structure size other than sizeof(OPENFILENAMEA) makes the call fail with CDERR_STRUCTSIZE.
TEST(FileDialogRecord, WrongSizeIsRefused) {
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

}  // namespace
