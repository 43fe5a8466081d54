// Draws a small picture and saves the window as a BMP file: once to a name
// given here, once to a name chosen in the desktop's save dialog (the same
// dialog the window's system menu opens with "Save image as...").
#include <bgi/graphics.h>

#include <stdio.h>

int main() {
    initwindow(320, 200, "Save a picture");
    setfillstyle(SOLID_FILL, LIGHTBLUE);
    bar(20, 20, 150, 120);
    setcolor(YELLOW);
    circle(220, 100, 60);
    outtextxy(20, 170, "Saved as picture.bmp; press a key to choose a name");

    writeimagefile("picture.bmp");           // the whole window, 24 bits per pixel
    getch();
    writeimagefile(nullptr, 0, 0, 319, 199); // asks where, then saves the same area
    closegraph();
    puts("done");
}
