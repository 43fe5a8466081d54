/* A game written the classic way: the arrow keys read with GetAsyncKeyState
 * (held keys, no key repeat), random(n) and randomize(), two pages.
 * Catch the falling stars with the basket; Escape ends. It builds
 * unchanged as C and as C++:
 *     g++ -x c++ classic_game.c $(pkg-config --cflags --libs bgi) -o game
 */
#include <graphics.h>
#include <stdio.h>
#include <stdlib.h>

#define STARS 6

struct star { int x, y, speed; };

static void drop(struct star* s, int width) {
    s->x = 20 + random(width - 40);
    s->y = -random(300);
    s->speed = 2 + random(4);
}

int main(void) {
    struct star stars[STARS];
    int width = 480, height = 360, basket = 240, score = 0, missed = 0, i;
    char text[40];
    initwindow(width, height, "Catch the stars");
    randomize();
    for (i = 0; i < STARS; ++i) drop(&stars[i], width);
    while (!(GetAsyncKeyState(VK_ESCAPE) & 0x8000) && missed < 10) {
        if ((GetAsyncKeyState(VK_LEFT) & 0x8000) && basket > 30) basket -= 6;
        if ((GetAsyncKeyState(VK_RIGHT) & 0x8000) && basket < width - 30) basket += 6;

        setactivepage(1 - getvisualpage());
        setbkcolor(BLACK);
        cleardevice();
        for (i = 0; i < STARS; ++i) {
            struct star* s = &stars[i];
            s->y += s->speed;
            if (s->y > height - 30 && s->y < height - 10 && abs(s->x - basket) < 30) {
                ++score;
                drop(s, width);
            } else if (s->y > height) {
                ++missed;
                drop(s, width);
            }
            setcolor(YELLOW);
            setfillstyle(SOLID_FILL, YELLOW);
            fillellipse(s->x, s->y, 5, 5);
        }
        setfillstyle(SOLID_FILL, BROWN);
        bar(basket - 30, height - 20, basket + 30, height - 8);
        setcolor(WHITE);
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
        settextjustify(LEFT_TEXT, TOP_TEXT);
        sprintf(text, "Stars %d   Missed %d/10", score, missed);
        outtextxy(8, 8, text);
        setvisualpage(getactivepage());
        delay(20);
    }
    closegraph();
    printf("You caught %d stars.\n", score);
    return 0;
}
