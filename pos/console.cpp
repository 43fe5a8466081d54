#include "console.h"

#include "commands.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

FILE* input = nullptr;

// Keeps typed characters off the screen while it lives, when input is a terminal.
class EchoOff {
public:
    EchoOff()
    {
#ifdef _WIN32
        handle_ = GetStdHandle(STD_INPUT_HANDLE);
        active_ = _isatty(_fileno(consoleInput())) && GetConsoleMode(handle_, &saved_) &&
                  SetConsoleMode(handle_, saved_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
#else
        fd_ = fileno(consoleInput());
        if (isatty(fd_) && tcgetattr(fd_, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            quiet.c_lflag |= ECHONL; // the line end still moves to the next line
            active_ = tcsetattr(fd_, TCSANOW, &quiet) == 0;
        }
#endif
    }
    ~EchoOff()
    {
        if (!active_)
            return;
#ifdef _WIN32
        SetConsoleMode(handle_, saved_);
        std::printf("\n");
#else
        tcsetattr(fd_, TCSANOW, &saved_);
#endif
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    bool active_ = false;
#ifdef _WIN32
    HANDLE handle_;
    DWORD saved_ = 0;
#else
    int fd_ = -1;
    termios saved_{};
#endif
};

void scanWord(char* text, int width)
{
    char format[16];
    std::snprintf(format, sizeof format, "%%%ds", width);
    text[0] = '\0';
    std::fflush(stdout);
    if (std::fscanf(consoleInput(), format, text) == EOF)
        endOfInput();
}

} // namespace

void setConsoleInput(FILE* in) { input = in; }

FILE* consoleInput() { return input ? input : stdin; }

void endOfInput()
{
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
    std::fflush(stdout);
    if (!std::fgets(buffer, LINE_BUFFER_SIZE, consoleInput()))
        endOfInput();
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
    int next = std::fgetc(consoleInput());
    if (next == EOF || next == ' ' || next == '\t' || next == '\n' || next == '\v' || next == '\f' ||
        next == '\r') {
        if (next != EOF)
            std::ungetc(next, consoleInput());
        return true;
    }
    std::fscanf(consoleInput(), "%*s"); // the rest of the overlong word
    text[0] = '\0';
    return false;
}

bool readInt(int& value)
{
    value = 0;
    std::fflush(stdout);
    int got = std::fscanf(consoleInput(), "%d", &value);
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
