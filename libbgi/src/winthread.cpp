// The window table, the window thread and the window procedure.
#include <windows.h>

#include <stdlib.h>

#include <condition_variable>
#include <mutex>

#include "bgi/winbgitypes.h"
#include "page_lock.h"

std::vector<HWND>& BGI__WindowTable = *new std::vector<HWND>;
std::vector<WindowData*>& BGI__WindowDataTable = *new std::vector<WindowData*>;
int BGI__WindowCount = 0;
int BGI__CurrentWindow = -3;
constinit std::atomic<WindowData*> BGI__CurrentWindowData{nullptr};
std::mutex& BGI__WindowTableLock = *new std::mutex;
HINSTANCE BGI__hInstance = nullptr;

namespace {

// Menu command ids the system menu additions carry.
constexpr UINT_PTR kSaveImageCommand = 4;
constexpr UINT_PTR kPrint2Command = 1;
constexpr UINT_PTR kPrint45Command = 2;
constexpr UINT_PTR kPrint7Command = 3;

// The window thread adds keys while the caller's thread takes them; one lock
// for all windows is enough, each hold is a few instructions.
std::mutex key_queue_lock;
// Signalled when the last getch waiting on a closing window has let go of it.
std::condition_variable key_waiters_gone;

struct SpecialKey {
    UINT vk;
    unsigned char code;
};
constexpr SpecialKey kSpecialKeys[] = {
    {VK_CLEAR, 76}, {VK_PRIOR, 73}, {VK_NEXT, 81}, {VK_END, 79},    {VK_HOME, 71},
    {VK_LEFT, 75},  {VK_UP, 72},    {VK_RIGHT, 77}, {VK_DOWN, 80},  {VK_INSERT, 82},
    {VK_DELETE, 83}, {VK_F1, 59},   {VK_F2, 60},    {VK_F3, 61},    {VK_F4, 62},
    {VK_F5, 63},    {VK_F6, 64},    {VK_F7, 65},    {VK_F8, 66},    {VK_F9, 67},
};

void cls_OnChar(HWND hWnd, char ch, int repeat) {
    WindowData* pWndData = BGI__GetWindowDataPtr(hWnd);
    unsigned char byte = static_cast<unsigned char>(ch);
    BGI__PushKeys(pWndData, &byte, 1);
    DefWindowProcA(hWnd, WM_CHAR, static_cast<WPARAM>(static_cast<LONG_PTR>(ch)),
                   static_cast<LPARAM>(static_cast<WORD>(repeat)));
}

void cls_OnKey(HWND hWnd, UINT vk, BOOL down, int repeat, UINT flags) {
    (void)down;  // only key-down messages come here
    WindowData* pWndData = BGI__GetWindowDataPtr(hWnd);
    for (const SpecialKey& key : kSpecialKeys) {
        if (key.vk == vk) {
            const unsigned char bytes[2] = {0, key.code};
            BGI__PushKeys(pWndData, bytes, 2);
            break;
        }
    }
    DefWindowProcA(hWnd, WM_KEYDOWN, vk,
                   static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(repeat)) | (static_cast<DWORD>(flags) << 16)));
}

// Drawing calls gather what they change in refreshPending and ask for a
// paint only when it was empty. Each take of it here empties it and asks for
// a paint of what it held, so nothing marked is left without one: the area
// marked before BeginPaint joins this paint; what was marked after that
// (its request may have been swallowed by BeginPaint) gets the next.
void cls_OnPaint(HWND hWnd) {
    WindowData* pWndData = BGI__GetWindowDataPtr(hWnd);
    auto take_marked = [pWndData] {
        const RECT marked = pWndData->refreshPending;
        pWndData->refreshPending = RECT{};
        return marked;
    };
    auto is_empty = [](const RECT& r) { return r.right <= r.left || r.bottom <= r.top; };
    {
        PageLock lock(pWndData, INFINITE);
        const RECT marked = take_marked();
        lock.release();
        if (!is_empty(marked)) InvalidateRect(hWnd, &marked, FALSE);
    }
    PAINTSTRUCT ps;
    HDC hPaintDC = BeginPaint(hWnd, &ps);
    RECT late;
    {
        // Only the copy needs the pages; EndPaint then puts the pixels on
        // the screen while the program draws on.
        PageLock lock(pWndData, INFINITE);
        late = take_marked();
        HDC hSource = pWndData->hDC[pWndData->VisualPage];
        // The page DCs carry the viewport origin: the source corner in their terms.
        POINT corner = {ps.rcPaint.left, ps.rcPaint.top};
        DPtoLP(hSource, &corner, 1);
        BitBlt(hPaintDC, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, hSource, corner.x, corner.y, SRCCOPY);
    }
    EndPaint(hWnd, &ps);
    if (!is_empty(late)) InvalidateRect(hWnd, &late, FALSE);
}

// The system menu's own commands, on this window's thread and for this
// window, whichever is current: what the window shows, the whole of it.
bool cls_OnSysCommand(HWND hWnd, UINT_PTR command) {
    struct PrintCommand {
        UINT_PTR id;
        double width_inches;
    };
    constexpr PrintCommand kPrintCommands[] = {
        {kPrint2Command, 2.0}, {kPrint45Command, 4.5}, {kPrint7Command, 7.0}};
    for (const PrintCommand& print : kPrintCommands) {
        if (print.id == command) {
            printimage(nullptr, print.width_inches, 0.75, 0.75, 0, 0, INT_MAX, INT_MAX, false, hWnd);
            return true;
        }
    }
    if (command == kSaveImageCommand) {
        writeimagefile(nullptr, 0, 0, INT_MAX, INT_MAX, false, hWnd);
        return true;
    }
    return false;
}

[[noreturn]] void cls_OnClose(HWND) { exit(0); }

// Wakes every getch waiting on the window and waits until each has let go
// of the record: no key will come once the window is going.
void close_keys(WindowData* pWndData) {
    std::unique_lock<std::mutex> hold(key_queue_lock);
    pWndData->keys_closed = true;
    SetEvent(pWndData->key_waiting);
    key_waiters_gone.wait(hold, [pWndData] { return pWndData->key_waiters == 0; });
}

void cls_OnDestroy(HWND hWnd) {
    WindowData* pWndData = BGI__GetWindowDataPtr(hWnd);
    // Without limit: a drawing thread may hold the pages longer than the
    // drawing calls' time-out, and must not find them deleted under it.
    PageLock lock(pWndData, INFINITE);
    // The text font is shared by the four pages: every page lets go of it,
    // then it is deleted once (a stock font survives DeleteObject).
    HGDIOBJ textFont = nullptr;
    for (int i = 0; i < BGI__Pages; ++i) {
        HGDIOBJ old = SelectObject(pWndData->hDC[i], GetStockObject(SYSTEM_FONT));
        if (!textFont) textFont = old;
    }
    if (textFont) DeleteObject(textFont);
    BGI__ReleasePens(pWndData);
    BGI__ReleaseBrushes(pWndData);
    for (int i = 0; i < BGI__Pages; ++i) {
        DeleteObject(SelectObject(pWndData->hDC[i], GetStockObject(WHITE_PEN)));
        DeleteObject(SelectObject(pWndData->hDC[i], GetStockObject(WHITE_BRUSH)));
        DeleteObject(SelectObject(pWndData->hDC[i], pWndData->hOldBitmap[i]));
        DeleteDC(pWndData->hDC[i]);
        pWndData->hDC[i] = nullptr;
    }
    lock.release();
    if (pWndData->hbitmap) DeleteObject(pWndData->hbitmap);
    close_keys(pWndData);
    CloseHandle(pWndData->key_waiting);
    CloseHandle(pWndData->WindowCreated);
    PostQuitMessage(0);
}

bool close_ends_program(WindowData* pWndData) {
    // Written by initwindow before it starts this thread, never after.
    return pWndData->CloseBehavior;
}

}  // namespace

void BGI__PushKeys(WindowData* pWndData, const unsigned char* bytes, int count) {
    {
        std::lock_guard<std::mutex> hold(key_queue_lock);
        for (int i = 0; i < count; ++i) pWndData->kbd_queue.push(bytes[i]);
    }
    SetEvent(pWndData->key_waiting);
}

bool BGI__PopKey(WindowData* pWndData, unsigned char* byte) {
    std::lock_guard<std::mutex> hold(key_queue_lock);
    if (pWndData->kbd_queue.empty()) return false;
    *byte = pWndData->kbd_queue.front();
    pWndData->kbd_queue.pop();
    return true;
}

bool BGI__KeyWaiting(WindowData* pWndData) {
    std::lock_guard<std::mutex> hold(key_queue_lock);
    return !pWndData->kbd_queue.empty();
}

bool BGI__WaitKey(WindowData* pWndData, unsigned char* byte) {
    std::unique_lock<std::mutex> hold(key_queue_lock);
    ++pWndData->key_waiters;
    bool got = false;
    for (;;) {
        if (!pWndData->kbd_queue.empty()) {
            *byte = pWndData->kbd_queue.front();
            pWndData->kbd_queue.pop();
            got = true;
            break;
        }
        if (pWndData->keys_closed) break;
        hold.unlock();
        WaitForSingleObject(pWndData->key_waiting, INFINITE);
        hold.lock();
    }
    --pWndData->key_waiters;
    if (pWndData->keys_closed) {
        // The event wakes one waiter at a time: pass the wake-up on, or tell
        // the closing window thread that the record is free.
        if (pWndData->key_waiters > 0) SetEvent(pWndData->key_waiting);
        else key_waiters_gone.notify_all();
    }
    return got;
}

int BGI__KeyWaiters(WindowData* pWndData) {
    std::lock_guard<std::mutex> hold(key_queue_lock);
    return pWndData->key_waiters;
}

LRESULT CALLBACK WndProc(HWND hWnd, UINT uiMessage, WPARAM wParam, LPARAM lParam) {
    WindowData* pWndData = BGI__GetWindowDataPtr(hWnd);

    if (pWndData && uiMessage >= WM_MOUSEFIRST && uiMessage < WM_MOUSEFIRST + BGI__MouseKinds) {
        int kind = static_cast<int>(uiMessage - WM_MOUSEFIRST);
        POINTS where;
        where.x = static_cast<SHORT>(LOWORD(lParam));
        where.y = static_cast<SHORT>(HIWORD(lParam));
        Handler handler;
        {
            // The program reads these under the same lock (ismouseclick...).
            PageLock lock(pWndData, INFINITE);
            if (!pWndData->mouse_queuing[kind]) pWndData->clicks[kind] = {};
            pWndData->clicks[kind].push(where);
            pWndData->mouse = where;
            handler = pWndData->mouse_handlers[kind];
        }
        // Outside the lock: a handler that draws does not hold up the program.
        if (handler) handler(where.x, where.y);
    }

    switch (uiMessage) {
    case WM_DESTROY:
        if (!pWndData) break;  // the record is gone once the loop has ended
        cls_OnDestroy(hWnd);
        return 0;
    case WM_PAINT:
        if (!pWndData) break;
        cls_OnPaint(hWnd);
        return 0;
    case WM_CLOSE:
        // The default handling would destroy the window: never run it.
        if (pWndData && close_ends_program(pWndData)) cls_OnClose(hWnd);
        return 1;
    case WM_NCHITTEST: {
        LRESULT hit = DefWindowProcA(hWnd, uiMessage, wParam, lParam);
        // A window without caption is dragged by its frame.
        if (hit != HTCLIENT && pWndData && pWndData->title.empty()) hit = HTCAPTION;
        return hit;
    }
    case WM_KEYDOWN:
        cls_OnKey(hWnd, static_cast<UINT>(wParam), TRUE, static_cast<SHORT>(LOWORD(lParam)),
                  static_cast<UINT>(HIWORD(lParam)));
        return 0;
    case WM_CHAR:
        cls_OnChar(hWnd, static_cast<char>(LOBYTE(wParam)), static_cast<SHORT>(LOWORD(lParam)));
        return 0;
    case WM_SYSCOMMAND:
        if (cls_OnSysCommand(hWnd, LOWORD(wParam))) return 0;
        return DefWindowProcA(hWnd, uiMessage, wParam, lParam);
    case WM_LBUTTONDBLCLK:
        return 1;
    default:
        break;
    }
    return DefWindowProcA(hWnd, uiMessage, wParam, lParam);
}

DWORD WINAPI BGI__ThreadInitWindow(LPVOID pThreadData) {
    WindowData* pWndData = static_cast<WindowData*>(pThreadData);
    const bool captioned = !pWndData->title.empty();
    int caption = captioned ? GetSystemMetrics(SM_CYCAPTION) : 0;
    int xframe = GetSystemMetrics(SM_CXDLGFRAME);
    int yframe = GetSystemMetrics(SM_CYDLGFRAME);
    DWORD style = captioned ? (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX) : (WS_POPUP | WS_DLGFRAME);

    HWND hWnd = CreateWindowExA(0, "BGILibrary", pWndData->title.c_str(), style, pWndData->initleft,
                                pWndData->inittop, pWndData->width + 2 * xframe,
                                pWndData->height + caption + 2 * yframe, nullptr, nullptr, BGI__hInstance,
                                nullptr);
    if (!hWnd) {
        showerrorbox(nullptr);
        return 0;
    }

    HMENU hMenu = GetSystemMenu(hWnd, FALSE);
    AppendMenuA(hMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(hMenu, MF_STRING, kSaveImageCommand, "Save image as...");
    AppendMenuA(hMenu, MF_STRING, kPrint2Command, "Print 2\" wide...");
    AppendMenuA(hMenu, MF_STRING, kPrint45Command, "Print 4.5\" wide...");
    AppendMenuA(hMenu, MF_STRING, kPrint7Command, "Print 7\" wide...");
    AppendMenuA(hMenu, MF_SEPARATOR, 0, nullptr);

    pWndData->hWnd = hWnd;
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pWndData));

    pWndData->ActivePage = 0;
    pWndData->VisualPage = 0;
    for (int kind = 0; kind < BGI__MouseKinds; ++kind) {
        pWndData->mouse_handlers[kind] = nullptr;
        pWndData->mouse_queuing[kind] = false;
    }

    HDC hScreenDC = GetDC(hWnd);
    pWndData->hDCMutex = CreateMutexA(nullptr, FALSE, nullptr);
    {
        PageLock lock(pWndData);
        for (int i = 0; i < BGI__Pages; ++i) {
            pWndData->hDC[i] = CreateCompatibleDC(hScreenDC);
            HBITMAP hPage = CreateCompatibleBitmap(hScreenDC, pWndData->width, pWndData->height);
            pWndData->hOldBitmap[i] = static_cast<HBITMAP>(SelectObject(pWndData->hDC[i], hPage));
        }
    }
    ReleaseDC(hWnd, hScreenDC);

    ShowWindow(hWnd, SW_SHOWNORMAL);
    UpdateWindow(hWnd);
    SetEvent(pWndData->WindowCreated);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }

    // Messages that still reach the window find no record.
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
    HANDLE hMutex = pWndData->hDCMutex;
    delete pWndData;
    CloseHandle(hMutex);  // nothing refers to it once the record is gone
    return static_cast<DWORD>(msg.wParam);
}
