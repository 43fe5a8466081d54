// Opens a window, draws a white circle and waits to be ended: the program
// whose start-up startup_bench times.
#include <bgi/graphics.h>

int main() {
    initwindow(640, 480, "startup bgi");
    setcolor(WHITE);
    circle(100, 100, 50);
    getch();
    return 0;
}
