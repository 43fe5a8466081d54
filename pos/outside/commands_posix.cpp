// The outside commands on POSIX systems: each program is started with an
// argument vector through posix_spawnp, never through a shell.
#ifndef _WIN32

#include "outside/commands.h"
#include "store/text/store_files.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Argv {
    explicit Argv(const std::vector<std::string>& args)
    {
        for (const std::string& a : args)
            pointers.push_back(const_cast<char*>(a.c_str()));
        pointers.push_back(nullptr);
    }
    std::vector<char*> pointers;
};

// A parent that ignored SIGCHLD would pass that on to us, and children would
// then vanish before they can be waited for.
void letChildrenBeWaitedFor()
{
    struct sigaction current {};
    if (sigaction(SIGCHLD, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        struct sigaction defaults {};
        defaults.sa_handler = SIG_DFL;
        sigaction(SIGCHLD, &defaults, nullptr);
    }
}

// Starts `args` with standard input taken from `stdinFd` (or /dev/null when
// -1) and, when `stderrFd` is given, standard error going there. Returns the
// child's id, or -1 with errno's reason in `error`.
pid_t spawn(const std::vector<std::string>& args, int stdinFd, int& error, int stderrFd = -1)
{
    std::fflush(nullptr); // the child writes to the same console
    letChildrenBeWaitedFor();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (stderrFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
    Argv argv(args);
    pid_t pid = -1;
    error = posix_spawnp(&pid, argv.pointers[0], &actions, nullptr, argv.pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

int waitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

void reportNotStarted(const char* program, int error)
{
    std::fprintf(stderr, "\xE2\x9D\x8C Could not start %s: %s\n", program, std::strerror(error));
}

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

bool makeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int terminalFd = -1;
termios savedTerminalMode;
bool terminalHooksInstalled = false;

void restoreTerminalAndReraise(int signal)
{
    restoreTerminalInputMode();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

bool setTerminalInputMode(int fd, bool lineEditing)
{
    termios mode;
    if (!isatty(fd) || tcgetattr(fd, &mode) != 0)
        return false;
    if (terminalFd < 0) {
        savedTerminalMode = mode;
        terminalFd = fd;
    }
    if (!terminalHooksInstalled) {
        terminalHooksInstalled = true;
        std::atexit(restoreTerminalInputMode);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            struct sigaction action {}, old {};
            sigaction(signal, nullptr, &old);
            if (old.sa_handler != SIG_DFL)
                continue; // an ignored or handled signal stays so
            action.sa_handler = restoreTerminalAndReraise;
            sigaction(signal, &action, nullptr);
        }
    }
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    if (lineEditing) {
        mode.c_lflag |= ECHONL; // the line end still moves to the next line
    } else {
        mode.c_lflag &= ~static_cast<tcflag_t>(ICANON);
        mode.c_cc[VMIN] = 1;
        mode.c_cc[VTIME] = 0;
    }
    return tcsetattr(fd, TCSANOW, &mode) == 0;
}

void restoreTerminalInputMode()
{
    if (terminalFd < 0)
        return;
    tcsetattr(terminalFd, TCSANOW, &savedTerminalMode);
    terminalFd = -1;
}

void commandClearScreen()
{
    if (!isatty(STDOUT_FILENO))
        return;
    std::fputs("\033[H\033[2J", stdout);
    std::fflush(stdout);
}

int commandPause()
{
    std::fputs("Press any key to continue . . . ", stdout);
    std::fflush(stdout);
    int result = 0;
    if (setTerminalInputMode(STDIN_FILENO, false)) {
        unsigned char key = 0;
        ssize_t n;
        while ((n = read(STDIN_FILENO, &key, 1)) < 0 && errno == EINTR) {
        }
        if (n <= 0) {
            result = PAUSE_INPUT_ENDED;
        } else if (key == 0x1b) {
            // A function or arrow key sends several bytes: take the rest too.
            termios mode;
            tcgetattr(STDIN_FILENO, &mode);
            mode.c_cc[VMIN] = 0;
            mode.c_cc[VTIME] = 1;
            tcsetattr(STDIN_FILENO, TCSANOW, &mode);
            unsigned char rest[16];
            while (read(STDIN_FILENO, rest, sizeof rest) > 0) {
            }
        }
        restoreTerminalInputMode();
    }
    std::fputs("\n", stdout);
    std::fflush(stdout);
    return result;
}

std::string barcodeImagePath(const char* barcode)
{
    return barcodesFolderUnder(homeFolder().c_str()) + "/" + barcode + ".png";
}

int commandStartBarcodeGenerator(const char* barcode)
{
    std::string home = homeFolder();
    if (home.empty())
        return -1;
    std::string folder = barcodesFolderUnder(home.c_str());
    if (!makeFolders(folder))
        return -1;
    std::vector<std::string> args = barcodeGeneratorArgv(folder, barcode);
    // The generator runs on its own: a short-lived middle process starts it
    // and ends at once, so the generator is never left as our zombie and the
    // middle process's status tells whether the start worked.
    std::fflush(nullptr);
    letChildrenBeWaitedFor();
    pid_t middle = fork();
    if (middle < 0)
        return -1;
    if (middle == 0) {
        int error = 0;
        _exit(spawn(args, -1, error) > 0 ? 0 : 127);
    }
    int status = waitFor(middle);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

void commandSendLowStockEmail(const MailSettings& mail, const char* productName, int stock)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        reportNotStarted("curl", errno);
        return;
    }
    int error = 0;
    pid_t pid = spawn(emailArgv(), pipeFds[0], error);
    close(pipeFds[0]);
    if (pid < 0) {
        close(pipeFds[1]);
        reportNotStarted("curl", error);
        return;
    }
    // curl may end before it reads everything; that must not end pos.
    struct sigaction ignore {}, saved {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved);
    writeAllTo(pipeFds[1], lowStockEmailCurlConfig(mail, productName, stock));
    close(pipeFds[1]);
    sigaction(SIGPIPE, &saved, nullptr);
    waitFor(pid);
}

void commandPrintReceipt(const char* fileName)
{
    // Where no printer is set up lp complains after every sale in words of
    // its own; its complaint is caught and told as what it means here.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        reportNotStarted("lp", errno);
        return;
    }
    int error = 0;
    pid_t pid = spawn(printArgv(fileName), -1, error, pipeFds[1]);
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        reportNotStarted("lp", error);
        return;
    }
    std::string complaint;
    char chunk[512];
    for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) != 0;) {
        if (n < 0 && errno != EINTR)
            break;
        if (n > 0 && complaint.size() < 4096)
            complaint.append(chunk, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    const int status = waitFor(pid);
    if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        std::fputs(complaint.c_str(), stderr); // warnings of a print that went through
        return;
    }
    std::string why = complaint.substr(0, complaint.find('\n'));
    if (why.empty())
        why = status >= 0 && WIFSIGNALED(status) ? "lp was stopped by signal " + std::to_string(WTERMSIG(status))
                                                 : "lp ended with status " + std::to_string(WEXITSTATUS(status));
    std::fprintf(stderr, "\xE2\x9D\x8C The receipt was saved but not printed: %s\n", why.c_str());
}

#endif
