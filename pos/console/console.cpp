#include "console/console.h"

#include "outside/commands.h"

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

int nextChar()
{
    std::fflush(stdout);
    return std::fgetc(consoleInput());
}

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Skips blanks and line ends; the end of input there ends the program.
int firstNonSpace()
{
    int c;
    while ((c = nextChar()) != EOF && isSpace(c)) {
    }
    if (c == EOF)
        endOfInput();
    return c;
}

// A word of at most `width` characters, as "%<width>s" takes it.
bool scanWord(char* text, int width)
{
    FILE* in = consoleInput();
    int n = 0;
    bool hasNul = false;
    int c = firstNonSpace();
    for (;;) {
        if (c == '\0')
            hasNul = true;
        text[n++] = static_cast<char>(c);
        if (n == width)
            break;
        c = std::fgetc(in);
        if (c == EOF)
            endOfInput();
        if (isSpace(c)) {
            std::ungetc(c, in);
            break;
        }
    }
    text[n] = '\0';
    // The word's end must be there too: input that stops right after the
    // last character was cut off while typing.
    c = std::fgetc(in);
    if (c == EOF)
        endOfInput();
    std::ungetc(c, in);
    if (hasNul)
        text[0] = '\0';
    return !hasNul;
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
        if (value <= INT_MAX)
            value = value * 10 + (*p - '0');
    }
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

void readLine(char* buffer)
{
    int n = 0;
    int c = nextChar();
    if (c == EOF)
        endOfInput();
    for (; c != EOF && c != '\n'; c = std::fgetc(consoleInput())) {
        buffer[n++] = c == '\0' ? '\x7f' : static_cast<char>(c);
        if (n == LINE_BUFFER_SIZE - 1)
            break; // the rest of a long line is the next read's
    }
    if (c == EOF)
        endOfInput();
    buffer[n] = '\0';
}

int getStrictMenuInput()
{
    char line[LINE_BUFFER_SIZE];
    readLine(line);
    return parseStrictNumber(line);
}

bool readWord(char* text, int width) { return scanWord(text, width); }

bool readPassword(char* text, int width)
{
    EchoOff quiet;
    return scanWord(text, width);
}

bool readWholeWord(char* text, int width)
{
    bool clean = scanWord(text, width);
    FILE* in = consoleInput();
    bool overlong = false;
    for (int next; (next = std::fgetc(in)) != EOF;) {
        if (isSpace(next)) {
            std::ungetc(next, in); // the word's end stays pending, as after any word read
            break;
        }
        overlong = true;
    }
    if (overlong)
        text[0] = '\0';
    return clean && !overlong;
}

IntRead readInt(int& value)
{
    value = 0;
    FILE* in = consoleInput();
    int c = firstNonSpace();
    bool negative = c == '-';
    if (c == '-' || c == '+')
        c = std::fgetc(in);
    if (c < '0' || c > '9') {
        if (c == EOF)
            endOfInput();
        std::ungetc(c, in);
        return IntRead::NotANumber;
    }
    long long magnitude = 0;
    bool tooLarge = false;
    for (; c >= '0' && c <= '9'; c = std::fgetc(in)) {
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > static_cast<long long>(INT_MAX) + 1) {
            tooLarge = true;
            magnitude = static_cast<long long>(INT_MAX) + 2; // stays out of range, never overflows
        }
    }
    if (c == EOF)
        endOfInput();
    std::ungetc(c, in);
    long long v = negative ? -magnitude : magnitude;
    if (tooLarge || v > INT_MAX || v < INT_MIN)
        return IntRead::OutOfRange;
    value = static_cast<int>(v);
    return IntRead::Ok;
}

void refuseNulInput() { std::printf("\xE2\x9D\x8C Invalid input! Text holding a NUL character is not allowed.\n"); }

void consumeChar() { std::fgetc(consoleInput()); }
