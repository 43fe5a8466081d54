#include "outside/logo.h"

#include <cstdio>

#include <bgi/graphics.h>

void drawGraphicsLogo()
{
    // Three concentric discs around (300, 300)
    setcolor(LIGHTGRAY);
    setfillstyle(SOLID_FILL, LIGHTGRAY);
    fillellipse(300, 300, 260, 260);
    setcolor(BLUE);
    setfillstyle(SOLID_FILL, BLUE);
    fillellipse(300, 300, 250, 250);
    setcolor(GREEN);
    setfillstyle(SOLID_FILL, GREEN);
    fillellipse(300, 300, 160, 160);

    // Name and tag line on the blue ring
    setcolor(WHITE);
    setbkcolor(BLUE);
    settextstyle(BOLD_FONT, HORIZ_DIR, 4);
    settextjustify(CENTER_TEXT, TOP_TEXT);
    outtextxy(300, 80, "ORVA PHARMACY");
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 3);
    outtextxy(300, 480, "SCIENCE & WELLNESS");

    // The emblem in the green disc
    setbkcolor(GREEN);
    setcolor(LIGHTCYAN);
    setlinestyle(SOLID_LINE, 0, 3);
    ellipse(300, 300, 0, 360, 140, 40);
    ellipse(300, 300, 0, 360, 40, 140);
    setcolor(WHITE);
    circle(300, 300, 100);
    setcolor(YELLOW);
    setlinestyle(SOLID_LINE, 0, 5);
    line(300, 240, 300, 360);
    setlinestyle(SOLID_LINE, 0, 3);
    arc(280, 250, 0, 180, 25);
    arc(320, 250, 0, 180, 25);
    setcolor(WHITE);
    arc(300, 320, 180, 360, 35);
    line(265, 320, 335, 320);

    // The prompt under the discs
    setbkcolor(BLACK);
    setcolor(WHITE);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
    outtextxy(300, 600, "Press any key to continue...");
}

void showGraphicsLogo()
{
    // closeflag true: closing the window from its frame ends the program.
    if (initwindow(600, 650, "Orva Pharmacy Intro", 0, 0, false, true) < 0) {
        // No display to show it on: the store still opens.
        std::fprintf(stderr, "No graphics display: the logo is skipped.\n");
        std::fflush(stderr);
        return;
    }
    drawGraphicsLogo();
    getch();
    closegraph(-2);
}
