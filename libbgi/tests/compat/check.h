/* What the programs built against the installed libbgi share: checks that
 * end the program with the line that failed, and input sent through the X
 * server's XTest extension as a user would type it. */
#ifndef COMPAT_CHECK_H
#define COMPAT_CHECK_H

#include <stdio.h>
#include <stdlib.h>

#define CHECK(condition)                                                        \
    do {                                                                        \
        if (!(condition)) {                                                     \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            exit(1);                                                            \
        }                                                                       \
    } while (0)

#ifdef COMPAT_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

static inline Display* xtest_display(void) {
    static Display* d;
    if (!d) d = XOpenDisplay(NULL);
    CHECK(d != NULL);
    return d;
}

/* A key pressed or let go, the server done with it when this returns. */
static inline void xtest_key(KeySym sym, int down) {
    Display* d = xtest_display();
    KeyCode code = XKeysymToKeycode(d, sym);
    CHECK(code != 0);
    XTestFakeKeyEvent(d, code, down, CurrentTime);
    XSync(d, False);
}

static inline void xtest_button(unsigned button, int down) {
    Display* d = xtest_display();
    XTestFakeButtonEvent(d, button, down, CurrentTime);
    XSync(d, False);
}

static inline void xtest_pointer_to(int x, int y) {
    Display* d = xtest_display();
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XSync(d, False);
}
#endif

#endif
