// The one way the library holds a window's pages: hDCMutex for a scope,
// released only when the wait really gave it.
#pragma once

#include <windows.h>

#include <algorithm>

#include "bgi/winbgitypes.h"

// Holds hDCMutex from construction to release() or the end of the scope.
// The caller's thread waits at most `timeout` and then goes on without the
// lock (as drawing calls always have); it then has nothing to release. An
// abandoned mutex (its last owner ended holding it) is ours all the same.
class PageLock {
 public:
    explicit PageLock(HANDLE mutex, DWORD timeout = BGI__LockTimeout) : mutex_(mutex) {
        const DWORD result = WaitForSingleObject(mutex_, timeout);
        owned_ = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    }
    explicit PageLock(const WindowData* data, DWORD timeout = BGI__LockTimeout) : PageLock(data->hDCMutex, timeout) {}
    ~PageLock() { release(); }
    PageLock(const PageLock&) = delete;
    PageLock& operator=(const PageLock&) = delete;

    bool owned() const { return owned_; }
    void release() {
        if (owned_) ReleaseMutex(mutex_);
        owned_ = false;
    }

 private:
    HANDLE mutex_;
    bool owned_ = false;
};

// The active page of the current window under PageLock: one record lookup
// and one lock per drawing call, the touched rectangle converted to device
// coordinates in the same hold.
class HeldPage {
 public:
    HeldPage() : data(BGI__GetWindowDataPtr()), lock_(data), dc(data->hDC[data->ActivePage]) {}
    HeldPage(const HeldPage&) = delete;
    HeldPage& operator=(const HeldPage&) = delete;

    // Releases the page, then asks for a repaint of the pixels from corner
    // (x0, y0) to corner (x1, y1), both included, given in either order, grown
    // by `margin` on every side.
    void release_and_refresh(int x0, int y0, int x1, int y1, int margin = 0) {
        if (!data->refreshing || data->VisualPage != data->ActivePage) {
            lock_.release();
            return;
        }
        RECT rect = {std::min(x0, x1) - margin, std::min(y0, y1) - margin, std::max(x0, x1) + 1 + margin,
                     std::max(y0, y1) + 1 + margin};
        LPtoDP(dc, reinterpret_cast<POINT*>(&rect), 2);
        // As Windows gathers invalid areas into one WM_PAINT: the rectangle
        // joins what is pending, and only the first one asks for a paint.
        bool paint_asked = false;
        if (lock_.owned()) {
            RECT& pending = data->refreshPending;
            paint_asked = pending.right > pending.left;
            if (!paint_asked) {
                pending = rect;
            } else {
                pending = RECT{std::min(pending.left, rect.left), std::min(pending.top, rect.top),
                               std::max(pending.right, rect.right), std::max(pending.bottom, rect.bottom)};
            }
        }
        lock_.release();
        if (!paint_asked) InvalidateRect(data->hWnd, &rect, FALSE);
    }
    // The same for a figure drawn with the pen: the pen's width spreads it
    // half a width beyond its geometry, and a pixel more for the rounding.
    void release_and_refresh_outline(int x0, int y0, int x1, int y1) {
        release_and_refresh(x0, y0, x1, y1, pen_margin());
    }
    // Releases the page, then asks for a repaint of the whole window.
    void release_and_refresh_all() {
        lock_.release();
        RefreshWindow(nullptr);
    }
    void release() { lock_.release(); }
    int pen_margin() const { return data->lineInfo.thickness / 2 + 1; }

    WindowData* const data;

 private:
    PageLock lock_;

 public:
    HDC const dc;
};
