// A program written the classic way: initgraph picks the driver, graphresult
// says whether it worked. Runs unchanged: the "driver" is a window.
#include <bgi/graphics.h>
#include <stdio.h>

int main() {
    int gd = DETECT, gm;
    initgraph(&gd, &gm, "");
    int error = graphresult();
    if (error != grOk) {
        printf("Graphics error: %s\n", grapherrormsg(error));
        return 1;
    }
    int xasp, yasp;
    getaspectratio(&xasp, &yasp);
    setcolor(LIGHTGREEN);
    // A circle that stays round whatever aspect ratio the mode reports.
    ellipse(getmaxx() / 2, getmaxy() / 2, 0, 360, 100, 100 * xasp / yasp);
    settextjustify(CENTER_TEXT, TOP_TEXT);
    outtextxy(getmaxx() / 2, 10, getdrivername());
    outtextxy(getmaxx() / 2, 30, getmodename(gm));
    outtextxy(getmaxx() / 2, getmaxy() - 30, "Press a key");
    getch();
    closegraph();
    return 0;
}
