// Update regions, WM_PAINT, BeginPaint/EndPaint and the window DCs GDI hands
// out through GetDC(hwnd).
#include <algorithm>
#include <unordered_map>

#include "gdi/gdi_backend.h"
#include "user/backend.h"
#include "user/user_state.h"

namespace user {
namespace {

// The shortest time between two paints of a window once it is painted
// again and again: at most 250 a second, faster than displays refresh, yet a
// program drawing without pause no longer meets the window thread's copy at
// every call. The first few paints in a row go at once, so a new window's
// first frame (its creation, exposure and first drawing each ask for one)
// is not held back.
constexpr std::chrono::microseconds kPaintInterval{4000};
constexpr int kPaintsBeforePacing = 3;

bool intersect(const RECT& a, const RECT& b, RECT* out) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return false;
  *out = r;
  return true;
}

bool contains(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

RECT unite(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

long long area(const RECT& r) { return static_cast<long long>(r.right - r.left) * (r.bottom - r.top); }

}  // namespace

bool UpdateRegion::add(const RECT& r) {
  bool was_empty = rects_.empty();
  for (auto& have : rects_) {
    if (contains(have, r)) return false;
  }
  rects_.erase(std::remove_if(rects_.begin(), rects_.end(), [&](const RECT& have) { return contains(r, have); }),
               rects_.end());
  if (rects_.size() < kMaxRects) {
    rects_.push_back(r);
    return was_empty;
  }
  // Full: merge into the rectangle whose bounding box grows least.
  size_t best = 0;
  long long best_growth = -1;
  for (size_t i = 0; i < rects_.size(); ++i) {
    long long growth = area(unite(rects_[i], r)) - area(rects_[i]);
    if (best_growth < 0 || growth < best_growth) {
      best = i;
      best_growth = growth;
    }
  }
  rects_[best] = unite(rects_[best], r);
  return was_empty;
}

RECT UpdateRegion::bounds() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  RECT b = rects_[0];
  for (auto& r : rects_) b = unite(b, r);
  return b;
}

void UpdateRegion::subtract_all_within(const RECT& r) {
  rects_.erase(std::remove_if(rects_.begin(), rects_.end(), [&](const RECT& have) { return contains(r, have); }),
               rects_.end());
}

void invalidate(Window& w, const RECT& r, bool erase) {
  RECT clipped;
  if (!intersect(r, RECT{0, 0, w.client_width, w.client_height}, &clipped)) return;
  bool was_empty;
  {
    std::lock_guard<std::mutex> lock(w.paint_mutex);
    was_empty = w.update.add(clipped);
    if (erase) w.erase_pending = true;
  }
  // Only the first rectangle wakes the window's thread: later ones just join
  // the region, with no system call and no request to the display.
  if (was_empty) w.queue->wake();
}

namespace {

struct WindowDc {
  HBITMAP bitmap;
  HGDIOBJ old_bitmap;
};

std::mutex dcs_mutex;
std::unordered_map<HDC, WindowDc>& window_dcs() {
  static auto* m = new std::unordered_map<HDC, WindowDc>;
  return *m;
}

// A fresh DC each time, over the window's back buffer, so no state carries
// over from one user to the next (a bitmap can sit in one DC only, so each
// DC gets a bitmap object of its own over the same pixels).
HDC make_window_dc(Window& w) {
  HBITMAP bitmap = nullptr;
  {
    std::lock_guard<std::mutex> hold(w.native_mutex);  // the owner may be freeing the back buffer
    if (w.destroyed || !w.pixels) return nullptr;
    bitmap = gdi_create_bitmap_over(w.pixels, std::max(1, w.client_width), std::max(1, w.client_height), w.stride,
                                    w.pixels_zero);
  }
  if (!bitmap) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) {
    DeleteObject(bitmap);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  std::lock_guard<std::mutex> lock(dcs_mutex);
  window_dcs()[dc] = WindowDc{bitmap, old};
  return dc;
}

bool free_window_dc(HDC dc) {
  WindowDc entry;
  {
    std::lock_guard<std::mutex> lock(dcs_mutex);
    auto it = window_dcs().find(dc);
    if (it == window_dcs().end()) return false;
    entry = it->second;
    window_dcs().erase(it);
  }
  SelectObject(dc, entry.old_bitmap);
  DeleteDC(dc);
  DeleteObject(entry.bitmap);
  return true;
}

HDC get_window_dc(HWND hwnd) {
  auto w = find_window(hwnd);
  if (!w || w->destroyed) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return make_window_dc(*w);
}

// What was drawn through GetDC reaches the screen when the DC is released.
int release_window_dc(HWND hwnd, HDC dc) {
  auto w = find_window(hwnd);
  if (!free_window_dc(dc)) return 0;
  if (w) push_window_pixels(*w, {RECT{0, 0, w->client_width, w->client_height}});
  return 1;
}

}  // namespace

void install_window_dc_hooks() {
  static std::once_flag once;
  std::call_once(once, [] { gdi_set_window_dc_hooks(get_window_dc, release_window_dc); });
}

}  // namespace user

using namespace user;

// A null window invalidates every window of the process.
BOOL WINAPI InvalidateRect(HWND hwnd, CONST RECT* rect, BOOL erase) {
  if (!hwnd) {
    for (auto& w : all_windows()) invalidate(*w, RECT{0, 0, w->client_width, w->client_height}, erase);
    return TRUE;
  }
  auto w = find_window(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  invalidate(*w, rect ? *rect : RECT{0, 0, w->client_width, w->client_height}, erase != FALSE);
  return TRUE;
}

// Removes the rectangles lying wholly inside the given one (all of them for a
// null rectangle).
BOOL WINAPI ValidateRect(HWND hwnd, CONST RECT* rect) {
  auto w = find_window(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(w->paint_mutex);
  if (rect) {
    w->update.subtract_all_within(*rect);
  } else {
    w->update.clear();
  }
  if (w->update.empty()) w->erase_pending = false;
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
  auto w = find_window(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(w->paint_mutex);
  if (rect) *rect = w->update.bounds();
  return w->update.empty() ? FALSE : TRUE;
}

// The paint DC draws into the window's back buffer, clipped to the update
// region; EndPaint copies exactly the region's rectangles to the screen.
HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  auto w = find_window(hwnd);
  if (!w || !ps) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  bool erase;
  {
    std::lock_guard<std::mutex> lock(w->paint_mutex);
    w->painting = w->update.rects();
    ps->rcPaint = w->update.bounds();
    w->update.clear();
    const auto now = std::chrono::steady_clock::now();
    w->paints_in_a_row = now - w->last_paint < 2 * kPaintInterval ? w->paints_in_a_row + 1 : 0;
    w->last_paint = now;
    w->next_paint = w->paints_in_a_row >= kPaintsBeforePacing ? now + kPaintInterval : now;
    erase = w->erase_pending;
    w->erase_pending = false;
  }
  HDC dc = make_window_dc(*w);
  ps->hdc = dc;
  ps->fErase = FALSE;
  ps->fRestore = FALSE;
  ps->fIncUpdate = FALSE;
  if (!dc) return nullptr;
  // Clipped to the update region itself, as on Windows: drawing elsewhere in
  // the bounding box leaves the window's pixels alone.
  std::vector<RECT> parts;
  {
    std::lock_guard<std::mutex> lock(w->paint_mutex);
    parts = w->painting;
  }
  RECT& r = ps->rcPaint;
  if (HRGN clip = CreateRectRgn(r.left, r.top, r.left, r.top)) {
    for (const RECT& p : parts) {
      if (HRGN part = CreateRectRgn(p.left, p.top, p.right, p.bottom)) {
        CombineRgn(clip, clip, part, RGN_OR);
        DeleteObject(part);
      }
    }
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
  }
  if (erase && r.right > r.left) ps->fErase = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL WINAPI EndPaint(HWND hwnd, CONST PAINTSTRUCT* ps) {
  auto w = find_window(hwnd);
  if (!w || !ps) return FALSE;
  std::vector<RECT> rects;
  {
    std::lock_guard<std::mutex> lock(w->paint_mutex);
    rects.swap(w->painting);
  }
  if (!rects.empty()) push_window_pixels(*w, rects);
  free_window_dc(ps->hdc);
  return TRUE;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
  auto w = find_window(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool pending;
  {
    std::lock_guard<std::mutex> lock(w->paint_mutex);
    pending = !w->update.empty();
  }
  if (pending && w->visible) SendMessageA(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}
