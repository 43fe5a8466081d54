// Cost of invalidating (must stay off the X connection) and of a full
// repaint through MIT-SHM beside plain XPutImage.
//   scripts/with-xvfb.sh <build>/bench/user_bench
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

HDC page_dc = nullptr;  // a 640 x 480 page, as the graphics layer keeps them

LRESULT CALLBACK paint_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (page_dc) {
      BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
             ps.rcPaint.bottom - ps.rcPaint.top, page_dc, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
    }
    EndPaint(h, &ps);
    return 0;
  }
  if (m == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(h, m, w, l);
}

void register_class() {
  static bool done = false;
  if (done) return;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = paint_proc;
  wc.lpszClassName = "UserBench";
  RegisterClassExA(&wc);
  done = true;
}

HWND make_window(const char* title) {
  register_class();
  HWND w = CreateWindowExA(0, "UserBench", title, WS_POPUP | WS_DLGFRAME, 0, 0, 646, 486, nullptr, nullptr, nullptr,
                           nullptr);
  if (w) {
    ShowWindow(w, SW_SHOWNA);
    UpdateWindow(w);
  }
  return w;
}

// 100 000 one-pixel rectangles invalidated from the drawing thread while the
// window's own thread runs its message loop and paints.
void BM_InvalidateRect100k(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable cv;
  HWND hwnd = nullptr;
  bool ready = false;
  std::thread window_thread([&] {
    HWND w = make_window("invalidate");
    {
      std::lock_guard<std::mutex> lock(mutex);
      hwnd = w;
      ready = true;
    }
    cv.notify_all();
    if (!w) return;
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [&] { return ready; });
  }
  if (!hwnd) {
    window_thread.join();
    state.SkipWithError("no display");
    return;
  }
  for (auto _ : state) {
    for (int i = 0; i < 100000; ++i) {
      RECT r{(i * 7) % 640, (i * 13) % 480, (i * 7) % 640 + 1, (i * 13) % 480 + 1};
      InvalidateRect(hwnd, &r, FALSE);
    }
  }
  SendMessageA(hwnd, WM_DESTROY, 0, 0);
  window_thread.join();
}
BENCHMARK(BM_InvalidateRect100k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Invalidate the whole window and repaint it at once: the page is copied
// into the back buffer and the back buffer to the server.
void repaint(benchmark::State& state, bool shm) {
  if (!shm) setenv("ORVA_X11_NO_SHM", "1", 1);
  HWND w = make_window(shm ? "repaint shm" : "repaint xputimage");
  unsetenv("ORVA_X11_NO_SHM");
  if (!w) {
    state.SkipWithError("no display");
    return;
  }
  HDC screen = GetDC(nullptr);
  page_dc = CreateCompatibleDC(screen);
  HBITMAP page = CreateCompatibleBitmap(screen, 640, 480);
  HGDIOBJ old = SelectObject(page_dc, page);
  ReleaseDC(nullptr, screen);
  for (auto _ : state) {
    InvalidateRect(w, nullptr, FALSE);
    UpdateWindow(w);
  }
  SelectObject(page_dc, old);
  DeleteObject(page);
  DeleteDC(page_dc);
  page_dc = nullptr;
  DestroyWindow(w);
}

void BM_FullRepaint640x480_Shm(benchmark::State& state) { repaint(state, true); }
void BM_FullRepaint640x480_XPutImage(benchmark::State& state) { repaint(state, false); }
BENCHMARK(BM_FullRepaint640x480_Shm)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FullRepaint640x480_XPutImage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
