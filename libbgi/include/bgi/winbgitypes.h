// The state of one graphics window and the process-wide window table,
// shared by the library's units. Programs need only <bgi/graphics.h>.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <queue>
#include <string>
#include <vector>

#include "graphics.h"

struct tagBITMAPINFO;

// Called on the window thread with the client position of a mouse message.
typedef void (*Handler)(int x, int y);

// Mouse message kinds: message - WM_MOUSEFIRST, WM_MOUSEMOVE .. WM_XBUTTONDBLCLK.
constexpr int BGI__MouseKinds = 14;
constexpr int BGI__Pages = 4;

// A pen each page holds for one colour and line style, kept for reuse: a
// program that changes colour per figure selects, not creates, its pens.
struct BGI__CachedPen {
    COLORREF rgb;
    int linestyle;
    unsigned upattern;                        // USERBIT_LINE only
    int thickness;
    HPEN pen[BGI__Pages];
};

// A fill brush for one fill style and colour, made for a page the first time
// that page fills with it (setfillstyle selects into the active page only).
struct BGI__CachedBrush {
    int pattern;                              // EMPTY_FILL is kept as SOLID_FILL
    COLORREF rgb;                             // 0 for the bitmap patterns: they take the text colour
    unsigned lastUse;                         // WindowData::brushUses when last chosen
    HBRUSH brush[BGI__Pages];                 // null until that page needs it
};

// Created by initwindow, attached to the window as GWLP_USERDATA, destroyed
// by the window thread when its message loop ends. The caller's thread draws
// into hDC[] under hDCMutex; the window thread paints from them.
struct WindowData {
    int width = 0;                            // client area and page bitmap size
    int height = 0;
    int initleft = 0;                         // requested outer top-left on the screen
    int inittop = 0;
    std::string title;                        // empty: no caption bar, no system menu
    std::queue<unsigned char> kbd_queue;      // bytes for getch; guarded by the key queue lock
    int key_waiters = 0;                      // getch calls waiting on key_waiting; the same lock
    bool keys_closed = false;                 // the window is going: no key will come; the same lock
    arccoordstype arcInfo{};                  // last arc drawn
    fillsettingstype fillInfo{};
    char uPattern[8]{};                       // last setfillpattern rows
    linesettingstype lineInfo{};
    textsettingstype textInfo{};
    viewporttype viewportInfo{};
    HWND hWnd = nullptr;
    HDC hDC[BGI__Pages]{};                    // one memory DC per page
    HBITMAP hOldBitmap[BGI__Pages]{};         // what each page DC held before its page bitmap
    int VisualPage = 0;
    int ActivePage = 0;
    bool DoubleBuffer = false;
    bool CloseBehavior = false;               // closing from the frame ends the program
    int drawColor = 0;                        // colour values as the caller gave them
    int bgColor = 0;
    HANDLE key_waiting = nullptr;             // auto-reset: a key was queued
    HANDLE WindowCreated = nullptr;           // auto-reset: the window thread is ready
    DWORD threadID = 0;
    int error_code = 0;                       // graph_errors value
    int x_aspect_ratio = 0;
    int y_aspect_ratio = 0;
    HBITMAP hbitmap = nullptr;                // deleted at teardown when set
    POINT ipBitmap{};
    struct tagBITMAPINFO* pbmpInfo = nullptr;
    int t_scale[4]{};                         // user character size: multx, divx, multy, divy
    UINT alignment = 0;                       // text alignment last applied; 2 = none yet
    POINTS mouse{};                           // position of the last mouse message
    std::queue<POINTS> clicks[BGI__MouseKinds];
    bool mouse_queuing[BGI__MouseKinds]{};    // false: keep only the latest event of a kind
    Handler mouse_handlers[BGI__MouseKinds]{};
    bool refreshing = false;                  // refresh the screen after each drawing call
    HANDLE hDCMutex = nullptr;                // re-entrant; guards hDC[] and their bitmaps
    std::vector<BGI__CachedPen> penCache;     // the pages' pens, the selected one last; under hDCMutex
    std::vector<BGI__CachedBrush> brushCache; // the pages' fill brushes; under hDCMutex
    unsigned brushUses = 0;                   // fill styles chosen so far, for the least recently used
    HBRUSH userBrush[BGI__Pages]{};           // each page's setfillpattern brush while it is selected
    // Window pixels drawing calls changed since the window thread last took
    // them (empty: none). Not empty means a paint is already asked for.
    // Under hDCMutex.
    RECT refreshPending{};
};

// ---- Window table (winthread) ----------------------------------------------

// By window id; null once closed. Never destroyed: a window thread may end
// the program (close from the frame) while the caller's thread still reads it.
extern std::vector<HWND>& BGI__WindowTable;
// The record of each window by id, beside BGI__WindowTable (null once
// closed): every drawing call finds the current window's record here.
extern std::vector<WindowData*>& BGI__WindowDataTable;
extern int BGI__WindowCount;                  // ids issued so far
extern int BGI__CurrentWindow;                // -3: no current window
// Guards the two tables, BGI__WindowCount and BGI__CurrentWindow: windows
// are opened and closed from any thread while others draw. Held only for a
// read or a write, never across a wait.
extern std::mutex& BGI__WindowTableLock;
// The current window's record (null: none), written with BGI__CurrentWindow
// under BGI__WindowTableLock. Drawing calls read it without the lock: one
// load instead of a lock and unlock per call.
extern std::atomic<WindowData*> BGI__CurrentWindowData;
extern HINSTANCE BGI__hInstance;

// Waits this long for hDCMutex on the caller's thread, then draws anyway.
constexpr DWORD BGI__LockTimeout = 5000;

// hWnd null means the current window; with none, shows the error box and ends
// the program. May return null for a window whose record is not attached yet.
WindowData* BGI__GetWindowDataPtr(HWND hWnd = nullptr);
// Takes hDCMutex and answers the active page's DC; pair with BGI__ReleaseWinbgiDC.
HDC BGI__GetWinbgiDC(HWND hWnd = nullptr);
void BGI__ReleaseWinbgiDC(HWND hWnd = nullptr);

// Key queue access shared by the window procedure and getch/kbhit.
void BGI__PushKeys(WindowData* pWndData, const unsigned char* bytes, int count);
bool BGI__PopKey(WindowData* pWndData, unsigned char* byte);
bool BGI__KeyWaiting(WindowData* pWndData);
// Waits for the next byte; false once the window is being closed (the record
// is not touched after that answer).
bool BGI__WaitKey(WindowData* pWndData, unsigned char* byte);
// How many getch calls wait on the window's keys now.
int BGI__KeyWaiters(WindowData* pWndData);

void showerrorbox(const char* msg = nullptr);

// The open dialog of readimagefile: fills name (size bytes, zero-filled by
// the caller) and answers true, or false when the user cancels.
bool BGI__AskImageFileName(char* name, int size);

bool DllMain_XRV(HINSTANCE hinstDll, DWORD Reason, LPVOID Reserved);
BOOL registerWindowClass();
void unregisterWindowClass();
DWORD WINAPI BGI__ThreadInitWindow(LPVOID pThreadData);
LRESULT CALLBACK WndProc(HWND hWnd, UINT uiMessage, WPARAM wParam, LPARAM lParam);

// ---- Refresh (drawing) -------------------------------------------------------

// Repaints rect (logical coordinates, right/bottom exclusive; converted to
// device coordinates in place) or, with null, the whole window.
void RefreshWindow(RECT* rect);

// ---- Colours and geometry (misc, drawing) ------------------------------------

extern COLORREF BGI__Colors[16];

struct LinePattern {
    int width;                 // valid entries
    DWORD pattern[16];         // dash, gap, dash, ... in logical units
};
void CreateNewPen();
// hDCMutex held. Selects the stock white pen into every page and deletes the
// cached pens.
void BGI__ReleasePens(WindowData* pWndData);
// hDCMutex held. Selects the stock white brush into every page, deleting a
// selected brush the cache does not own (a user pattern), and deletes the
// cached brushes.
void BGI__ReleaseBrushes(WindowData* pWndData);
LinePattern CreateUserStyle();
void CenterToBox(int x, int y, int xradius, int yradius, int* left, int* top, int* right, int* bottom);
void ArcEndPoints(int x, int y, int xradius, int yradius, int stangle, int endangle,
                  int* xstart, int* ystart, int* xend, int* yend);
