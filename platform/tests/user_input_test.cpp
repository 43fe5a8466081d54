// Keyboard and mouse input sent through the X server (XTest), closing from
// the window manager protocol, the system menu and dragging a frameless window.

#include "user_test_support.h"

#include <X11/Xatom.h>

using namespace usertest;

namespace {

// A shown window with the keyboard focus and the pointer over it.
struct Shown {
  // Members are built in declaration order, so the Win32 window exists before the X connection
  // opens. The constructor waits until the client is viewable and its first WM_PAINT has been
  // handled, and only then reads the origin. The pointer is placed 5 pixels inside the client's
  // corner so that it rests over the window before focus is given.
  explicit Shown(WindowSetup setup) : win(setup) {
    // When creation failed, frame, client and origin stay 0, and the caller's
    // ASSERT_TRUE(s.win.ok()) reports create_error().
    if (!win.ok()) return;
    frame = x.frame(setup.title);
    // client is the first child the server lists under the frame; it is 0 when the frame was not
    // found.
    client = x.client(frame);
    x.wait_viewable(client);
    win.wait_message(WM_PAINT);
    origin = x.origin(client);
    x.move_to(origin.x + 5, origin.y + 5);
    x.focus(frame);
  }
  TestWindow win;
  XServer x;
  ::Window frame = 0, client = 0;
  POINT origin{};
};

// Keeps the log's order and copies each entry whose message is in kinds; for example, {WM_KEYDOWN}
// over a log of KEYDOWN, CHAR, KEYDOWN gives two entries.
std::vector<Logged> of_kind(const std::vector<Logged>& log, std::initializer_list<UINT> kinds) {
  std::vector<Logged> out;
  for (auto& l : log) {
    for (UINT k : kinds) {
      if (l.message == k) out.push_back(l);
    }
  }
  return out;
}

// One key case: sym is tapped while each of modifiers is held, and down_message with wparam vk
// must appear before the sentinel key.
struct KeyCase {
  const char* name;
  KeySym sym;
  std::vector<KeySym> modifiers;
  UINT down_message;
  WPARAM vk;
  int ch;  // the WM_CHAR byte, -1 for none
};

// gtest calls this to print a parameter, so failures show the case name instead of raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class UserKeyboard : public ::testing::TestWithParam<KeyCase> {};

TEST_P(UserKeyboard, KeyGivesVirtualKeyAndCharacter) {
  const KeyCase& c = GetParam();
  WindowSetup setup;
  setup.title = std::string("keys ") + c.name;
  Shown s(setup);
  ASSERT_TRUE(s.win.ok()) << "error " << s.win.create_error();
  s.win.clear_log();
  // The case key goes first and 'z' follows; the loop below stops at the 'z' WM_CHAR, so the
  // sentinel's own messages are not counted.
  s.x.tap(c.sym, c.modifiers);
  s.x.tap(XK_z);  // a known key after it: what came before it is complete
  ASSERT_TRUE(s.win.wait_for([](const std::vector<Logged>& log) {
    for (auto& l : log) {
      if (l.message == WM_CHAR && l.wparam == 'z') return true;
    }
    return false;
  }));
  auto log = s.win.log();
  bool down = false;
  std::vector<int> chars;
  for (auto& l : log) {
    if (l.message == WM_CHAR && l.wparam == 'z') break;
    // Only the down message with the expected virtual key is checked; modifier presses such as
    // Shift also produce downs and are ignored.
    if (l.message == c.down_message && l.wparam == c.vk) {
      down = true;
      // The low 16 bits of lparam are the repeat count, and bit 30 is set only when the key was
      // already down.
      EXPECT_EQ(l.lparam & 0xFFFF, 1) << "repeat count";
      EXPECT_FALSE(l.lparam & (1 << 30)) << "a fresh press";
    }
    // Every WM_CHAR before the sentinel is collected, so a key that yields two characters fails
    // the size check below.
    if (l.message == WM_CHAR) chars.push_back(static_cast<int>(l.wparam));
  }
  EXPECT_TRUE(down) << "no key-down message with the expected virtual key";
  if (c.ch < 0) {
    // The streamed text after EXPECT_TRUE is evaluated only on failure, and at that point chars
    // has at least one element.
    EXPECT_TRUE(chars.empty()) << "unexpected WM_CHAR " << chars[0];
  } else {
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0], c.ch);
  }
}

// Cases with -1 expect no WM_CHAR. alt_x and f10 expect WM_SYSKEYDOWN, and because only WM_CHAR is
// collected, any WM_SYSCHAR from alt_x does not count. The last argument names each instance after
// its case.
INSTANTIATE_TEST_SUITE_P(
    Keys, UserKeyboard,
    ::testing::Values(KeyCase{"a", XK_a, {}, WM_KEYDOWN, 'A', 'a'},
                      KeyCase{"shift_a", XK_a, {XK_Shift_L}, WM_KEYDOWN, 'A', 'A'},
                      KeyCase{"digit", XK_7, {}, WM_KEYDOWN, '7', '7'},
                      KeyCase{"left", XK_Left, {}, WM_KEYDOWN, VK_LEFT, -1},
                      KeyCase{"home", XK_Home, {}, WM_KEYDOWN, VK_HOME, -1},
                      KeyCase{"keypad_centre", XK_KP_Begin, {}, WM_KEYDOWN, VK_CLEAR, -1},
                      KeyCase{"delete", XK_Delete, {}, WM_KEYDOWN, VK_DELETE, -1},
                      KeyCase{"enter", XK_Return, {}, WM_KEYDOWN, VK_RETURN, 13},
                      KeyCase{"escape", XK_Escape, {}, WM_KEYDOWN, VK_ESCAPE, 27},
                      KeyCase{"backspace", XK_BackSpace, {}, WM_KEYDOWN, VK_BACK, 8},
                      KeyCase{"tab", XK_Tab, {}, WM_KEYDOWN, VK_TAB, 9},
                      KeyCase{"e_acute", XK_eacute, {}, WM_KEYDOWN, VK_OEM_8, 0xE9},
                      KeyCase{"f1", XK_F1, {}, WM_KEYDOWN, VK_F1, -1},
                      KeyCase{"f10", XK_F10, {}, WM_SYSKEYDOWN, VK_F10, -1},
                      KeyCase{"f11", XK_F11, {}, WM_KEYDOWN, VK_F11, -1},
                      KeyCase{"alt_x", XK_x, {XK_Alt_L}, WM_SYSKEYDOWN, 'X', -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Each key press on a held key is one more WM_KEYDOWN, marked as a repeat.
TEST(UserKeyboardRepeat, HeldKeyRepeatsOneMessageEach) {
  WindowSetup setup;
  setup.title = "repeat";
  Shown s(setup);
  ASSERT_TRUE(s.win.ok()) << "error " << s.win.create_error();
  s.win.clear_log();
  // The key is only pressed here; the repeats, if any, come from the server while it is held.
  s.x.key(XK_Right, true);
  bool repeated = s.win.wait_for([](const std::vector<Logged>& log) {
    size_t downs = 0;
    for (auto& l : log) downs += l.message == WM_KEYDOWN && l.wparam == VK_RIGHT;
    return downs >= 3;
  });
  // The key is released before the possible skip, so a held key is not left behind for later
  // tests.
  s.x.key(XK_Right, false);
  if (!repeated) GTEST_SKIP() << "the server does not repeat held keys";
  // repeated means at least three downs were logged, so indexes 0 and 1 exist.
  auto downs = of_kind(s.win.log(), {WM_KEYDOWN});
  EXPECT_FALSE(downs[0].lparam & (1 << 30));
  EXPECT_TRUE(downs[1].lparam & (1 << 30));
  // Each repeat arrives as its own message with a count of 1, not as one message with a larger
  // count.
  EXPECT_EQ(downs[1].lparam & 0xFFFF, 1);
}

TEST(UserMouse, ButtonsDoubleClicksWheelAndCoordinates) {
  WindowSetup setup;
  setup.title = "mouse";
  Shown s(setup);
  ASSERT_TRUE(s.win.ok()) << "error " << s.win.create_error();
  s.win.clear_log();
  // This is 20,30 inside the client; the wait below matches WM_MOUSEMOVE against client
  // coordinates packed by MAKELPARAM.
  s.x.move_to(s.origin.x + 20, s.origin.y + 30);
  ASSERT_TRUE(s.win.wait_for([](const std::vector<Logged>& log) {
    for (auto& l : log) {
      if (l.message == WM_MOUSEMOVE && l.lparam == MAKELPARAM(20, 30)) return true;
    }
    return false;
  }));
  // With the CS_DBLCLKS default, the second click on button 1 becomes WM_LBUTTONDBLCLK followed by
  // a plain up. The expected list below maps button 3 to right, 2 to middle, 4 to a single
  // WM_MOUSEWHEEL with no up, and 8 to the X button.
  s.x.click(1);
  s.x.click(1);
  s.x.click(3);
  s.x.click(2);
  s.x.click(4);
  s.x.click(8);
  // The XBUTTON up comes from the last click, so once it is logged all the earlier messages are
  // logged too.
  ASSERT_TRUE(s.win.wait_message(WM_XBUTTONUP));
  // The filter drops moves and other messages, so the indexes used below refer only to button and
  // wheel messages.
  auto got = of_kind(s.win.log(), {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP,
                                   WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MOUSEWHEEL, WM_XBUTTONDOWN, WM_XBUTTONUP});
  std::vector<UINT> expected{WM_LBUTTONDOWN, WM_LBUTTONUP,   WM_LBUTTONDBLCLK, WM_LBUTTONUP,   WM_RBUTTONDOWN,
                             WM_RBUTTONUP,   WM_MBUTTONDOWN, WM_MBUTTONUP,     WM_MOUSEWHEEL, WM_XBUTTONDOWN,
                             WM_XBUTTONUP};
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].message, expected[i]) << i;
  EXPECT_EQ(got[0].lparam, MAKELPARAM(20, 30));
  // MK_LBUTTON is set in the wparam of the down and clear in the wparam of the up, which is
  // got[1].
  EXPECT_EQ(got[0].wparam & MK_LBUTTON, (WPARAM)MK_LBUTTON);
  EXPECT_EQ(got[1].wparam & MK_LBUTTON, 0u);
  // got[8] is the wheel message, and one notch of button 4 is +WHEEL_DELTA.
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(got[8].wparam), WHEEL_DELTA);
  EXPECT_EQ(GET_X_LPARAM(got[8].lparam), s.origin.x + 20);  // the wheel carries screen coordinates
  EXPECT_EQ(GET_Y_LPARAM(got[8].lparam), s.origin.y + 30);
  // got[9] is WM_XBUTTONDOWN, and button 8 maps to XBUTTON1.
  EXPECT_EQ(GET_XBUTTON_WPARAM(got[9].wparam), XBUTTON1);

  // Dragged out to the left and above, the release still reports to the
  // window, with negative coordinates packed as signed 16-bit values.
  s.x.button(1, true);
  s.x.move_to(s.origin.x - 10, s.origin.y - 5);
  s.x.button(1, false);
  // Two WM_LBUTTONUPs were already logged by the clicks above, so this waits for the third.
  ASSERT_TRUE(s.win.wait_message(WM_LBUTTONUP, 3));
  auto ups = of_kind(s.win.log(), {WM_LBUTTONUP});
  // -10 is packed as 0xFFF6 in the low word; GET_X_LPARAM sign-extends it back to -10, where
  // LOWORD would give 65526.
  EXPECT_EQ(GET_X_LPARAM(ups.back().lparam), -10);
  EXPECT_EQ(GET_Y_LPARAM(ups.back().lparam), -5);
}

// Without CS_DBLCLKS a double click is two plain clicks.
TEST(UserMouse, NoDoubleClicksWithoutTheClassStyle) {
  WindowSetup setup;
  setup.title = "no dblclk";
  // With the CS_DBLCLKS bit clear, TestWindow uses its plain class.
  setup.class_style = 0;
  Shown s(setup);
  ASSERT_TRUE(s.win.ok()) << "error " << s.win.create_error();
  s.win.clear_log();
  s.x.click(1);
  s.x.click(1);
  ASSERT_TRUE(s.win.wait_message(WM_LBUTTONUP, 2));
  auto log = s.win.log();
  EXPECT_EQ(TestWindow::count(log, WM_LBUTTONDOWN), 2u);
  EXPECT_EQ(TestWindow::count(log, WM_LBUTTONDBLCLK), 0u);
}

// Builds the WM_PROTOCOLS client message carrying the WM_DELETE_WINDOW atom, as a window manager
// sends it. With NoEventMask, the X server delivers it to the client that created frame. XSync
// pushes it to the server before the test starts waiting.
void send_delete_window(XServer& x, ::Window frame) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = frame;
  ev.xclient.message_type = XInternAtom(x.display(), "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(x.display(), "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(x.display(), frame, False, NoEventMask, &ev);
  XSync(x.display(), False);
}

// The window manager's close arrives as WM_CLOSE; by default the window is
// destroyed, a procedure that answers it itself keeps the window.
TEST(UserClose, WindowManagerCloseSendsWmClose) {
  // Both cases run in one test. The handler answers WM_CLOSE with 0, so DefWindowProcA, which
  // would destroy the window, never sees it.
  for (bool keep : {true, false}) {
    WindowSetup setup;
    setup.title = keep ? "close kept" : "close default";
    if (keep) {
      setup.handler = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        return m == WM_CLOSE ? std::optional<LRESULT>(0) : std::nullopt;
      };
    }
    Shown s(setup);
    ASSERT_TRUE(s.win.ok()) << "error " << s.win.create_error();
    send_delete_window(s.x, s.frame);
    // The title names which pass of the loop failed.
    ASSERT_TRUE(s.win.wait_message(WM_CLOSE)) << setup.title;
    if (keep) {
      EXPECT_TRUE(IsWindow(s.win.hwnd()));
      EXPECT_EQ(TestWindow::count(s.win.log(), WM_DESTROY), 0u);
    } else {
      EXPECT_TRUE(s.win.wait_message(WM_DESTROY));
    }
  }
}

struct MenuCase {
  const char* name;
  KeySym open;
  std::vector<KeySym> modifiers;
  std::vector<KeySym> then;
  WPARAM command;  // 0: none chosen
};

void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class UserSystemMenu : public ::testing::TestWithParam<MenuCase> {};

// The menu lists Close and the appended items; the chosen id comes back as
// WM_SYSCOMMAND, and Close goes on to WM_CLOSE.
TEST_P(UserSystemMenu, KeyboardOpensMenuAndChoosesCommand) {
  const MenuCase& c = GetParam();
  WindowSetup setup;
  setup.title = std::string("menu ") + c.name;
  // WM_CLOSE is swallowed so that the SC_CLOSE case leaves the window alive for the IsWindow check
  // at the end.
  setup.handler = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    return m == WM_CLOSE ? std::optional<LRESULT>(0) : std::nullopt;
  };
  Shown s(setup);
  ASSERT_TRUE(s.win.ok()) << "error " << s.win.create_error();
  // With FALSE, GetSystemMenu returns the window's own menu for editing.
  HMENU menu = GetSystemMenu(s.win.hwnd(), FALSE);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(AppendMenuA(menu, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 4, "Save image as..."));
  ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 1, "Print 2\" wide..."));
  ASSERT_TRUE(AppendMenuA(menu, MF_SEPARATOR, 0, nullptr));
  // Four items were appended, so a count of 5 means the menu started with one item.
  EXPECT_EQ(GetMenuItemCount(menu), 5);
  s.win.clear_log();

  s.x.tap(c.open, c.modifiers);
  // The following keys are sent only once the menu reports that it is idle and waiting for input.
  ASSERT_TRUE(s.win.wait_message(WM_ENTERIDLE)) << "the menu did not open";
  for (KeySym k : c.then) s.x.tap(k);
  ASSERT_TRUE(s.win.wait_message(WM_EXITMENULOOP));
  // The chosen command is posted as the menu closes; when there is none, a
  // message posted now comes back with nothing before it.
  if (c.command) {
    // The return value is not asserted; if the command never comes, the count check below fails
    // instead.
    s.win.wait_for([&](const std::vector<Logged>& log) {
      for (auto& l : log) {
        if (l.message == WM_SYSCOMMAND && l.wparam == c.command) return true;
      }
      return false;
    });
  }
  // WM_USER + 7 has no meaning to the window; the handler passes it to DefWindowProcA, and it
  // serves only as a marker in the log.
  PostMessageA(s.win.hwnd(), WM_USER + 7, 0, 0);
  ASSERT_TRUE(s.win.wait_message(WM_USER + 7));
  std::vector<WPARAM> commands;
  for (auto& l : s.win.log()) {
    // Masking with 0xFFF0 drops the low four bits before comparing with SC_KEYMENU, so the
    // keyboard opening of the menu is excluded and only chosen commands remain.
    if (l.message == WM_SYSCOMMAND && (l.wparam & 0xFFF0) != SC_KEYMENU) commands.push_back(l.wparam);
  }
  if (!c.command) {
    EXPECT_TRUE(commands.empty());
  } else {
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], c.command);
    EXPECT_EQ(TestWindow::count(s.win.log(), WM_CLOSE), c.command == SC_CLOSE ? 1u : 0u);
  }
  EXPECT_TRUE(IsWindow(s.win.hwnd()));
}

// The appended order is Close, separator, 4, 1, separator. By the cases' expectations, Return
// right after opening picks Close, Down skips a separator to reach 4, a second Down reaches 1, Up
// wraps past the trailing separator to 1, and Escape chooses nothing.
INSTANTIATE_TEST_SUITE_P(
    Menus, UserSystemMenu,
    ::testing::Values(MenuCase{"alt_space", XK_space, {XK_Alt_L}, {XK_Down, XK_Return}, 4},
                      MenuCase{"shift_f10", XK_F10, {XK_Shift_L}, {XK_Return}, SC_CLOSE},
                      MenuCase{"menu_key", XK_Menu, {}, {XK_Down, XK_Down, XK_Return}, 1},
                      MenuCase{"wraps_up", XK_space, {XK_Alt_L}, {XK_Up, XK_Return}, 1},
                      MenuCase{"escape", XK_space, {XK_Alt_L}, {XK_Escape}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserSystemMenuHandles, AppendNeedsASystemMenu) {
  // 0x1234 is only an arbitrary value that was not obtained from any menu call here.
  EXPECT_FALSE(AppendMenuA(reinterpret_cast<HMENU>(0x1234), MF_STRING, 1, "x"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_MENU_HANDLE);
}

// A window without caption answers HTCAPTION for its frame; pressing there and
// dragging moves the window (no window manager runs, so it moves itself).
TEST(UserDrag, FramelessWindowMovesByItsFrame) {
  WindowSetup setup;
  setup.title = "drag";
  // WS_POPUP with WS_DLGFRAME gives a border but no caption.
  setup.style = WS_POPUP | WS_DLGFRAME;
  setup.x = 100;
  setup.y = 100;
  setup.handler = [](HWND h, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
    if (m != WM_NCHITTEST) return std::nullopt;
    // The default hit test is kept for the client area, and every other answer becomes HTCAPTION,
    // so the whole border acts as a caption.
    LRESULT hit = DefWindowProcA(h, m, w, l);
    return hit == HTCLIENT ? hit : HTCAPTION;
  };
  Shown s(setup);
  ASSERT_TRUE(s.win.ok()) << "error " << s.win.create_error();
  POINT start = s.x.origin(s.frame);
  // setup.x is 100, and no window manager is running to move the window.
  ASSERT_EQ(start.x, 100);
  s.win.clear_log();
  // One pixel inside the frame's corner lies on the border, outside the client.
  s.x.move_to(start.x + 1, start.y + 1);
  s.x.button(1, true);
  ASSERT_TRUE(s.win.wait_message(WM_ENTERSIZEMOVE));
  s.x.move_to(start.x + 41, start.y + 26);
  // Polls for at most 2 s (200 × 10 ms) until the move loop has followed the pointer, so the
  // release does not come before the move.
  for (int i = 0; i < 200 && s.x.origin(s.frame).x != start.x + 40; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  s.x.button(1, false);
  ASSERT_TRUE(s.win.wait_message(WM_EXITSIZEMOVE));
  EXPECT_EQ(s.x.origin(s.frame).x, start.x + 40);
  EXPECT_EQ(s.x.origin(s.frame).y, start.y + 25);
  // A press answered with HTCAPTION starts the move loop instead of reaching the window as a
  // button message.
  EXPECT_EQ(TestWindow::count(s.win.log(), WM_LBUTTONDOWN), 0u);

  // A press inside the client area stays an ordinary click.
  POINT client = s.x.origin(s.client);
  s.x.move_to(client.x + 10, client.y + 10);
  s.x.click(1);
  ASSERT_TRUE(s.win.wait_message(WM_LBUTTONUP)) << s.win.log_text();
  // The count stays 1, so the client click did not start another move.
  EXPECT_EQ(TestWindow::count(s.win.log(), WM_ENTERSIZEMOVE), 1u);
}

}  // namespace

namespace {

struct BoxCase {
  const char* name;
  UINT type;
  std::vector<KeySym> keys;
  int answer;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class UserMessageBox : public ::testing::TestWithParam<BoxCase> {};

// With a display the box is a window of its own; it answers from the keyboard
// and blocks only the thread that shows it.
TEST_P(UserMessageBox, AnswersFromTheKeyboard) {
  const BoxCase& c = GetParam();
  std::string title = std::string("box ") + c.name;
  // -1 means no answer yet; every ID that MessageBoxA can return is positive.
  std::atomic<int> answer{-1};
  // MessageBoxA blocks this thread until the box is answered, while the test thread keeps sending
  // input.
  std::thread t([&] { answer = MessageBoxA(nullptr, "First line\nSecond line", title.c_str(), c.type); });
  XServer x;
  ::Window box = x.frame(title);
  ASSERT_NE(box, 0u);
  ASSERT_TRUE(x.wait_viewable(box));
  // After 50 ms the answer must still be -1, so the box is waiting for input and has not returned
  // on its own.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(answer.load(), -1);
  x.focus(box);
  for (KeySym k : c.keys) x.tap(k);
  // Waits for at most 5 s (250 × 20 ms).
  for (int i = 0; i < 250 && answer.load() == -1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (answer.load() == -1) x.tap(XK_Escape);  // do not leave the thread hanging
  t.join();
  EXPECT_EQ(answer.load(), c.answer);
}

// yesno_right_enter moves to No with Right. yesno_escape_ignored expects Escape to have no effect,
// so the following Return takes Yes.
INSTANTIATE_TEST_SUITE_P(Boxes, UserMessageBox,
                         ::testing::Values(BoxCase{"ok_enter", MB_OK | MB_ICONERROR, {XK_Return}, IDOK},
                                           BoxCase{"ok_escape", MB_OK, {XK_Escape}, IDOK},
                                           BoxCase{"okcancel_escape", MB_OKCANCEL, {XK_Escape}, IDCANCEL},
                                           BoxCase{"yesno_right_enter", MB_YESNO, {XK_Right, XK_Return}, IDNO},
                                           BoxCase{"yesno_escape_ignored", MB_YESNO, {XK_Escape, XK_Return}, IDYES}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
