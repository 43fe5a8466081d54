/* <graphics.h>, <conio.h> and <dos.h> beside the system's <stdlib.h>, which
 * comes first with STDLIB_FIRST and last without; built as C and as C++.
 * Writes "cputs! 42" (and, on a terminal only, the cursor and colour
 * sequences) to standard output. No window is needed. */
#ifdef STDLIB_FIRST
#include <stdlib.h>
#endif
#include <conio.h>
#include <dos.h>
#include <graphics.h>
#ifndef STDLIB_FIRST
#include <stdlib.h>
#include <unistd.h> /* declares sleep() too */
#endif

#include "check.h"

int main(void) {
    int seen[6] = {0, 0, 0, 0, 0, 0}, i, a, b;
    randomize();
    for (i = 0; i < 600; ++i) {
        int n = random(6);
        CHECK(n >= 0 && n < 6);
        seen[n] = 1;
    }
    for (i = 0; i < 6; ++i) CHECK(seen[i]);
    CHECK(random(0) == 0 && random(-3) == 0 && random(1) == 0);
    srand(7);                                          /* random(n) draws with rand() */
    a = random(1000);
    srand(7);
    b = random(1000);
    CHECK(a == b);

    sound(440);
    nosound();
    CHECK(sleep(0) == 0);
    clrscr();
    gotoxy(3, 4);
    textcolor(YELLOW);
    textbackground(BLUE);
    cputs("cputs");
    putch('!');
    CHECK(cprintf(" %d", 42) == 3);
    clreol();
    normvideo();
    return 0;
}
