// Opening and closing windows, the BGI defaults, the current window, the
// error box, keyboard input and pages.
#include <windows.h>

#include <stdio.h>

#include "bgi/winbgitypes.h"
#include "page_lock.h"

namespace {

bool called = false;  // DllMain_XRV acts once per process

constexpr char kClassName[] = "BGILibrary";

// Window thread handles by window id, so closegraph can let a thread finish
// before it returns (never destroyed, like the window table).
// Guarded by BGI__WindowTableLock.
std::vector<HANDLE>& window_threads = *new std::vector<HANDLE>;

// One initwindow at a time, whichever thread calls it: the first registers
// the window class, and each makes its own window current and gives it the
// defaults before another can take that place.
std::mutex& window_opening = *new std::mutex;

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
    std::lock_guard<std::mutex> opening(window_opening);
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

    int id;
    {
        std::lock_guard<std::mutex> table(BGI__WindowTableLock);
        id = BGI__WindowCount++;
        BGI__WindowTable.push_back(pWndData->hWnd);
        BGI__WindowDataTable.push_back(pWndData);
        window_threads.push_back(hThread);
        BGI__CurrentWindow = id;
        BGI__CurrentWindowData.store(pWndData, std::memory_order_release);
    }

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
        const int current = getcurrentwindow();
        if (current != -3) closegraph(current);
        return;
    }
    if (wid == -2) {
        for (int i = 0;; ++i) {
            {
                std::lock_guard<std::mutex> table(BGI__WindowTableLock);
                if (i >= BGI__WindowCount) return;
            }
            closegraph(i);
        }
    }
    HWND hWnd;
    HANDLE hThread;
    {
        // The window leaves the table first, so that a second closegraph of
        // it, from whichever thread, finds nothing to do.
        std::lock_guard<std::mutex> table(BGI__WindowTableLock);
        if (wid < 0 || wid >= BGI__WindowCount || !BGI__WindowTable[wid]) return;
        hWnd = BGI__WindowTable[wid];
        hThread = window_threads[wid];
        window_threads[wid] = nullptr;
        BGI__WindowTable[wid] = nullptr;
        BGI__WindowDataTable[wid] = nullptr;
        if (wid == BGI__CurrentWindow) {
            BGI__CurrentWindow = -3;
            BGI__CurrentWindowData.store(nullptr, std::memory_order_release);
        }
    }
    // The last picture drawn is shown before the window goes (a recording of
    // the window takes its last frame here).
    UpdateWindow(hWnd);
    // Returns once the window thread has released the window's GDI objects.
    SendMessageA(hWnd, WM_DESTROY, 0, 0);
    // The thread ends as soon as it takes the quit message. Waiting for it
    // means a program that returns right after closegraph does not end while
    // the thread is still letting go of its window.
    WaitForSingleObject(hThread, BGI__LockTimeout);
    CloseHandle(hThread);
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
        BGI__ReleasePens(pWndData);
        BGI__ReleaseBrushes(pWndData);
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

int getcurrentwindow(void) {
    std::lock_guard<std::mutex> table(BGI__WindowTableLock);
    return BGI__CurrentWindow;
}

void setcurrentwindow(int window) {
    std::lock_guard<std::mutex> table(BGI__WindowTableLock);
    if (window >= 0 && window < BGI__WindowCount && BGI__WindowTable[window]) {
        BGI__CurrentWindow = window;
        BGI__CurrentWindowData.store(BGI__WindowDataTable[window], std::memory_order_release);
    }
}

// ---- Keyboard ---------------------------------------------------------------

int getch(void) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    unsigned char byte;
    if (BGI__KeyWaiting(pWndData)) {
        // A signal left from bytes already queued must not wake a later getch.
        ResetEvent(pWndData->key_waiting);
    }
    if (!BGI__WaitKey(pWndData, &byte)) return -1;
    return static_cast<signed char>(byte);
}

int kbhit(void) {
    // Programs call kbhit in a loop: the rest of the time slice goes to the
    // other threads (the window's among them) rather than to spinning.
    Sleep(0);
    return BGI__KeyWaiting(BGI__GetWindowDataPtr()) ? 1 : 0;
}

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
    // Each flip is a picture of its own: where pictures reach the screen
    // only at chosen moments, this is one.
    GdiFlush();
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

// ---- Drivers, modes and errors ------------------------------------------------

namespace {

struct ModeSize {
    int width, height;
};

// The drawing area a classic driver and mode had; 0 x 0 for a mode the
// driver does not list.
ModeSize mode_size(int driver, int mode) {
    switch (driver) {
    case MCGA:
        if (mode >= 0 && mode <= 3) return {320, 200};
        if (mode == 4) return {640, 200};
        if (mode == 5) return {640, 480};
        return {0, 0};
    case EGA:
    case EGA64:
        if (mode == 0) return {640, 200};
        if (mode == 1) return {640, 350};
        return {0, 0};
    case EGAMONO: return {640, 350};
    case IBM8514:
        if (mode == 0) return {640, 480};
        if (mode == 1) return {1024, 768};
        return {0, 0};
    case HERCMONO: return {720, 348};
    case ATT400:
        if (mode >= 0 && mode <= 3) return {320, 200};
        if (mode == 4) return {640, 200};
        if (mode == 5) return {640, 400};
        return {0, 0};
    case VGA:
        if (mode == 0) return {640, 200};
        if (mode == 1) return {640, 350};
        if (mode == 2) return {640, 480};
        return {0, 0};
    case PC3270: return {720, 350};
    default:  // CGA, and any unknown driver
        if (mode >= 0 && mode <= 3) return {320, 200};
        if (mode == 4) return {640, 200};
        return {0, 0};
    }
}

bool known_driver(int driver) { return driver >= CGA && driver <= PC3270; }

const char* const error_messages[16] = {
    "No error",
    "Graphics not installed",
    "Graphics hardware not detected",
    "Device driver not found",
    "Invalid device driver file",
    "Insufficient memory to load driver",
    "Out of memory in scan fill",
    "Out of memory in flood fill",
    "Font file not found",
    "Not enough meory to load font",
    "Invalid mode for selected driver",
    "Graphics error",
    "Graphics I/O error",
    "Invalid font file",
    "Invalid font number",
    "Invalid device number",
};

}  // namespace

extern "C" {

void detectgraph(int* graphdriver, int* graphmode) {
    if (graphdriver) *graphdriver = VGA;
    if (graphmode) *graphmode = VGAHI;
}

// Null pointers count as DETECT and are not written to.
void initgraph(int* graphdriver, int* graphmode, const char* /*pathtodriver*/) {
    int driver = graphdriver ? *graphdriver : DETECT;
    int mode = graphmode ? *graphmode : 0;
    if (driver == DETECT) {
        detectgraph(graphdriver, graphmode);
        driver = VGA;
        mode = VGAHI;
    }
    const ModeSize size = mode_size(driver, mode);
    initwindow(size.width, size.height, "Windows BGI", 0, 0, false, true);
    if (!known_driver(driver)) BGI__GetWindowDataPtr()->error_code = grInvalidDriver;
}

const char* getdrivername(void) { return "EGAVGA"; }

int getgraphmode(void) { return VGAHI; }

int getmaxmode(void) { return VGAHI; }

char* getmodename(int /*mode_number*/) {
    static char name[20];
    WindowData* pWndData = BGI__GetWindowDataPtr();
    snprintf(name, sizeof name, "%d*%d VGAHI", pWndData->width, pWndData->height);
    return name;
}

void getmoderange(int graphdriver, int* lomode, int* himode) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    if (graphdriver == -1) detectgraph(&graphdriver, nullptr);
    int low = 0, high = 0;
    switch (graphdriver) {
    case CGA: high = 4; break;
    case MCGA: high = 5; break;
    case EGA:
    case EGA64:
    case IBM8514: high = 1; break;
    case EGAMONO: low = high = 3; break;
    case HERCMONO:
    case PC3270: break;
    case ATT400: high = 5; break;
    case VGA: high = 2; break;
    default:
        low = high = -1;
        pWndData->error_code = grInvalidDriver;
        break;
    }
    if (lomode) *lomode = low;
    if (himode) *himode = high;
}

void setgraphmode(int /*mode*/) {
    graphdefaults();
    cleardevice();
}

void restorecrtmode(void) {}

void getaspectratio(int* xasp, int* yasp) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    if (xasp) *xasp = pWndData->x_aspect_ratio;
    if (yasp) *yasp = pWndData->y_aspect_ratio;
}

void setaspectratio(int xasp, int yasp) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    pWndData->x_aspect_ratio = xasp;
    pWndData->y_aspect_ratio = yasp;
}

int graphresult(void) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    int code = pWndData->error_code;
    pWndData->error_code = grOk;
    return code;
}

const char* grapherrormsg(int errorcode) {
    if (errorcode > 0 || errorcode < -15) return nullptr;
    return error_messages[-errorcode];
}

// ---- Mouse --------------------------------------------------------------------

}  // extern "C"

namespace {

// The recorded kind for a mouse message number, or -1 for any other number.
int mouse_kind(int message) {
    int kind = message - WM_MOUSEFIRST;
    return kind >= 0 && kind < BGI__MouseKinds ? kind : -1;
}

}  // namespace

extern "C" {

bool ismouseclick(int kind) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    int k = mouse_kind(kind);
    if (k < 0) return false;
    PageLock lock(pWndData);
    return !pWndData->clicks[k].empty();
}

void getmouseclickxy(int kind, int* x, int* y) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    int k = mouse_kind(kind);
    POINTS where = {-1, -1};
    if (k >= 0) {
        PageLock lock(pWndData);
        if (!pWndData->clicks[k].empty()) {
            where = pWndData->clicks[k].front();
            pWndData->clicks[k].pop();
        }
    }
    if (x) *x = where.x;
    if (y) *y = where.y;
}

void clearmouseclick(int kind) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    int k = mouse_kind(kind);
    if (k < 0) return;
    PageLock lock(pWndData);
    pWndData->clicks[k] = {};
}

int mousex(void) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    PageLock lock(pWndData);
    return pWndData->mouse.x;
}

int mousey(void) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    PageLock lock(pWndData);
    return pWndData->mouse.y;
}

void registermousehandler(int kind, void (*handler)(int x, int y)) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    int k = mouse_kind(kind);
    if (k < 0) return;
    PageLock lock(pWndData);
    pWndData->mouse_handlers[k] = handler;
}

void setmousequeuestatus(int kind, bool queue) {
    WindowData* pWndData = BGI__GetWindowDataPtr();
    int k = mouse_kind(kind);
    if (k < 0) return;
    PageLock lock(pWndData);
    pWndData->mouse_queuing[k] = queue;
}

}  // extern "C"
