// Printing a window: printimage and the system menu's print commands, with
// a private CUPS scheduler taking the jobs and pdftoppm reading them back.
// The print dialog is answered by a stand-in, except in one test that uses
// the desktop's own; the menu is the real one.
#include <gtest/gtest.h>
// gtest before Xlib: Xlib's macros (None, Bool) break gtest's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <bgi/graphics.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bgi/winbgitypes.h"
#include "bgi_test_support.h"
#include "dialog_driver.h"
#include "print_test_support.h"

using printtest::FakeDialog;
using printtest::PrivateCups;

namespace {

constexpr UINT_PTR kPrint2Command = 1;  // "Print 2\" wide..."

HWND current_hwnd() { return BGI__WindowTable[getcurrentwindow()]; }

// Keys through the X server, as a user types them: chords are pressed in
// order and released in reverse.
class Keyboard {
 public:
  Keyboard() : display_(XOpenDisplay(nullptr)) {}
  ~Keyboard() {
    if (display_) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }
  void chord(const std::vector<const char*>& keysyms) {
    std::vector<KeyCode> codes;
    for (const char* name : keysyms) codes.push_back(XKeysymToKeycode(display_, XStringToKeysym(name)));
    for (KeyCode code : codes) XTestFakeKeyEvent(display_, code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(display_, *it, False, CurrentTime);
    XSync(display_, False);
  }
  // Waits until a menu popup (a mapped override-redirect window) is shown
  // and holds the keyboard, or, with `shown` false, until none is shown.
  bool wait_for_menu(bool shown) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (shown ? !(menu_shown() && keyboard_taken()) : menu_shown()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // Waits until the keyboard focus is in `frame` (the frame or a window
  // inside it).
  bool wait_for_focus(::Window frame) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!focus_in(frame)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  bool focus(::Window frame) {
    XSetInputFocus(display_, frame, RevertToParent, CurrentTime);
    return wait_for_focus(frame);
  }

 private:
  bool focus_in(::Window frame) {
    ::Window w;
    int revert;
    XGetInputFocus(display_, &w, &revert);
    while (w && w != PointerRoot) {
      if (w == frame) return true;
      ::Window root, parent, *children = nullptr;
      unsigned int n = 0;
      if (!XQueryTree(display_, w, &root, &parent, &children, &n)) return false;
      if (children) XFree(children);
      if (parent == root) return false;
      w = parent;
    }
    return false;
  }
  // Another client's grab makes ours fail.
  bool keyboard_taken() {
    int status = XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync,
                               CurrentTime);
    if (status == GrabSuccess) XUngrabKeyboard(display_, CurrentTime);
    XSync(display_, False);
    return status == AlreadyGrabbed;
  }
  bool menu_shown() {
    ::Window root_return, parent, *children = nullptr;
    unsigned int n = 0;
    bool found = false;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children, &n)) {
      for (unsigned int i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display_, children[i], &a))
          found = a.override_redirect && a.map_state == IsViewable;
      }
      if (children) XFree(children);
    }
    return found;
  }

  Display* display_;
};

struct Placement {
  int left, top, width, height;
};

// Where the picture and the caption landed on the first page, in printer dots.
struct Printed {
  std::vector<int> image;    // ink box of the picture
  std::vector<int> caption;  // ink box above it
  uint32_t image_corner = 0; // colour just inside the picture's top-left corner
  int page_width = 0, page_height = 0;
};

// The first page as a reader renders it at the printer's resolution (the
// part of it where the window prints), and the paper size it names.
Printed read_job(const printtest::Job& job, int image_top_guess, int dpi_x = 600, int dpi_y = 600) {
  Printed p;
  if (job.data.find("/MediaBox [0 0 612.0000 792.0000]") != std::string::npos) {
    p.page_width = static_cast<int>(8.5 * dpi_x);
    p.page_height = 11 * dpi_y;
  }
  auto page = printtest::render_pdf_page(job.data, 1, dpi_x, dpi_y, 0, 0, 8 * dpi_x, 6 * dpi_y);
  if (!page) return p;
  p.image = page->ink_box(0, image_top_guess, page->width - 1, page->height - 1);
  p.caption = page->ink_box(0, 0, page->width - 1, image_top_guess - 1);
  if (p.image[0] >= 0) p.image_corner = page->at(p.image[0] + 2, p.image[1] + 2);
  return p;
}

std::vector<int> box(const Placement& at) {
  return {at.left, at.top, at.left + at.width - 1, at.top + at.height - 1};
}

// A reader's renderer may blend an image's far edges into the next dot: the
// ink box is where it should be when every side is within one dot of it.
::testing::AssertionResult within_a_dot(const std::vector<int>& printed, const std::vector<int>& expected) {
  bool near = printed.size() == expected.size();
  for (size_t i = 0; near && i < printed.size(); ++i) near = std::abs(printed[i] - expected[i]) <= 1;
  if (near) return ::testing::AssertionSuccess();
  auto text = [](const std::vector<int>& v) {
    std::string s;
    for (int x : v) s += std::to_string(x) + " ";
    return s;
  };
  return ::testing::AssertionFailure() << "printed at " << text(printed) << "instead of " << text(expected);
}

}  // namespace

// A 640 x 480 window printed 2" wide with 3/4" borders: the picture is
// 2" x 1.5" whatever the printer's two resolutions, a quarter inch below the
// caption when there is one.
TEST(PrintImage, TheShownPagePrintsTwoInchesWideBelowItsCaption) {
  struct Case {
    const char* caption;
    int dpi_x, dpi_y;
    Placement image;
    int caption_top;  // -1: none
  };
  const Case cases[] = {
      {"Till 1", 600, 600, {450, 600, 1200, 900}, 450},
      {"Till 1", 600, 300, {450, 300, 1200, 450}, 225},
      {"", 600, 600, {450, 450, 1200, 900}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("caption \"") + c.caption + "\" at " + std::to_string(c.dpi_x) + " x " +
                 std::to_string(c.dpi_y) + " dpi");
    PrivateCups cups({{"office", true}});
    ASSERT_EQ(cups.error(), "");
    FakeDialog dialog;
    dialog.dpi_x = c.dpi_x;
    dialog.dpi_y = c.dpi_y;

    initwindow(640, 480, c.caption, 0, 0, true);  // double-buffered: page 0 shown, page 1 drawn on
    setactivepage(0);
    setfillstyle(SOLID_FILL, RED);
    bar(0, 0, 64, 48);
    setactivepage(1);
    setfillstyle(SOLID_FILL, GREEN);
    bar(0, 0, 640, 480);
    PostMessageA(current_hwnd(), WM_SYSCOMMAND, kPrint2Command, 0);

    auto job = cups.wait_for_job(1);
    closegraph();
    ASSERT_TRUE(job) << "no job reached the printer";
    EXPECT_EQ(job->title, "Windows BGI");
    EXPECT_EQ(job->content_type, "application/pdf");
    Printed printed = read_job(*job, c.image.top - 10, c.dpi_x, c.dpi_y);
    EXPECT_EQ(printed.page_width, 8.5 * c.dpi_x) << "Letter, the printable area of a raw queue";
    EXPECT_EQ(printed.page_height, 11 * c.dpi_y);
    EXPECT_TRUE(within_a_dot(printed.image, box(c.image)));
    EXPECT_EQ(printed.image_corner, 0x800000u) << "the shown page (0), not the one drawn on";
    if (c.caption_top < 0) {
      EXPECT_EQ(printed.caption[0], -1) << "no caption, nothing above the picture";
    } else {
      EXPECT_GE(printed.caption[0], c.image.left);
      EXPECT_GE(printed.caption[1], c.caption_top);
      EXPECT_LT(printed.caption[3], c.image.top);
    }
  }
}

// Right to left, the copy still starts at `left`: columns 100 to 200.
TEST(PrintImage, AReversedRectangleCopiesFromLeft) {
  PrivateCups cups({{"office", true}});
  ASSERT_EQ(cups.error(), "");
  FakeDialog dialog;
  dialog.dpi_x = dialog.dpi_y = 600;
  initwindow(640, 480, "Stripes");
  setfillstyle(SOLID_FILL, BLUE);
  bar(100, 0, 201, 480);
  // One window pixel to one printer dot: 101 pixels are 101/600 inch (a
  // hair more, so the products do not truncate to 100).
  printimage("", 101.0 / 600.0 + 1e-9, 0.75, 0.75, 100, 0, 0, 479, true, nullptr);
  auto job = cups.wait_for_job(1);
  closegraph();
  ASSERT_TRUE(job);
  auto page = printtest::render_pdf_page(job->data, 1, 600, 600, 0, 0, 1000, 1000);
  ASSERT_TRUE(page) << "pdftoppm could not read the job";
  EXPECT_TRUE(within_a_dot(page->ink_box(0, 0, 999, 999), {450, 450, 550, 929}));
  EXPECT_EQ(page->at(450, 700), 0x000080u) << "blue: column 100";
  EXPECT_EQ(page->at(550, 700), 0x000080u) << "blue: column 200";
}

// Through the window's own system menu: Alt+Space, down to the item, Enter.
// The second print opens on the first choice; a cancelled dialog prints nothing.
TEST(PrintImage, TheSystemMenuPrintsAndRemembersThePrinter) {
  PrivateCups cups({{"office", true}, {"back"}});
  ASSERT_EQ(cups.error(), "");
  Keyboard keys;
  ASSERT_TRUE(keys.ok()) << "no X display";
  bgitest::XServer server;
  FakeDialog dialog;
  dialog.pick = "back";
  dialog.dpi_x = dialog.dpi_y = 600;

  initwindow(640, 480, "Menu print");
  initwindow(200, 100, "Other window");  // now the current one, and focused when shown
  ASSERT_TRUE(keys.wait_for_focus(server.frame("Other window"))) << "the second window never took the focus";
  auto choose = [&](int downs) {
    ASSERT_TRUE(keys.focus(server.frame("Menu print"))) << "cannot focus the window to print";
    keys.chord({"Alt_L", "space"});
    ASSERT_TRUE(keys.wait_for_menu(true)) << "the system menu did not open";
    for (int i = 0; i < downs; ++i) keys.chord({"Down"});
    keys.chord({"Return"});
    ASSERT_TRUE(keys.wait_for_menu(false)) << "the system menu did not close";
  };
  choose(2);  // Close, Save image as..., Print 2" wide...
  auto first = cups.wait_for_job(1);
  ASSERT_TRUE(first) << "the menu command printed nothing";
  EXPECT_EQ(dialog.opened_on, "office") << "the first dialog opens on the default printer";
  EXPECT_TRUE(within_a_dot(read_job(*first, 590).image, box({450, 600, 1200, 900})));

  dialog.pick.clear();
  dialog.dpi_x = dialog.dpi_y = 0;
  dialog.result = print::DialogResult::Cancelled;
  choose(4);  // Print 7" wide..., cancelled
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (dialog.calls < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(dialog.calls.load(), 2) << "the cancelled command showed no dialog";
  dialog.result = print::DialogResult::Chosen;
  choose(3);  // Print 4.5" wide...
  auto second = cups.wait_for_job(2);
  closegraph();
  ASSERT_TRUE(second);
  EXPECT_EQ(dialog.calls.load(), 3);
  EXPECT_EQ(dialog.opened_on, "back") << "the dialog opens on the last choice";
  EXPECT_EQ(dialog.opened_dpi_x, 600);
  EXPECT_TRUE(within_a_dot(read_job(*second, 590).image, box({450, 600, 2700, 2025})));
  EXPECT_EQ(cups.jobs_written(), 2) << "the cancelled dialog sent nothing";
}

// Two windows' menus used at once: their threads take turns with the printer
// choice, and both pictures print.
TEST(PrintImage, TwoWindowsPrintingAtOnceBothPrint) {
  PrivateCups cups({{"office", true}});
  ASSERT_EQ(cups.error(), "");
  FakeDialog dialog;
  dialog.pick = "office";  // whatever an earlier test in this process chose
  dialog.dpi_x = dialog.dpi_y = 300;
  dialog.delay = std::chrono::milliseconds(100);
  initwindow(640, 480, "First");
  HWND first = current_hwnd();
  initwindow(320, 240, "Second");
  HWND second = current_hwnd();
  PostMessageA(first, WM_SYSCOMMAND, kPrint2Command, 0);
  PostMessageA(second, WM_SYSCOMMAND, kPrint2Command, 0);
  auto one = cups.wait_for_job(1), two = cups.wait_for_job(2);
  closegraph();
  ASSERT_TRUE(one);
  ASSERT_TRUE(two);
  EXPECT_EQ(dialog.calls.load(), 2);
  EXPECT_EQ(dialog.most_open.load(), 1) << "the two dialogs were open at once";
  // 2" at 300 dpi: 600 x 450 dots for either window, below its caption.
  EXPECT_TRUE(within_a_dot(read_job(*one, 290, 300, 300).image, box({225, 300, 600, 450})));
  EXPECT_TRUE(within_a_dot(read_job(*two, 290, 300, 300).image, box({225, 300, 600, 450})));
}

// The whole way as a user goes: the system menu, the desktop's print dialog
// (a printer's name typed, Enter), the job; then a print cancelled with
// Escape sends nothing.
TEST(PrintImage, TheSystemMenuPrintsThroughTheDesktopsPrintDialog) {
  PrivateCups cups({{"office", true}, {"desk"}});
  ASSERT_EQ(cups.error(), "");
  Keyboard keys;
  ASSERT_TRUE(keys.ok()) << "no X display";
  dialogtest::DialogDriver driver;
  ASSERT_TRUE(driver.ok());
  bgitest::XServer server;
  initwindow(640, 480, "Desktop dialog");
  ASSERT_TRUE(keys.wait_for_focus(server.frame("Desktop dialog"))) << "the window never took the focus";
  auto choose = [&](int downs) {
    ASSERT_TRUE(keys.focus(server.frame("Desktop dialog"))) << "cannot focus the window to print";
    keys.chord({"Alt_L", "space"});
    ASSERT_TRUE(keys.wait_for_menu(true)) << "the system menu did not open";
    for (int i = 0; i < downs; ++i) keys.chord({"Down"});
    keys.chord({"Return"});
    ASSERT_TRUE(keys.wait_for_menu(false)) << "the system menu did not close";
  };
  choose(2);  // Close, Save image as..., Print 2" wide...
  ::Window dialog = driver.wait_for_window("Print", std::chrono::seconds(60));
  ASSERT_NE(dialog, 0u) << "the print dialog did not appear";
  driver.type(dialog, "desk");
  ASSERT_TRUE(driver.press_until(dialog, "Return", [&] { return !driver.shown(dialog); }, false,
                                 std::chrono::seconds(60)));
  auto job = cups.wait_for_job(1);
  ASSERT_TRUE(job) << "the menu command printed nothing";
  // "desk" names no resolution: 2" at 300 dpi, 600 x 450 dots below the caption.
  EXPECT_TRUE(within_a_dot(read_job(*job, 290, 300, 300).image, box({225, 300, 600, 450})));

  choose(4);  // Print 7" wide..., cancelled
  dialog = driver.wait_for_window("Print", std::chrono::seconds(60));
  ASSERT_NE(dialog, 0u) << "the second print dialog did not appear";
  driver.key(dialog, "Escape");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (driver.shown(dialog) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(driver.shown(dialog)) << "Escape did not close the dialog";
  EXPECT_FALSE(cups.wait_for_job(2, std::chrono::seconds(2))) << "the cancelled print sent a job";
  closegraph();
  EXPECT_EQ(cups.jobs_written(), 1);
}
