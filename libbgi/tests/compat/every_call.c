/* Every call of graphics.h from C, with the classic argument lists. Run on
 * an X server from a folder it may write into. */
#include <graphics.h>
#include <string.h>

#define COMPAT_XTEST
#include "check.h"

static int clicks_seen;
static void on_click(int x, int y) {
    (void)x;
    (void)y;
    ++clicks_seen;
}

/* Calls that open the desktop's dialogs: compiled, never run here. */
static void calls_with_dialogs(void) {
    writeimagefile();
    readimagefile(NULL, 0, 0, 10, 10);
    printimage();
    printimage("Title");
    printimage("Title", 4.5, 1, 1, 0, 0, 100, 100, true, NULL);
}

/* Waits for what the window thread does with input sent through the server. */
static int wait_for_key(void) {
    int waited;
    /* A key sent through the X server reaches kbhit only after the window thread has handled it,
       so this polls every 10 ms, up to 500 times (5000 ms). The last kbhit is returned, so 0 means
       it timed out. */
    for (waited = 0; waited < 5000 && !kbhit(); waited += 10) delay(10);
    return kbhit();
}

static void windows_and_modes(void) {
    int gd = DETECT, gm, lo, hi, xasp, yasp;
    CHECK(initwindow(200, 150) == 0);                  /* the C++ defaults: "Windows BGI", 0, 0 */
    CHECK(getmaxx() == 199 && getmaxy() == 149);
    CHECK(initwindow(120, 80, "second", 300, 10, false, true) == 1);
    CHECK(getcurrentwindow() == 1);
    /* Once the current window is gone, getcurrentwindow answers -3 until setcurrentwindow picks
       window 0, which is still open. */
    closegraph(-1);                                    /* the current one */
    CHECK(getcurrentwindow() == -3);
    setcurrentwindow(0);
    CHECK(getcurrentwindow() == 0);
    closegraph();                                      /* all of them */
    CHECK(getcurrentwindow() == -3);

    /* The checks expect detection to give VGA and VGAHI, so initgraph opens 640 by 480 and getmaxx
       is 639. */
    detectgraph(&gd, &gm);
    CHECK(gd == VGA && gm == VGAHI);
    gd = DETECT;
    initgraph(&gd, &gm, "");
    CHECK(graphresult() == grOk);
    CHECK(getmaxx() == 639 && getmaxy() == 479);
    CHECK(strcmp(getdrivername(), "EGAVGA") == 0);
    CHECK(getgraphmode() == VGAHI && getmaxmode() == VGAHI);
    CHECK(strstr(getmodename(VGAHI), "640*480") != NULL);
    getmoderange(VGA, &lo, &hi);
    CHECK(lo <= hi);
    getaspectratio(&xasp, &yasp);
    setaspectratio(xasp, yasp);
    CHECK(xasp > 0 && yasp > 0);
    CHECK(grapherrormsg(grOk) != NULL && grapherrormsg(1) == NULL);
    CHECK(getmaxwidth() >= 640 && getmaxheight() >= 480);
    CHECK(getwindowwidth() >= 640 && getwindowheight() >= 480);
    /* These calls are only shown to run from C; nothing is checked after them. */
    setgraphmode(getgraphmode());
    restorecrtmode();
    graphdefaults();
}

static void colours_styles_and_figures(void) {
    struct linesettingstype ls;
    struct fillsettingstype fs;
    struct viewporttype vp;
    struct arccoordstype ac;
    struct palettetype pal;
    char pattern[8] = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}, back[8];
    /* The first point repeats as the fourth, so drawpoly(4, ...) closes the outline, while
       fillpoly(3, ...) uses only the first three. */
    int triangle[] = {10, 10, 60, 10, 35, 50, 10, 10};

    CHECK(getmaxcolor() == 15 && getpalettesize() == 16);
    CHECK(COLOR(255, 255, 255) == WHITE && converttorgb(WHITE) == 0xFFFFFF);
    setbkcolor(BLACK);
    CHECK(getbkcolor() == BLACK);
    setcolor(YELLOW);
    CHECK(getcolor() == YELLOW);
    setlinestyle(DASHED_LINE, 0, THICK_WIDTH);
    getlinesettings(&ls);
    CHECK(ls.linestyle == DASHED_LINE && ls.thickness == THICK_WIDTH);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    setwritemode(COPY_PUT);
    setfillstyle(SOLID_FILL, RED);
    getfillsettings(&fs);
    CHECK(fs.pattern == SOLID_FILL);
    setfillpattern(pattern, GREEN);
    getfillpattern(back);
    CHECK(memcmp(pattern, back, 8) == 0);
    setfillstyle(SOLID_FILL, RED);

    getpalette(&pal);
    CHECK(pal.size == 16 && pal.colors[BROWN] == EGA_BROWN);
    CHECK(getdefaultpalette()->colors[WHITE] == EGA_WHITE);
    setallpalette(getdefaultpalette());
    setpalette(CYAN, EGA_CYAN);
    setrgbpalette(CYAN, 0, 128, 128);                  /* the standard value again */

    setviewport(10, 10, 630, 470, 1);
    getviewsettings(&vp);
    CHECK(vp.left == 10 && vp.clip == 1);
    clearviewport();
    setviewport(0, 0, getmaxx(), getmaxy(), 0);

    moveto(5, 5);
    moverel(5, 5);
    /* moveto(5, 5) and then moverel(5, 5) leave the position at 10, 10. */
    CHECK(getx() == 10 && gety() == 10);
    line(0, 100, 100, 100);
    lineto(50, 50);
    linerel(10, 0);
    rectangle(100, 100, 150, 150);
    drawpoly(4, triangle);
    circle(300, 200, 30);
    arc(300, 200, 0, 90, 40);
    getarccoords(&ac);
    /* getarccoords gives the centre of the last arc, 300, 200. */
    CHECK(ac.x == 300 && ac.y == 200);
    ellipse(300, 200, 0, 360, 50, 20);

    bar(200, 300, 260, 340);
    CHECK(getpixel(210, 310) == RED);
    bar3d(300, 300, 340, 340, 10, 1);
    fillellipse(400, 100, 20, 10);
    fillpoly(3, triangle);
    pieslice(500, 100, 0, 90, 30);
    sector(500, 200, 0, 90, 30, 20);
    setcolor(WHITE);
    rectangle(450, 300, 500, 350);
    setfillstyle(SOLID_FILL, BLUE);
    floodfill(475, 325, WHITE);
    CHECK(getpixel(475, 325) == BLUE);
    putpixel(1, 1, LIGHTGREEN);
    CHECK(getpixel(1, 1) == LIGHTGREEN);
    CHECK(getdisplaycolor(LIGHTGREEN) == LIGHTGREEN);
}

static void text_images_and_pages(void) {
    struct textsettingstype ts;
    void* block;
    unsigned size;

    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 2);
    setusercharsize(1, 1, 1, 1);
    settextjustify(LEFT_TEXT, TOP_TEXT);
    gettextsettings(&ts);
    CHECK(ts.font == TRIPLEX_FONT && ts.charsize == 2);
    outtextxy(10, 400, "outtextxy");
    moveto(10, 440);
    outtext("outtext");
    CHECK(textwidth("WW") > textwidth("W") && textheight("W") > 0);

    /* Coordinates 0 to 9 make a 10 by 10 block. It is copied with the magenta pixel at its
       top-left, so putimage puts magenta at 600, 400. */
    size = imagesize(0, 0, 9, 9);
    block = malloc(size);
    CHECK(block != NULL);
    putpixel(0, 0, MAGENTA);
    getimage(0, 0, 9, 9, block);
    putimage(600, 400, block, COPY_PUT);
    CHECK(getpixel(600, 400) == MAGENTA);
    free(block);

    writeimagefile("every_call.bmp");                  /* the classic one-argument call */
    writeimagefile("every_call_part.bmp", 0, 0, 9, 9);
    cleardevice();
    readimagefile("every_call_part.bmp", 0, 0, 9, 9);
    CHECK(getpixel(0, 0) == MAGENTA);

    /* Page 1 is made active and visible, then both go back to 0 so the input checks see page 0. */
    setactivepage(1);
    CHECK(getactivepage() == 1);
    setvisualpage(1);
    CHECK(getvisualpage() == 1);
    swapbuffers();
    setactivepage(0);
    setvisualpage(0);
    /* With refreshing off, refreshbgi and refreshallbgi copy the drawing to the screen by hand. */
    setrefreshingbgi(false);
    CHECK(!getrefreshingbgi());
    refreshbgi(0, 0, 10, 10);
    refreshallbgi();
    setrefreshingbgi(true);
}

static void input(void) {
    int x = -1, y = -1;
    /* initgraph's window sits at the screen's top-left: its middle is in the drawing area. */
    xtest_pointer_to(320, 240);
    /* Nothing may be waiting before the key is sent. */
    CHECK(!kbhit());
    xtest_key(XK_a, 1);
    xtest_key(XK_a, 0);
    CHECK(wait_for_key());
    CHECK(getch() == 'a');

    /* One click must show up both as a queued WM_LBUTTONDOWN and as a call of the WM_LBUTTONUP
       handler; the loop below waits for both, up to 500 times 10 ms. */
    setmousequeuestatus(WM_LBUTTONDOWN);               /* queue: the C++ default */
    registermousehandler(WM_LBUTTONUP, on_click);
    xtest_button(1, 1);
    xtest_button(1, 0);
    for (x = 0; x < 500 && (!ismouseclick(WM_LBUTTONDOWN) || clicks_seen == 0); ++x) delay(10);
    CHECK(ismouseclick(WM_LBUTTONDOWN) && clicks_seen == 1);
    CHECK(mousex() >= 0 && mousey() >= 0);
    getmouseclick(WM_LBUTTONDOWN, x, y);               /* two variables, as in C++ */
    CHECK(x >= 0 && x < 640 && y >= 0 && y < 480);
    getmouseclickxy(WM_LBUTTONDOWN, &x, &y);
    CHECK(x == -1 && y == -1);
    clearmouseclick(WM_LBUTTONDOWN);
    setmousequeuestatus(WM_LBUTTONDOWN, false);
    /* Escape was never sent, so its top bit stays clear. */
    CHECK((GetAsyncKeyState(VK_ESCAPE) & 0x8000) == 0);
}

static void old_calls(void) {
    int n, seen[6] = {0}, i;
    CHECK(registerbgidriver(EGAVGA_driver) == VGA);
    CHECK(registerbgidriver(CGA_driver) >= 0 && registerbgidriver(IBM8514_driver) >= 0);
    CHECK(registerbgidriver(Herc_driver) >= 0 && registerbgidriver(ATT_driver) >= 0);
    CHECK(registerbgidriver(PC3270_driver) >= 0);
    CHECK(registerbgifont(triplex_font) >= 0 && registerbgifont(small_font) >= 0);
    CHECK(registerbgifont(sansserif_font) >= 0 && registerbgifont(gothic_font) >= 0);
    CHECK(installuserdriver("SVGA256", NULL) >= 0);
    CHECK(installuserfont("LCOM.CHR") >= 0);
    /* setgraphbufsize returns the size it replaces: first 4096, then the 8192 set just before. */
    CHECK(setgraphbufsize(8192) == 4096);
    CHECK(setgraphbufsize(4096) == 8192);
    randomize();
    /* In 600 draws of random(6), both ends of the range, 0 and 5, must appear. */
    for (i = 0; i < 600; ++i) {
        n = random(6);
        CHECK(n >= 0 && n < 6);
        seen[n] = 1;
    }
    CHECK(seen[0] && seen[5]);
}

int main(int argc, char** argv) {
    (void)argv;
    if (argc > 99) calls_with_dialogs();
    windows_and_modes();
    colours_styles_and_figures();
    text_images_and_pages();
    input();
    old_calls();
    /* This closes every window still open, initgraph's included. */
    closegraph();
    puts("every call of graphics.h ran from C");
    return 0;
}
