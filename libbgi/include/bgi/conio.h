/* conio.h - the console calls of DOS graphics programs.
 *
 * getch() and kbhit() are the graphics window's (keys typed in the window,
 * see graphics.h), as in every graphics program. The other calls work on
 * the console the program was started from: positioning and colours are
 * ANSI sequences, written only when standard output is a terminal (Linux
 * terminals, Windows Terminal); the text calls always write to standard
 * output. Columns and rows count from 1.
 */
#ifndef BGI_CONIO_H
#define BGI_CONIO_H

#include "graphics.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BLINK 128 /* added to a textcolor: ignored */

void clrscr(void);                       /* clears the console, cursor to 1, 1 */
void clreol(void);                       /* clears from the cursor to the end of the line */
void gotoxy(int x, int y);               /* column x, row y */
void textcolor(int color);               /* colors 0..15 for the text written next */
void textbackground(int color);          /* colors 0..15 behind it */
void normvideo(void);                    /* the terminal's own colours again */
int putch(int c);                        /* one character; answers it */
int cputs(const char* str);              /* a string, no line end added */
int cprintf(const char* format, ...);    /* printf to the console; answers the count */
int getche(void);                        /* getch(), echoed to the console */

#ifdef __cplusplus
}
#endif

#endif /* BGI_CONIO_H */
