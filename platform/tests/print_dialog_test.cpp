// PrintDlgA through the desktop's print dialog (GTK's, in the dialog helper),
// listing a private CUPS scheduler's printers and answered with keys as a
// user would: a printer's name typed and Enter, or Escape.
#include "dialog_driver.h"

#include <string.h>
#include <windows.h>

#include <chrono>
#include <future>
#include <string>

#include "print_test_support.h"

using dialogtest::DialogDriver;
using printtest::PrivateCups;

namespace {

// Drives PrintDlgA through the real desktop dialog: the call runs on its own thread while the test
// finds the dialog window and sends it keys. The test then checks what comes back. A typed printer
// name comes back in DEVNAMES and in a printer DC, and a page printed on that DC reaches the
// private scheduler as a PDF job. Handing the returned handles to a second call opens the dialog
// on that printer. Escape returns FALSE with no handles and no error, and a missing or unserved
// display fails with CDERR_DIALOGFAILURE.
struct Outcome {
  BOOL ok;
  DWORD error;
  PRINTDLGA pd;
};

// PrintDlgA on its own thread, opening on what `pd` remembers.
std::future<Outcome> show_print_dialog(PRINTDLGA pd) {
  // std::launch::async forces a new thread, so PrintDlgA blocks there while the main thread drives
  // the dialog. The record is captured by value and returned in the Outcome.
  return std::async(std::launch::async, [pd]() mutable {
    // Size and flags are set here for every call, so callers fill in only the handles they want
    // remembered.
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_RETURNDC;
    const BOOL ok = PrintDlgA(&pd);
    return Outcome{ok, CommDlgExtendedError(), pd};
  });
}

std::string device_name(HGLOBAL devnames) {
  auto* base = static_cast<const char*>(GlobalLock(devnames));
  // wDeviceOffset is a byte offset from the start of the locked block to the NUL-terminated device
  // name, which is copied before unlocking.
  std::string name = base + reinterpret_cast<const DEVNAMES*>(base)->wDeviceOffset;
  GlobalUnlock(devnames);
  return name;
}

// One page with a black square on it, handed to CUPS as job `title`.
bool print_square(HDC dc, const char* title) {
  DOCINFOA doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = title;
  // StartDocA and StartPage return a value of 0 or less on failure, and the function gives up
  // before drawing.
  if (StartDocA(dc, &doc) <= 0 || StartPage(dc) <= 0) return false;
  // The rectangle's right and bottom edges are exclusive, so the ink box checked later is 100 to
  // 399.
  RECT square = {100, 100, 400, 400};
  FillRect(dc, &square, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  return EndPage(dc) > 0 && EndDoc(dc) > 0;
}

class PrintDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display: run under scripts/with-xvfb.sh";
    ASSERT_TRUE(driver.ok());
  }
  DialogDriver driver;
};

constexpr auto kDialogTimeout = std::chrono::seconds(60);

TEST_F(PrintDialog, TypedPrinterIsChosenAndPrintsThenTheNextDialogOpensOnIt) {
  // "front" is the default, so finding "back" in the result shows that the typed name was taken.
  PrivateCups cups({{"front", true}, {"back"}});
  ASSERT_EQ(cups.error(), "") << "no private scheduler";

  auto first = show_print_dialog(PRINTDLGA{});
  ::Window dialog = driver.wait_for_window("Print", kDialogTimeout);
  ASSERT_NE(dialog, 0u) << "the print dialog did not appear";
  // The printer list has the keyboard and searches as one types.
  driver.type(dialog, "back");
  ASSERT_TRUE(driver.press_until(dialog, "Return", [&] { return !driver.shown(dialog); }, false, kDialogTimeout))
      << "the dialog did not take the printer";
  Outcome chosen = first.get();
  ASSERT_TRUE(chosen.ok) << "CommDlgExtendedError " << chosen.error;
  EXPECT_EQ(chosen.error, 0u);
  ASSERT_NE(chosen.pd.hDevNames, nullptr);
  EXPECT_EQ(device_name(chosen.pd.hDevNames), "back");
  ASSERT_NE(chosen.pd.hDC, nullptr);
  // The test's raw queues name no resolution or paper: 300 dpi, US Letter.
  EXPECT_EQ(GetDeviceCaps(chosen.pd.hDC, LOGPIXELSX), 300);
  // 8.5 and 11 inches at 300 dpi.
  EXPECT_EQ(GetDeviceCaps(chosen.pd.hDC, PHYSICALWIDTH), 2550);
  EXPECT_EQ(GetDeviceCaps(chosen.pd.hDC, PHYSICALHEIGHT), 3300);

  ASSERT_TRUE(print_square(chosen.pd.hDC, "chosen in the dialog"));
  auto job = cups.wait_for_job(1);
  ASSERT_TRUE(job) << "no job arrived";
  EXPECT_EQ(job->title, "chosen in the dialog");
  EXPECT_EQ(job->data.compare(0, 5, "%PDF-"), 0);
  auto page = printtest::pdf_page_image(job->data, 1);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->ink_box(0, 0, page->width - 1, page->height - 1), (std::vector<int>{100, 100, 399, 399}));
  DeleteDC(chosen.pd.hDC);

  // The second dialog opens on "back": Enter alone keeps it.
  PRINTDLGA remembered{};
  // Only the remembered handles are passed on; show_print_dialog sets the size and PD_RETURNDC.
  remembered.hDevMode = chosen.pd.hDevMode;
  remembered.hDevNames = chosen.pd.hDevNames;
  auto second = show_print_dialog(remembered);
  dialog = driver.wait_for_window("Print", kDialogTimeout);
  ASSERT_NE(dialog, 0u);
  ASSERT_TRUE(driver.press_until(dialog, "Return", [&] { return !driver.shown(dialog); }, false, kDialogTimeout));
  Outcome again = second.get();
  ASSERT_TRUE(again.ok) << "CommDlgExtendedError " << again.error;
  EXPECT_EQ(device_name(again.pd.hDevNames), "back");
  DeleteDC(again.pd.hDC);
  GlobalFree(again.pd.hDevMode);
  GlobalFree(again.pd.hDevNames);
}

TEST_F(PrintDialog, EscapeCancelsSendsNothingAndKeepsTheRecord) {
  PrivateCups cups({{"front", true}, {"back"}});
  ASSERT_EQ(cups.error(), "") << "no private scheduler";
  auto result = show_print_dialog(PRINTDLGA{});
  ::Window dialog = driver.wait_for_window("Print", kDialogTimeout);
  ASSERT_NE(dialog, 0u) << "the print dialog did not appear";
  driver.key(dialog, "Escape");
  // The bounded wait turns a dialog that ignores Escape into a failure instead of a hang.
  ASSERT_EQ(result.wait_for(kDialogTimeout), std::future_status::ready) << "Escape did not end the dialog";
  Outcome r = result.get();
  EXPECT_FALSE(r.ok);
  // An extended error of 0 tells a cancel apart from a failed call.
  EXPECT_EQ(r.error, 0u) << "a cancelled dialog is no error";
  EXPECT_EQ(r.pd.hDC, nullptr);
  EXPECT_EQ(r.pd.hDevMode, nullptr);
  EXPECT_EQ(r.pd.hDevNames, nullptr);
  EXPECT_FALSE(cups.wait_for_job(1, std::chrono::milliseconds(500))) << "a cancelled dialog sent a job";
  EXPECT_EQ(cups.jobs_written(), 0);
}

TEST(PrintDialogWithoutDisplay, FailsAtOnceWithADialogFailure) {
  if (!getenv("DISPLAY")) GTEST_SKIP() << "runs under scripts/with-xvfb.sh, to try a display nobody serves";
  PrivateCups cups({{"front", true}});
  ASSERT_EQ(cups.error(), "") << "no private scheduler";
  // The value is copied into a string because setenv may invalidate the pointer getenv returned.
  const std::string saved = getenv("DISPLAY");
  for (const char* display : {"", ":987"}) {  // none, and one nobody serves
    setenv("DISPLAY", display, 1);
    auto result = show_print_dialog(PRINTDLGA{});
    // With no usable display the call has to fail within 30 seconds rather than wait on a window.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready) << display;
    Outcome r = result.get();
    EXPECT_FALSE(r.ok) << display;
    EXPECT_EQ(r.error, static_cast<DWORD>(CDERR_DIALOGFAILURE)) << display;
    EXPECT_EQ(r.pd.hDevNames, nullptr) << display;
  }
  setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
