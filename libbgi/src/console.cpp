// The console calls of conio.h and dos.h: ANSI sequences for the cursor and
// colours, written only to a terminal so redirected output stays plain text.
#include <stdarg.h>
#include <stdio.h>
#include <unistd.h>

#include "bgi/conio.h"
#include "bgi/dos.h"

namespace {

bool console_is_terminal() { return isatty(fileno(stdout)) != 0; }

void control(const char* format, int value = 0, int second = 0) {
    if (!console_is_terminal()) return;
    printf(format, value, second);
    fflush(stdout);
}

// DOS colour numbers to ANSI colour offsets (black, red, green, yellow, blue, magenta, cyan, white).
int ansi_colour(int color) {
    static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    color &= 15;
    return (color >= 8 ? 60 : 0) + kAnsi[color & 7];
}

}  // namespace

void clrscr(void) { control("\x1b[2J\x1b[H"); }
void clreol(void) { control("\x1b[K"); }
void gotoxy(int x, int y) { control("\x1b[%d;%dH", y, x); }
void textcolor(int color) { control("\x1b[%dm", 30 + ansi_colour(color)); }
void textbackground(int color) { control("\x1b[%dm", 40 + ansi_colour(color)); }
void normvideo(void) { control("\x1b[0m"); }

int putch(int c) {
    putchar(c);
    fflush(stdout);
    return c;
}

int cputs(const char* str) {
    int result = fputs(str, stdout);
    fflush(stdout);
    return result;
}

int cprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int count = vprintf(format, args);
    va_end(args);
    fflush(stdout);
    return count;
}

int getche(void) {
    int c = getch();
    putch(c);
    return c;
}

void sound(unsigned) {}
void nosound(void) {}
