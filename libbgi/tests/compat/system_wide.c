/* A program as it is built once libbgi is installed where the compiler looks
 * by itself: <bgi/graphics.h>, and -lbgi alone on the command line. */
#include <bgi/graphics.h>

#include "check.h"

int main(void) {
    CHECK(initwindow(100, 80, "system-wide") == 0);
    setfillstyle(SOLID_FILL, LIGHTRED);
    bar(10, 10, 50, 50);
    CHECK(getpixel(20, 20) == LIGHTRED);
    closegraph();
    puts("drawn with the installed libbgi");
    return 0;
}
