// Paint with the mouse: hold the left button to draw, click the right one to
// change colour, press Esc to end. Shows the mouse calls: every left button
// press and move is queued, so no stroke is lost while a frame is drawn.
#include <bgi/graphics.h>

int main() {
    initwindow(480, 360, "libbgi paint: left button draws, right changes colour, Esc quits");
    setmousequeuestatus(WM_LBUTTONDOWN);
    setmousequeuestatus(WM_MOUSEMOVE);
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    int color = YELLOW;
    bool drawing = false;
    int lastx = 0, lasty = 0;
    for (;;) {
        if (kbhit() && getch() == 27) break;
        int x, y;
        while (ismouseclick(WM_LBUTTONDOWN)) {
            getmouseclick(WM_LBUTTONDOWN, x, y);
            drawing = true;
            lastx = x;
            lasty = y;
        }
        while (ismouseclick(WM_MOUSEMOVE)) {
            getmouseclick(WM_MOUSEMOVE, x, y);
            if (!drawing) continue;
            setcolor(color);
            line(lastx, lasty, x, y);
            lastx = x;
            lasty = y;
        }
        if (ismouseclick(WM_LBUTTONUP)) {
            clearmouseclick(WM_LBUTTONUP);
            drawing = false;
        }
        if (ismouseclick(WM_RBUTTONDOWN)) {
            clearmouseclick(WM_RBUTTONDOWN);
            color = color % 15 + 1;
        }
        delay(10);
    }
    closegraph();
    return 0;
}
