/* A clock written the classic way: <graphics.h> and <conio.h>, initgraph,
 * and a loop that runs until a key is pressed in the window. It builds
 * unchanged as C and as C++:
 *     gcc classic_clock.c $(pkg-config --cflags --libs bgi) -o clock
 */
#include <graphics.h>
#include <conio.h>
#include <math.h>
#include <stdio.h>
#include <time.h>

#define PI 3.14159265358979

static void hand(int cx, int cy, double turns, int length, int thickness, int color) {
    double angle = turns * 2 * PI;
    setcolor(color);
    setlinestyle(SOLID_LINE, 0, thickness);
    line(cx, cy, cx + (int)(length * sin(angle)), cy - (int)(length * cos(angle)));
}

static void face(int cx, int cy, int r) {
    int i;
    setcolor(DARKGRAY);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    setfillstyle(SOLID_FILL, DARKGRAY);
    fillellipse(cx, cy, r + 12, r + 12);
    setfillstyle(SOLID_FILL, LIGHTGRAY);
    fillellipse(cx, cy, r, r);
    setcolor(BLACK);
    for (i = 0; i < 60; ++i) {
        double a = i * PI / 30;
        int inner = i % 5 == 0 ? r - 16 : r - 6;
        setlinestyle(SOLID_LINE, 0, i % 5 == 0 ? THICK_WIDTH : NORM_WIDTH);
        line(cx + (int)(inner * sin(a)), cy - (int)(inner * cos(a)),
             cx + (int)((r - 2) * sin(a)), cy - (int)((r - 2) * cos(a)));
    }
}

int main(void) {
    int gd = DETECT, gm;
    int cx, cy, r;
    char digits[16];
    initgraph(&gd, &gm, "");
    clrscr();
    cprintf("Press a key in the clock window to stop.\n");
    cx = getmaxx() / 2;
    cy = getmaxy() / 2 - 20;
    r = 180;
    while (!kbhit()) {
        time_t now = time(NULL);
        struct tm* t = localtime(&now);
        setactivepage(1 - getvisualpage());            /* draw off screen, then show */
        setbkcolor(BLUE);
        cleardevice();
        face(cx, cy, r);
        hand(cx, cy, (t->tm_hour % 12 + t->tm_min / 60.0) / 12, r - 80, 7, BLACK);
        hand(cx, cy, (t->tm_min + t->tm_sec / 60.0) / 60, r - 40, THICK_WIDTH, BLACK);
        hand(cx, cy, t->tm_sec / 60.0, r - 20, NORM_WIDTH, RED);
        setfillstyle(SOLID_FILL, RED);
        fillellipse(cx, cy, 6, 6);
        sprintf(digits, "%02d:%02d:%02d", t->tm_hour, t->tm_min, t->tm_sec);
        settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 4);
        settextjustify(CENTER_TEXT, TOP_TEXT);
        setcolor(YELLOW);
        outtextxy(cx, cy + r + 24, digits);
        setvisualpage(getactivepage());
        delay(200);
    }
    getch();
    closegraph();
    return 0;
}
