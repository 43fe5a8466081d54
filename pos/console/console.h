// Console helpers and the two ways console input is read:
//  - line reads: one line of at most 99 characters (the rest stays pending);
//  - word reads: scanf-style width-limited words or numbers, after which a
//    dialogue consumes exactly one character, normally the line end.
// Whatever a read leaves behind is taken by the next read, whatever it is.
// When standard input ends, every read ends the program at once with status 0
// after a one-line notice, so a dialogue cut off half-way changes nothing.
#pragma once

#include <cstdio>

constexpr int LINE_BUFFER_SIZE = 100;

void clearScreen();
void pauseSystem();
int getStrictMenuInput();
void removeTrailingNewline(char* text);

// Strict number rules shared by menus and quantities: only ASCII digits, at
// least one; a value beyond the int range counts as the largest int.
// Returns -1 for anything else.
int parseStrictNumber(const char* text);

// Where input comes from (standard input unless a test sets another stream).
void setConsoleInput(FILE* in);
FILE* consoleInput();

// Prints the end-of-input notice and ends the program with status 0.
[[noreturn]] void endOfInput();

// Line read into a LINE_BUFFER_SIZE buffer, cut at the first line feed. A NUL
// byte would cut the text short unseen; it is kept as DEL (0x7F), which every
// line entry refuses. A last line that the end of input cuts off before its
// line end is not taken: the program ends as at any end of input.
void readLine(char* buffer);
// "%<width>s" into `text` (width + 1 bytes). A word holding a NUL byte is
// refused: `text` is then empty and the answer false. A word that the end of
// input cuts off ends the program, so a half-typed dialogue changes nothing.
bool readWord(char* text, int width);
// As readWord, but not echoed when input is a terminal.
bool readPassword(char* text, int width);
// A whole word of any length: true and stored when it fits in `width`
// characters; false (nothing stored) when longer, the whole word being taken.
bool readWholeWord(char* text, int width);
// "%d": an optional sign and digits, after blanks. When no digit follows,
// `value` is 0 and the offending character stays pending; digits beyond the
// int range are all taken and the value refused.
enum class IntRead { Ok, NotANumber, OutOfRange };
IntRead readInt(int& value);
// The refusal of a word that held a NUL byte.
void refuseNulInput();
// Takes the one character that ends a dialogue; the end of input here is left
// for the next read to meet.
void consumeChar();
