// Draws a few figures in a window and waits for a key.
#include <bgi/graphics.h>

// Draws a few outlined and filled figures in one window, then waits for a key before closing it.
int main() {
    initwindow(640, 480, "libbgi shapes");

    setcolor(YELLOW);
    circle(120, 120, 80);

    setlinestyle(DASHED_LINE, 0, 3);
    setcolor(LIGHTCYAN);
    rectangle(240, 50, 400, 190);

    // Back to solid lines of width 1, so the bar3d outline is not dashed.
    setlinestyle(SOLID_LINE, 0, 1);
    setcolor(WHITE);
    setfillstyle(SLASH_FILL, LIGHTGREEN);
    bar3d(460, 80, 580, 190, 25, 1);

    setfillstyle(SOLID_FILL, RED);
    pieslice(120, 340, 30, 300, 90);

    setfillstyle(HATCH_FILL, COLOR(255, 160, 0));
    fillellipse(330, 340, 110, 60);

    // A dot at every second x; y = 320 + x % 40 climbs from 320 to 358, then drops back.
    for (int x = 470; x < 610; x += 2) putpixel(x, 340 + (x % 40) - 20, LIGHTMAGENTA);

    getch();
    closegraph();
    return 0;
}
