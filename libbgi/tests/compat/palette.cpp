// The palette calls, checked on the pixels they give: a change applies to
// drawing done afterwards (the current colours included), never to pixels
// already drawn.
#include <graphics.h>

#include "check.h"

namespace {

int rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }
int drawn_rgb(int x, int y) { return converttorgb(getpixel(x, y)); }

void entries_take_ega_and_rgb_colours() {
    struct Case { int entry, ega, expected; } cases[] = {
        {RED, EGA_LIGHTGREEN, rgb(128, 255, 128)},  // a default palette's code: our standard value
        {GREEN, 9, rgb(0, 0, 255)},                 // blue 2/3 + 1/3
        {CYAN, 42, rgb(0x55, 0xAA, 0x55)},          // green 2/3, red and blue 1/3
        {WHITE, EGA_BLACK, rgb(0, 0, 0)},
    };
    int x = 0;
    for (const Case& c : cases) {
        putpixel(x, 0, c.entry);
        int before = drawn_rgb(x, 0);
        setpalette(c.entry, c.ega);
        CHECK(graphresult() == grOk);
        putpixel(x, 1, c.entry);
        CHECK(drawn_rgb(x, 1) == c.expected);
        CHECK(drawn_rgb(x, 0) == before);  // drawn before the change: kept
        ++x;
    }
    setrgbpalette(BLUE, 10, 20, 30);
    putpixel(10, 0, BLUE);
    CHECK(drawn_rgb(10, 0) == rgb(10, 20, 30));
    CHECK(getpixel(10, 0) == BLUE);  // the reverse mapping finds the entry
}

void current_colours_follow_the_change() {
    graphdefaults();
    setcolor(WHITE);
    setbkcolor(BLACK);
    setpalette(WHITE, EGA_RED);
    setpalette(BLACK, EGA_BLUE);
    line(0, 5, 20, 5);  // no setcolor since the change
    CHECK(drawn_rgb(10, 5) == rgb(128, 0, 0));
    cleardevice();
    CHECK(drawn_rgb(10, 10) == rgb(0, 0, 128));
}

void getpalette_reads_codes_back() {
    graphdefaults();  // the standard palette again
    palettetype p;
    getpalette(&p);
    const palettetype* d = getdefaultpalette();
    CHECK(p.size == 16 && d->size == 16);
    for (int i = 0; i < 16; ++i) CHECK(p.colors[i] == d->colors[i]);
    CHECK(d->colors[BROWN] == EGA_BROWN && d->colors[LIGHTGRAY] == EGA_LIGHTGRAY);

    setpalette(3, 42);
    setrgbpalette(4, 1, 2, 3);  // no EGA colour gives this
    getpalette(&p);
    CHECK(p.colors[3] == 42 && p.colors[4] == -1);

    // -1 leaves an entry alone; size limits how many are set.
    palettetype all = {2, {EGA_WHITE, -1, EGA_WHITE}};
    setallpalette(&all);
    putpixel(0, 20, 0);
    putpixel(1, 20, 1);
    putpixel(2, 20, 2);
    CHECK(drawn_rgb(0, 20) == rgb(255, 255, 255));
    CHECK(drawn_rgb(1, 20) == rgb(0, 0, 128));
    CHECK(drawn_rgb(2, 20) == rgb(0, 128, 0));

    getdefaultpalette()->colors[0] = 63;  // the caller's copy: changes nothing
    CHECK(getdefaultpalette()->colors[0] == EGA_BLACK);
}

void bad_arguments_change_nothing() {
    graphdefaults();
    struct Case { int entry, ega; } cases[] = {{16, 1}, {-1, 1}, {1, 64}, {1, -2}};
    for (const Case& c : cases) {
        setpalette(c.entry, c.ega);
        CHECK(graphresult() == grError);
    }
    setrgbpalette(16, 255, 0, 0);
    CHECK(graphresult() == grError);
    palettetype p;
    getpalette(&p);
    for (int i = 0; i < 16; ++i) CHECK(p.colors[i] == getdefaultpalette()->colors[i]);
}

}  // namespace

int main() {
    CHECK(initwindow(64, 32, "palette") == 0);
    entries_take_ega_and_rgb_colours();
    current_colours_follow_the_change();
    getpalette_reads_codes_back();
    bad_arguments_change_nothing();
    closegraph();
    puts("palette calls behave on pixels");
    return 0;
}
