// The least an Xlib program does to show the same frame: a window mapped,
// a white circle drawn once it is exposed; then it waits to be ended.
#include <X11/Xlib.h>

int main() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    int screen = DefaultScreen(d);
    Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 640, 480, 0, 0, BlackPixel(d, screen));
    XStoreName(d, w, "startup xlib");
    XSelectInput(d, w, ExposureMask);
    XMapWindow(d, w);
    GC gc = XCreateGC(d, w, 0, nullptr);
    XSetForeground(d, gc, WhitePixel(d, screen));
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == Expose) {
            XDrawArc(d, w, gc, 50, 50, 100, 100, 0, 360 * 64);
            XFlush(d);
        }
    }
}
