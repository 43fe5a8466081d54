// Windows on a real X server: classes, creation and client size for both
// window kinds, window longs, painting read back from the server.
#include <stdlib.h>

#include <atomic>

#include "user_test_support.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

using namespace usertest;

namespace {

LRESULT CALLBACK plain_proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

TEST(UserClasses, RegistrationErrors) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = plain_proc;
  wc.lpszClassName = "UserClassesDup";
  ASSERT_NE(RegisterClassExA(&wc), 0);
  wc.lpszClassName = "userclassesDUP";  // names compare without case
  EXPECT_EQ(RegisterClassExA(&wc), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_ALREADY_EXISTS);
  wc.cbSize = 0;
  EXPECT_EQ(RegisterClassExA(&wc), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CANNOT_FIND_WND_CLASS);

  HWND w = CreateWindowExA(0, "UserClassesDup", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(UnregisterClassA("UserClassesDup", nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_HAS_WINDOWS);
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(IsWindow(w));
  EXPECT_TRUE(UnregisterClassA("USERCLASSESDUP", nullptr));
  EXPECT_FALSE(UnregisterClassA("UserClassesDup", nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_CLASS_DOES_NOT_EXIST);
}

TEST(UserWindows, WindowLongsAndBadHandles) {
  TestWindow win({});
  ASSERT_TRUE(win.ok()) << "error " << win.create_error();
  HWND h = win.hwnd();
  LONG_PTR self = GetWindowLongPtrA(h, GWLP_USERDATA);
  EXPECT_NE(self, 0);
  EXPECT_EQ(SetWindowLongPtrA(h, GWLP_USERDATA, 1234), self);
  EXPECT_EQ(GetWindowLongPtrA(h, GWLP_USERDATA), 1234);
  SetWindowLongPtrA(h, GWLP_USERDATA, self);
  EXPECT_NE(GetWindowLongPtrA(h, GWLP_WNDPROC), 0);
  EXPECT_TRUE(GetWindowLongPtrA(h, GWL_STYLE) & WS_VISIBLE);

  HWND bogus = reinterpret_cast<HWND>(0x7777);
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrA(bogus, GWLP_USERDATA), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(PostMessageA(bogus, WM_USER, 0, 0));
  EXPECT_EQ(SendMessageA(bogus, WM_USER, 0, 0), 0);
  RECT r;
  EXPECT_FALSE(GetClientRect(bogus, &r));
  // Only the window's own thread may destroy it.
  EXPECT_FALSE(DestroyWindow(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

TEST(UserWindows, SubclassingThroughWndProc) {
  static std::atomic<int> seen{0};
  static WNDPROC previous = nullptr;
  TestWindow win({});
  ASSERT_TRUE(win.ok()) << "error " << win.create_error();
  WNDPROC sub = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER + 5) return 77;
    return CallWindowProcA(previous, h, m, w, l);
  };
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(win.hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sub)));
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(SendMessageA(win.hwnd(), WM_USER + 5, 0, 0), 77);
  SetWindowLongPtrA(win.hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  (void)seen;
}

struct KindCase {
  const char* name;
  DWORD style;
  int client_w, client_h;
  bool decorated;      // title bar from the window manager
  int frame;           // frame drawn by the window itself, each side
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class UserWindowKinds : public ::testing::TestWithParam<KindCase> {};

// The client area is exactly the asked size; a captioned window leaves its
// frame to the window manager (fixed size, minimise, no maximise), a
// dialog-framed popup draws a thin frame of its own and has no decorations.
TEST_P(UserWindowKinds, ClientSizeFrameAndHints) {
  const KindCase& c = GetParam();
  WindowSetup setup;
  setup.title = c.name;
  setup.style = c.style;
  setup.x = 60;
  setup.y = 50;
  setup.client_width = c.client_w;
  setup.client_height = c.client_h;
  TestWindow win(setup);
  ASSERT_TRUE(win.ok()) << "error " << win.create_error();
  RECT r;
  ASSERT_TRUE(GetClientRect(win.hwnd(), &r));
  EXPECT_EQ(r.right, c.client_w);
  EXPECT_EQ(r.bottom, c.client_h);

  XServer x;
  ::Window frame = x.frame(c.name);
  ASSERT_NE(frame, 0u);
  ::Window client = x.client(frame);
  ASSERT_TRUE(x.wait_viewable(client));
  // X has no empty windows: a 0 x 0 client area is one pixel on the server.
  EXPECT_EQ(x.attributes(client).width, std::max(1, c.client_w));
  EXPECT_EQ(x.attributes(client).height, std::max(1, c.client_h));
  EXPECT_EQ(x.attributes(frame).width, std::max(1, c.client_w) + 2 * c.frame);
  EXPECT_EQ(x.origin(frame).x, 60);  // no window manager runs: the outer corner is where asked
  EXPECT_EQ(x.origin(frame).y, 50);
  EXPECT_EQ(x.origin(client).x, 60 + c.frame);
  if (c.frame) {  // a raised edge: light top-left, dark bottom-right
    int fw = x.attributes(frame).width, fh = x.attributes(frame).height;
    for (int i = 0; i < 100 && x.pixel(frame, 0, 0) != 0xFFFFFFu; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(x.pixel(frame, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(x.pixel(frame, fw - 1, fh - 1), 0x404040u);
  }

  // Shown normally, it has the keyboard.
  ::Window focus = 0;
  for (int i = 0; i < 100 && focus != frame; ++i) {
    int revert;
    XGetInputFocus(x.display(), &focus, &revert);
    if (focus != frame) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(focus, frame);

  XSizeHints hints{};
  long supplied;
  ASSERT_TRUE(XGetWMNormalHints(x.display(), frame, &hints, &supplied));
  EXPECT_TRUE((hints.flags & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize));
  EXPECT_EQ(hints.min_width, hints.max_width);
  EXPECT_EQ(hints.min_height, hints.max_height);
  EXPECT_EQ(hints.min_width, x.attributes(frame).width);  // fixed at the frame's own size
  EXPECT_EQ(hints.min_height, x.attributes(frame).height);

  Atom motif = XInternAtom(x.display(), "_MOTIF_WM_HINTS", False);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(x.display(), frame, motif, 0, 5, False, AnyPropertyType, &type, &format, &n, &after,
                               &data),
            Success);
  ASSERT_EQ(n, 5u);
  long* m = reinterpret_cast<long*>(data);
  bool title = m[2] & 8, minimize = m[2] & 32, maximize = m[2] & 64;
  EXPECT_EQ(title, c.decorated);
  EXPECT_EQ(minimize, c.decorated);
  EXPECT_FALSE(maximize);
  EXPECT_FALSE(m[1] & 16);  // no maximise function
  EXPECT_FALSE(m[1] & 2);   // no resizing
  XFree(data);

  Atom protocols = XInternAtom(x.display(), "WM_PROTOCOLS", False);
  Atom* list = nullptr;
  int count = 0;
  ASSERT_TRUE(XGetWMProtocols(x.display(), frame, &list, &count));
  bool delete_window = false;
  for (int i = 0; i < count; ++i) delete_window |= list[i] == XInternAtom(x.display(), "WM_DELETE_WINDOW", False);
  EXPECT_TRUE(delete_window);
  XFree(list);
  (void)protocols;
}

INSTANTIATE_TEST_SUITE_P(Kinds, UserWindowKinds,
                         ::testing::Values(KindCase{"captioned", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 600, 650,
                                                    true, 0},
                                           KindCase{"popup", WS_POPUP | WS_DLGFRAME, 320, 200, false, 3},
                                           KindCase{"empty", WS_POPUP | WS_DLGFRAME, 0, 0, false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// A thread started with CreateThread that ends with its windows still open:
// once its handle is signalled the windows are gone, on the server too.
struct EndingThread {
  const char* title;
  bool exit_thread;  // ExitThread rather than returning
  HWND hwnd = nullptr;
};

DWORD WINAPI thread_leaving_a_window(LPVOID p) {
  auto* t = static_cast<EndingThread*>(p);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = plain_proc;
  wc.lpszClassName = "UserThreadEnd";
  RegisterClassExA(&wc);  // the second run finds it registered
  t->hwnd = CreateWindowExA(0, "UserThreadEnd", t->title, WS_CAPTION, 10, 10, 120, 80, nullptr, nullptr,
                            nullptr, nullptr);
  ShowWindow(t->hwnd, SW_SHOWNORMAL);
  UpdateWindow(t->hwnd);
  if (t->exit_thread) ExitThread(7);
  return 7;
}

// One look at the server, no waiting for the window to come.
bool top_level_named(XServer& x, const std::string& name) {
  ::Window r, parent, *children = nullptr;
  unsigned n = 0;
  bool found = false;
  if (!XQueryTree(x.display(), x.root(), &r, &parent, &children, &n)) return false;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* wm_name = nullptr;
    if (XFetchName(x.display(), children[i], &wm_name) && wm_name) {
      found = name == wm_name;
      XFree(wm_name);
    }
  }
  if (children) XFree(children);
  return found;
}

TEST(UserThreadEnd, WindowsAreGoneWhenTheThreadHandleIsSignalled) {
  XServer x;
  ASSERT_NE(x.display(), nullptr);
  for (bool exit_thread : {false, true}) {
    SCOPED_TRACE(exit_thread ? "ExitThread" : "return");
    EndingThread t{exit_thread ? "ends by ExitThread" : "ends by return", exit_thread};
    HANDLE h = CreateThread(nullptr, 0, thread_leaving_a_window, &t, 0, nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
    CloseHandle(h);
    ASSERT_NE(t.hwnd, nullptr);
    EXPECT_FALSE(IsWindow(t.hwnd));
    EXPECT_FALSE(top_level_named(x, t.title));
  }
}

// Window threads drawing as fast as they can while the main thread ends the
// process: the X libraries tear down their locks at exit, which must not
// catch a drawing thread in a call.
std::atomic<int> frames_drawn{0};

DWORD WINAPI thread_drawing_for_ever(LPVOID) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = plain_proc;
  wc.lpszClassName = "UserExitDraw";
  RegisterClassExA(&wc);
  HWND hwnd = CreateWindowExA(0, "UserExitDraw", "drawing at exit", WS_CAPTION, 10, 10, 120, 80, nullptr,
                              nullptr, nullptr, nullptr);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  for (int i = 0;; ++i) {
    HDC dc = GetDC(hwnd);
    SetPixel(dc, i % 100, i / 100 % 50, RGB(255, 0, 0));
    ReleaseDC(hwnd, dc);  // copies to the screen
    InvalidateRect(hwnd, nullptr, FALSE);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    frames_drawn.fetch_add(1);
  }
}

[[noreturn]] void exit_while_a_window_thread_draws() {
  for (int i = 0; i < 3; ++i) {
    if (!CreateThread(nullptr, 0, thread_drawing_for_ever, nullptr, 0, nullptr)) _exit(3);
  }
  while (frames_drawn.load() < 30) Sleep(1);
  exit(0);
}

TEST(UserProcessExit, ExitWhileAWindowThreadDrawsEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no connection shared with this one
  for (int run = 0; run < 5; ++run) {
    EXPECT_EXIT(exit_while_a_window_thread_draws(), ::testing::ExitedWithCode(0), "") << "run " << run;
  }
}

TEST(UserCursors, SystemCursorsOnly) {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  EXPECT_NE(arrow, nullptr);
  EXPECT_NE(LoadCursorA(nullptr, IDC_WAIT), arrow);
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(12)), nullptr);
  EXPECT_EQ(LoadCursorA(nullptr, "custom"), nullptr);
  HCURSOR before = SetCursor(arrow);
  EXPECT_EQ(SetCursor(before), arrow);
}

// The name of the cursor the server shows now ("" for the bare server's own).
std::string shown_cursor(Display* d) {
  XFixesCursorImage* image = XFixesGetCursorImage(d);
  std::string name = image && image->name ? image->name : "";
  if (image) XFree(image);
  return name;
}

// The class cursor is made when the pointer first comes over the window
// (making one loads the cursor theme): the window shows it whether it was
// mapped under the pointer or the pointer came in later.
TEST(UserCursors, ClassCursorShowsOverTheWindow) {
  Display* d = x11test::open_display();
  ASSERT_NE(d, nullptr);
  for (bool mapped_under_pointer : {true, false}) {
    SCOPED_TRACE(mapped_under_pointer ? "mapped under the pointer" : "pointer comes in later");
    const std::string outside = (x11test::move_pointer(d, 5, 5), shown_cursor(d));
    if (mapped_under_pointer) x11test::move_pointer(d, 120, 120);
    TestWindow win({});  // client area from about (40, 60), class cursor the arrow
    ASSERT_TRUE(win.ok()) << "error " << win.create_error();
    ASSERT_TRUE(win.wait_message(WM_PAINT));
    if (!mapped_under_pointer) {
      EXPECT_EQ(shown_cursor(d), outside);
      x11test::move_pointer(d, 120, 120);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (shown_cursor(d) != "left_ptr" && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(shown_cursor(d), "left_ptr");
  }
  XCloseDisplay(d);
}

TEST(UserWindows, ScreenMetricsComeFromTheServer) {
  XServer x;
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), DisplayWidth(x.display(), DefaultScreen(x.display())));
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), DisplayHeight(x.display(), DefaultScreen(x.display())));
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 23);
  EXPECT_EQ(GetSystemMetrics(SM_CXDLGFRAME), 3);
  EXPECT_EQ(GetSystemMetrics(SM_CYDLGFRAME), 3);
  EXPECT_EQ(GetDeviceCaps(GetDC(nullptr), HORZRES), GetSystemMetrics(SM_CXSCREEN));
}

class UserPaint : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!GetParam()) setenv("ORVA_X11_NO_SHM", "1", 1);  // read when the window is made
  }
  void TearDown() override { unsetenv("ORVA_X11_NO_SHM"); }
};

// A rectangle invalidated from another thread is painted by the window's
// thread and only that rectangle changes on screen.
TEST_P(UserPaint, InvalidatedRectangleReachesTheScreen) {
  WindowSetup setup;
  setup.title = GetParam() ? "paint shm" : "paint plain";
  TestWindow win(setup);
  ASSERT_TRUE(win.ok()) << "error " << win.create_error();
  XServer x;
  ::Window client = x.client(x.frame(setup.title));
  ASSERT_TRUE(x.wait_viewable(client));
  ASSERT_TRUE(win.wait_message(WM_PAINT));
  win.wait_quiet();  // the server's exposures of the new window come and go
  EXPECT_EQ(x.pixel(client, 5, 5), 0x0000FFu);  // painted all blue so far

  win.set_paint_color(RGB(255, 0, 0));
  size_t paints_before = TestWindow::count(win.log(), WM_PAINT);
  RECT r{10, 10, 30, 20};
  ASSERT_TRUE(InvalidateRect(win.hwnd(), &r, FALSE));
  ASSERT_TRUE(win.wait_message(WM_PAINT, paints_before + 1));
  RECT painted = win.paints().back();
  EXPECT_EQ(painted.left, 10);
  EXPECT_EQ(painted.top, 10);
  EXPECT_EQ(painted.right, 30);
  EXPECT_EQ(painted.bottom, 20);
  struct Probe {
    int x, y;
    unsigned long rgb;
  } probes[] = {{10, 10, 0xFF0000}, {29, 19, 0xFF0000}, {30, 19, 0x0000FF}, {29, 20, 0x0000FF}, {9, 10, 0x0000FF}};
  for (auto& p : probes) EXPECT_EQ(x.pixel(client, p.x, p.y), p.rgb) << p.x << "," << p.y;
}

INSTANTIATE_TEST_SUITE_P(SharedMemory, UserPaint, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "shm" : "xputimage"); });

// GetDC(hwnd) draws on the window's pixels; ReleaseDC puts them on screen.
// Each DC starts fresh, so a pen left selected in one is not in the next.
TEST(UserWindowDc, DrawsToTheScreenWhenReleased) {
  WindowSetup setup;
  setup.title = "window dc";
  TestWindow win(setup);
  ASSERT_TRUE(win.ok()) << "error " << win.create_error();
  XServer x;
  ::Window client = x.client(x.frame(setup.title));
  ASSERT_TRUE(x.wait_viewable(client));
  ASSERT_TRUE(win.wait_message(WM_PAINT));
  win.wait_quiet();
  HDC dc = GetDC(win.hwnd());
  ASSERT_NE(dc, nullptr);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  RECT r{40, 50, 60, 70};
  FillRect(dc, &r, green);
  DeleteObject(green);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  SelectObject(dc, pen);
  EXPECT_EQ(ReleaseDC(win.hwnd(), dc), 1);
  DeleteObject(pen);
  EXPECT_EQ(x.pixel(client, 45, 55), 0x00FF00u);
  EXPECT_EQ(x.pixel(client, 39, 55), 0x0000FFu);

  HDC again = GetDC(win.hwnd());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GetCurrentObject(again, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(ReleaseDC(win.hwnd(), again), 1);
  EXPECT_EQ(ReleaseDC(win.hwnd(), again), 0);  // released already
}

// Two separate rectangles: the paint covers their bounding box, but only the
// rectangles themselves change, in the window's pixels and on screen.
TEST(UserPaintRegion, OnlyTheInvalidRectanglesChange) {
  WindowSetup setup;
  setup.title = "paint region";
  TestWindow win(setup);
  ASSERT_TRUE(win.ok()) << "error " << win.create_error();
  XServer x;
  ::Window client = x.client(x.frame(setup.title));
  ASSERT_TRUE(x.wait_viewable(client));
  ASSERT_TRUE(win.wait_message(WM_PAINT));
  win.wait_quiet();
  win.set_paint_color(RGB(255, 0, 0));
  size_t paints_before = TestWindow::count(win.log(), WM_PAINT);
  RECT a{10, 10, 20, 20}, b{60, 40, 70, 50};
  InvalidateRect(win.hwnd(), &a, FALSE);
  InvalidateRect(win.hwnd(), &b, FALSE);
  ASSERT_TRUE(win.wait_message(WM_PAINT, paints_before + 1));
  win.wait_quiet();  // one paint for both, or one each
  EXPECT_EQ(x.pixel(client, 15, 15), 0xFF0000u);
  EXPECT_EQ(x.pixel(client, 65, 45), 0xFF0000u);
  EXPECT_EQ(x.pixel(client, 40, 30), 0x0000FFu);  // inside the bounding box only
  HDC dc = GetDC(win.hwnd());
  EXPECT_EQ(GetPixel(dc, 40, 30), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 65, 45), RGB(255, 0, 0));
  ReleaseDC(win.hwnd(), dc);
}

// An area the server reports exposed becomes the update region.
TEST(UserPaintExposure, ExposedAreaIsRepainted) {
  WindowSetup setup;
  setup.title = "exposure";
  TestWindow win(setup);
  ASSERT_TRUE(win.ok()) << "error " << win.create_error();
  XServer x;
  ::Window client = x.client(x.frame(setup.title));
  ASSERT_TRUE(x.wait_viewable(client));
  ASSERT_TRUE(win.wait_message(WM_PAINT));
  win.wait_quiet();
  // A loaded machine may deliver the window's first exposure late, so a
  // whole-window paint can still come in between: then expose once more.
  RECT p{};
  for (int attempt = 0; attempt < 3; ++attempt) {
    size_t before = TestWindow::count(win.log(), WM_PAINT);
    XClearArea(x.display(), client, 50, 40, 16, 8, True);
    XSync(x.display(), False);
    ASSERT_TRUE(win.wait_message(WM_PAINT, before + 1));
    win.wait_quiet();
    p = win.paints().back();
    if (p.left == 50) break;
  }
  EXPECT_EQ(p.left, 50);
  EXPECT_EQ(p.top, 40);
  EXPECT_EQ(p.right, 66);
  EXPECT_EQ(p.bottom, 48);
}

// A window nothing has drawn on yet is not pushed to the server at all (its
// back buffer is black, and so is the background the server paints): it must
// still show black over whatever lay beneath, and show the first drawing.
TEST(UserPaintUntouched, ShowsBlackOverOtherWindowsThenWhatIsDrawn) {
  XServer x;
  ASSERT_NE(x.display(), nullptr);
  Display* d = x.display();
  ::Window beneath = XCreateSimpleWindow(d, x.root(), 0, 0, 400, 300, 0, 0, WhitePixel(d, DefaultScreen(d)));
  XSetWindowAttributes no_manager{};
  no_manager.override_redirect = True;
  XChangeWindowAttributes(d, beneath, CWOverrideRedirect, &no_manager);
  XMapWindow(d, beneath);
  XSync(d, False);
  ASSERT_TRUE(x.wait_viewable(beneath));

  WindowSetup setup;
  setup.title = "untouched";
  setup.handler = [](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (msg != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);  // the class brush (black) erases; nothing drawn
    EndPaint(hwnd, &ps);
    return 0;
  };
  TestWindow win(setup);
  ASSERT_TRUE(win.ok()) << "error " << win.create_error();
  ::Window client = x.client(x.frame(setup.title));
  ASSERT_TRUE(x.wait_viewable(client));
  ASSERT_TRUE(win.wait_message(WM_PAINT));
  win.wait_quiet();
  EXPECT_EQ(x.pixel(client, 10, 10), 0x000000u);
  EXPECT_EQ(x.pixel(client, 150, 100), 0x000000u);

  HDC dc = GetDC(win.hwnd());
  ASSERT_NE(dc, nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{5, 5, 20, 20};
  FillRect(dc, &r, red);
  DeleteObject(red);
  EXPECT_EQ(ReleaseDC(win.hwnd(), dc), 1);
  EXPECT_EQ(x.pixel(client, 10, 10), 0xFF0000u);
  EXPECT_EQ(x.pixel(client, 150, 100), 0x000000u);
  XDestroyWindow(d, beneath);
  XSync(d, False);
}

LRESULT CALLBACK counting_proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// Same thread: invalid rectangles coalesce, WM_PAINT comes only when nothing
// else is queued and stays until the window is painted.
TEST(UserPaintQueue, PaintComesLastAndStaysUntilValidated) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = counting_proc;
  wc.lpszClassName = "UserPaintQueue";
  RegisterClassExA(&wc);
  HWND w = CreateWindowExA(0, "UserPaintQueue", "paint queue", WS_POPUP, 0, 0, 100, 80, nullptr, nullptr, nullptr,
                           nullptr);
  ASSERT_NE(w, nullptr);
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));  // hidden: no paint
  ShowWindow(w, SW_SHOWNA);
  // Let the first paint and the server's exposures of the new window pass.
  for (int i = 0; i < 20; ++i) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  RECT u;
  ASSERT_FALSE(GetUpdateRect(w, &u, FALSE));

  RECT a{10, 10, 20, 20}, b{30, 5, 40, 15}, inside{12, 12, 14, 14}, outside{200, 200, 300, 300};
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, FALSE);
  InvalidateRect(w, &inside, FALSE);
  InvalidateRect(w, &outside, FALSE);  // clipped away
  ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.top, 5);
  EXPECT_EQ(u.right, 40);
  EXPECT_EQ(u.bottom, 20);

  PostMessageA(w, WM_USER + 1, 0, 0);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_USER + 1);
  for (int i = 0; i < 2; ++i) {  // not removed by retrieval
    ASSERT_TRUE(PeekMessageA(&m, w, WM_PAINT, WM_PAINT, PM_REMOVE));
    EXPECT_EQ(m.message, (UINT)WM_PAINT);
  }
  DispatchMessageA(&m);  // DefWindowProcA validates
  EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
  EXPECT_FALSE(PeekMessageA(&m, w, WM_PAINT, WM_PAINT, PM_REMOVE));
  EXPECT_TRUE(DestroyWindow(w));
}

}  // namespace
