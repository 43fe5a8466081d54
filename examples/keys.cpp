// Move the square with the arrow keys; Escape ends. Shows how special keys
// arrive: getch() gives 0, then the key's code.
#include <bgi/graphics.h>

int main() {
    initwindow(400, 300, "libbgi keys: arrows move, Esc quits");
    int x = 200, y = 150;
    for (;;) {
        setfillstyle(SOLID_FILL, LIGHTBLUE);
        bar(x - 10, y - 10, x + 10, y + 10);
        int key = getch();
        if (key == 27) break;
        if (key != 0) continue;  // an ordinary character: ignore it
        setfillstyle(SOLID_FILL, BLACK);
        bar(x - 10, y - 10, x + 10, y + 10);
        switch (getch()) {
        case KEY_LEFT: x -= 10; break;
        case KEY_RIGHT: x += 10; break;
        case KEY_UP: y -= 10; break;
        case KEY_DOWN: y += 10; break;
        }
    }
    closegraph();
    return 0;
}
