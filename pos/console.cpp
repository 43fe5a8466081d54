/*
 * Console input helpers over one stream, which is standard input unless setConsoleInput names
 * another. Words, whole words, passwords, lines, numbers and menu choices are read from it.
 * scanWord, readLine, readInt and readFloat call endOfInput when input ends, which restores the
 * terminal mode and exits with status 0. EchoOff hides typing during the password read.
 */
#include "console.h"

#include "commands.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

FILE* input = nullptr;

int inputFd()
{
#ifdef _WIN32
    return _fileno(consoleInput());
#else
    return fileno(consoleInput());
#endif
}

// Keeps typed characters off the screen while it lives, when input is a terminal.
class EchoOff {
public:
    EchoOff() : active_(setTerminalInputMode(inputFd(), true)) {}
    ~EchoOff()
    {
        if (!active_)
            return;
        restoreTerminalInputMode();
#ifdef _WIN32
        std::printf("\n"); // the console does not echo the line end either
#endif
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    bool active_;
};

void scanWord(char* text, int width)
{
    char format[16];
    // Builds the fscanf format; width 49 gives "%49s", so at most width characters plus the NUL
    // are stored and text needs width + 1 bytes.
    std::snprintf(format, sizeof format, "%%%ds", width);
    // Emptied first so a read that stores nothing leaves an empty word.
    text[0] = '\0';
    // Flushed so a prompt without a line end shows before input is awaited.
    std::fflush(stdout);
    if (std::fscanf(consoleInput(), format, text) == EOF)
        endOfInput();
}

} // namespace

void setConsoleInput(FILE* in) { input = in; }

FILE* consoleInput() { return input ? input : stdin; }

void endOfInput()
{
    restoreTerminalInputMode();
    std::printf("\nEnd of input - closing the program.\n");
    std::fflush(stdout);
    std::exit(0);
}

void clearScreen() { commandClearScreen(); }

void pauseSystem()
{
    std::printf("\n");
    std::fflush(stdout);
    if (commandPause() == PAUSE_INPUT_ENDED)
        endOfInput();
}

void removeTrailingNewline(char* text)
{
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r'))
        text[--n] = '\0';
}

int parseStrictNumber(const char* text)
{
    if (text[0] == '\0')
        return -1;
    long long value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return -1;
        // Every character is still checked once the value passes INT_MAX, but accumulation stops,
        // so "99999999999" yields INT_MAX without overflow.
        if (value <= INT_MAX)
            value = value * 10 + (*p - '0');
    }
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

void readLine(char* buffer)
{
    std::fflush(stdout);
    if (!std::fgets(buffer, LINE_BUFFER_SIZE, consoleInput()))
        endOfInput();
    // Cut at the line feed when fgets read one; a line longer than the buffer leaves its rest for
    // the next read.
    buffer[std::strcspn(buffer, "\n")] = '\0';
}

int getStrictMenuInput()
{
    char line[LINE_BUFFER_SIZE];
    readLine(line);
    return parseStrictNumber(line);
}

void readWord(char* text, int width) { scanWord(text, width); }

void readPassword(char* text, int width)
{
    EchoOff quiet;
    scanWord(text, width);
}

bool readWholeWord(char* text, int width)
{
    scanWord(text, width);
    FILE* in = consoleInput();
    bool overlong = false;
    // Takes the rest of a word longer than width up to the next blank, so the remainder is not
    // read as the next answer.
    for (int next; (next = std::fgetc(in)) != EOF;) {
        if (std::isspace(next)) {
            std::ungetc(next, in); // the word's end stays pending, as after any word read
            break;
        }
        overlong = true;
    }
    if (overlong)
        text[0] = '\0';
    return !overlong;
}

bool readInt(int& value)
{
    value = 0;
    std::fflush(stdout);
    int got = std::fscanf(consoleInput(), "%d", &value);
    // Only EOF ends the program; a non-number gives false and leaves its character pending.
    if (got == EOF)
        endOfInput();
    return got == 1;
}

bool readFloat(float& value)
{
    value = 0.0f;
    std::fflush(stdout);
    int got = std::fscanf(consoleInput(), "%f", &value);
    if (got == EOF)
        endOfInput();
    return got == 1;
}

void consumeChar() { std::fgetc(consoleInput()); }
