// Opening and closing windows, the BGI defaults, the current window, the
// error box, keyboard input and pages.
#include <windows.h>

#include "bgi/winbgitypes.h"
#include "page_lock.h"

namespace {

bool called = false;  // DllMain_XRV acts once per process

constexpr char kClassName[] = "BGILibrary";

// Window thread handles by window id, so closegraph can let a thread finish
// before it returns (never destroyed, like the window table).
std::vector<HANDLE>& window_threads = *new std::vector<HANDLE>;

}  // namespace

void showerrorbox(const char* msg) {
    if (msg) {
        MessageBoxA(nullptr, msg, "Error", MB_OK | MB_ICONERROR);
        return;
    }
    LPSTR text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, GetLastError(), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                   reinterpret_cast<LPSTR>(&text), 0, nullptr);
    MessageBoxA(nullptr, text ? text : "", "Error", MB_OK | MB_ICONERROR);
    LocalFree(text);
}

BOOL registerWindowClass() {
    WNDCLASSEXA wcex = {};
    wcex.cbSize = sizeof(wcex);
    wcex.style = CS_DBLCLKS | CS_SAVEBITS;
    wcex.lpfnWndProc = WndProc;
    wcex.cbClsExtra = 0;
    wcex.cbWndExtra = 0;
    wcex.hInstance = BGI__hInstance;
    wcex.hIcon = nullptr;
    wcex.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wcex.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wcex.lpszMenuName = nullptr;
    wcex.lpszClassName = kClassName;
    wcex.hIconSm = nullptr;
    if (!RegisterClassExA(&wcex)) {
        showerrorbox(nullptr);
        return FALSE;
    }
    return TRUE;
}

void unregisterWindowClass() { UnregisterClassA(kClassName, BGI__hInstance); }

bool DllMain_XRV(HINSTANCE hinstDll, DWORD Reason, LPVOID) {
    if (called) return true;
    called = true;
    switch (Reason) {
    case 1:  // process attach
        BGI__hInstance = hinstDll;
        return registerWindowClass() != FALSE;
    case 0:  // process detach
        unregisterWindowClass();
        return true;
    default:
        return true;
    }
}

extern "C" {

int initwindow(int width, int height, const char* title, int left, int top, bool dbflag, bool closeflag) {
    // Only the first call registers; a failed registration is not retried, so
    // remember its outcome for later calls.
    static bool registered = false;
    if (!called) registered = DllMain_XRV(nullptr, 1, nullptr);
    if (!registered) return -1;

    WindowData* pWndData = new WindowData;
    pWndData->key_waiting = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    pWndData->WindowCreated = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    pWndData->width = width;
    pWndData->height = height;
    pWndData->initleft = left;
    pWndData->inittop = top;
    pWndData->title = title ? title : "";  // a null title is taken as no title
    // The remaining fields start as a new window record should.
    pWndData->fillInfo = {SOLID_FILL, WHITE};
    pWndData->textInfo = {0, 0, 1, 0, 2};
    pWndData->drawColor = WHITE;
    pWndData->x_aspect_ratio = 10000;
    pWndData->y_aspect_ratio = 10000;
    pWndData->t_scale[0] = pWndData->t_scale[1] = pWndData->t_scale[2] = pWndData->t_scale[3] = 1;
    pWndData->alignment = 2;
    pWndData->lineInfo = {SOLID_LINE, 0, 1};
    pWndData->refreshing = true;
    // Set before the window exists: a close request that comes as soon as
    // the window is on the screen must already find the caller's choice.
    pWndData->DoubleBuffer = dbflag;
    pWndData->CloseBehavior = closeflag;
    pWndData->pbmpInfo = nullptr;

    HANDLE hThread = CreateThread(nullptr, 0, BGI__ThreadInitWindow, pWndData, 0, &pWndData->threadID);
    if (!hThread) {
        showerrorbox(nullptr);
        CloseHandle(pWndData->key_waiting);
        CloseHandle(pWndData->WindowCreated);
        delete pWndData;
        return -1;
    }
    HANDLE waitFor[2] = {hThread, pWndData->WindowCreated};
    DWORD which = WaitForMultipleObjects(2, waitFor, FALSE, INFINITE);
    if (which != WAIT_OBJECT_0 + 1) {
        CloseHandle(hThread);
        // The thread ended without a window; it showed the reason.
        CloseHandle(pWndData->key_waiting);
        CloseHandle(pWndData->WindowCreated);
        delete pWndData;
        return -1;
    }

    int id = BGI__WindowCount++;
    BGI__WindowTable.push_back(pWndData->hWnd);
    BGI__WindowDataTable.push_back(pWndData);
    window_threads.push_back(hThread);
    BGI__CurrentWindow = id;

    graphdefaults();

    setcolor(BLACK);
    line(0, 0, width - 1, height - 1);
    setfillstyle(SOLID_FILL, BLACK);
    bar(0, 0, width - 1, height - 1);
    setcolor(WHITE);
    setfillstyle(SOLID_FILL, WHITE);
    return id;
}

void closegraph(int wid) {
    if (wid == -1) {
        if (BGI__CurrentWindow != -3) closegraph(BGI__CurrentWindow);
        return;
    }
    if (wid == -2) {
        for (int i = 0; i < BGI__WindowCount; ++i) closegraph(i);
        return;
    }
    if (wid < 0 || wid >= BGI__WindowCount || !BGI__WindowTable[wid]) return;
    // Returns once the window thread has released the window's GDI objects.
    SendMessageA(BGI__WindowTable[wid], WM_DESTROY, 0, 0);
    // The thread ends as soon as it takes the quit message. Waiting for it
    // means a program that returns right after closegraph does not end while
    // the thread is still letting go of its window.
    WaitForSingleObject(window_threads[wid], BGI__LockTimeout);
    CloseHandle(window_threads[wid]);
    window_threads[wid] = nullptr;
    BGI__WindowTable[wid] = nullptr;
    BGI__WindowDataTable[wid] = nullptr;
    if (wid == BGI__CurrentWindow) BGI__CurrentWindow = -3;
}

void graphdefaults(void) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    setviewport(0, 0, pWndData->width, pWndData->height, 0);
    pWndData->mouse = POINTS{0, 0};
    pWndData->refreshing = true;

    static const COLORREF kPalette[16] = {
        RGB(0, 0, 0),       RGB(0, 0, 128),     RGB(0, 128, 0),     RGB(0, 128, 128),
        RGB(128, 0, 0),     RGB(128, 0, 128),   RGB(128, 128, 0),   RGB(192, 192, 192),
        RGB(128, 128, 128), RGB(128, 128, 255), RGB(128, 255, 128), RGB(128, 255, 255),
        RGB(255, 128, 128), RGB(255, 128, 255), RGB(255, 255, 0),   RGB(255, 255, 255),
    };
    for (int i = 0; i < 16; ++i) BGI__Colors[i] = kPalette[i];

    setbkcolor(BLACK);
    pWndData->drawColor = WHITE;
    pWndData->fillInfo.pattern = SOLID_FILL;
    pWndData->fillInfo.color = WHITE;

    {
        PageLock lock(pWndData);
        for (int i = 0; i < BGI__Pages; ++i) {
            // Deleting a stock object does nothing, so a fresh DC stays intact.
            DeleteObject(SelectObject(pWndData->hDC[i], GetStockObject(WHITE_PEN)));
            DeleteObject(SelectObject(pWndData->hDC[i], GetStockObject(WHITE_BRUSH)));
            SetTextColor(pWndData->hDC[i], converttorgb(WHITE));
        }
    }

    pWndData->textInfo = {0, 0, 1, 0, 2};  // DEFAULT_FONT, horizontal, size 1, LEFT_TEXT, TOP_TEXT
    pWndData->alignment = 2;
    pWndData->t_scale[0] = pWndData->t_scale[1] = pWndData->t_scale[2] = pWndData->t_scale[3] = 1;
    pWndData->error_code = grOk;
    pWndData->lineInfo.linestyle = SOLID_LINE;
    pWndData->lineInfo.thickness = 1;
    pWndData->ActivePage = pWndData->DoubleBuffer ? 1 : 0;
    {
        PageLock lock(pWndData);  // the paint handler reads it
        pWndData->VisualPage = 0;
    }
    pWndData->x_aspect_ratio = 10000;
    pWndData->y_aspect_ratio = 10000;
}

int getcurrentwindow(void) { return BGI__CurrentWindow; }

void setcurrentwindow(int window) {
    if (window >= 0 && window < BGI__WindowCount && BGI__WindowTable[window]) BGI__CurrentWindow = window;
}

// ---- Keyboard ---------------------------------------------------------------

int getch(void) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    unsigned char byte;
    if (BGI__KeyWaiting(pWndData)) {
        // A signal left from bytes already queued must not wake a later getch.
        ResetEvent(pWndData->key_waiting);
    }
    while (!BGI__PopKey(pWndData, &byte)) WaitForSingleObject(pWndData->key_waiting, INFINITE);
    return static_cast<signed char>(byte);
}

int kbhit(void) { return BGI__KeyWaiting(BGI__GetWindowDataPtr()) ? 1 : 0; }

// ---- Pages --------------------------------------------------------------------

void setactivepage(int page) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    if (page >= 0 && page < BGI__Pages) pWndData->ActivePage = page;
}

static void show_page(WindowData* pWndData, int page) {
    // VisualPage is read by the paint handler under the same lock.
    {
        PageLock lock(pWndData);
        pWndData->VisualPage = page;
    }
    InvalidateRect(pWndData->hWnd, nullptr, FALSE);
}

void setvisualpage(int page) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    if (page >= 0 && page < BGI__Pages) show_page(pWndData, page);
}

int getactivepage(void) { return BGI__GetWindowDataPtr()->ActivePage; }

int getvisualpage(void) { return BGI__GetWindowDataPtr()->VisualPage; }

void swapbuffers(void) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    if (pWndData->ActivePage == 0) {
        pWndData->ActivePage = 1;
        show_page(pWndData, 0);
    } else {
        pWndData->ActivePage = 0;
        show_page(pWndData, 1);
    }
}

void setrefreshingbgi(bool value) { BGI__GetWindowDataPtr()->refreshing = value; }

bool getrefreshingbgi(void) { return BGI__GetWindowDataPtr()->refreshing; }

}  // extern "C"
