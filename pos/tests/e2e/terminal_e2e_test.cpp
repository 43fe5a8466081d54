// pos at a terminal (a pseudo-terminal): the screen is cleared, a pause waits
// for one key, and a typed password is not shown.
#include "pos_process.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Cursor home, then erase the display: the test finds each menu redraw by this exact prefix, so
// clearing the screen any other way fails the screen checks.
const std::string CLEAR = "\033[H\033[2J";

class Terminal {
public:
    // Runs when a test stops early: a child still running is killed and reaped so it does not
    // outlive the test. exitStatus sets pid_ to -1, so a child it has already collected is not
    // killed again.
    ~Terminal()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            close(master_);
    }

    bool start(const std::string& folder, const std::vector<std::string>& environment)
    {
        std::vector<char*> env;
        for (const std::string& e : environment)
            env.push_back(const_cast<char*>(e.c_str()));
        // execve needs the environment array to end in a null pointer; the pointers point into
        // `environment`, which outlives the call.
        env.push_back(nullptr);
        char name[] = "pos";
        char* argv[] = {name, nullptr};
        // Fixed at 24 rows by 80 columns, so the program always sees the same screen size.
        winsize size{24, 80, 0, 0};
        // forkpty returns 0 in the child, the child's pid in the parent and -1 on failure; master_
        // is the side the test reads and writes.
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            // If chdir or execve fails, the child exits with 127 so it cannot carry on running the
            // rest of the test program.
            if (chdir(folder.c_str()) == 0)
                execve(posBinary(), argv, env.data());
            _exit(127);
        }
        return pid_ > 0;
    }

    // Reads until `text` has appeared `count` times in all output so far
    // (line ends as the program wrote them: the terminal's CR is dropped).
    bool waitFor(const std::string& text, size_t count = 1, std::chrono::milliseconds limit = 5000ms)
    {
        // The deadline is set once, so `limit` covers all the reads together rather than each
        // read.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // Counts over all of seen_, including output from before this call; that is why later
        // prompts are awaited with counts 2, 3 and 4.
        while (countOf(seen_, text) < count) {
            if (!readSome(deadline))
                return false;
        }
        return true;
    }

    // Whatever arrives within `span`.
    std::string readFor(std::chrono::milliseconds span)
    {
        // Returns only output that is new since the call. An empty result means the program stayed
        // silent for the whole span.
        size_t before = seen_.size();
        const auto until = std::chrono::steady_clock::now() + span;
        while (readSome(until)) {
        }
        return seen_.substr(before);
    }

    // Waits until the terminal's line settings satisfy `wanted`.
    template <class Pred>
    bool waitForMode(Pred wanted, std::chrono::milliseconds limit = 5000ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            termios mode{};
            // The program changes these settings without writing anything, so they can only be
            // observed by polling every millisecond.
            if (tcgetattr(master_, &mode) == 0 && wanted(mode.c_lflag))
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(1ms);
        }
    }

    // A failed ASSERT here ends only this helper, but it still marks the test as failed.
    void type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }

    int exitStatus(std::chrono::milliseconds limit = 5000ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        // WNOHANG returns 0 while the child is still running. Output is drained between checks, so
        // a child that is blocked writing to the terminal can still finish.
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            readFor(5ms); // keep the terminal drained
            if (std::chrono::steady_clock::now() > deadline)
                return -2;
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& seen() const { return seen_; }

private:
    bool readSome(std::chrono::steady_clock::time_point deadline)
    {
        // When no time is left, the method returns before calling poll, so poll never gets a zero
        // or negative timeout.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd{master_, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buffer[1024];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0)
            return false; // EIO: the program closed the terminal
        for (ssize_t i = 0; i < n; ++i) {
            // The terminal turns each "\n" into "\r\n". Dropping every CR lets the expected
            // strings use plain "\n".
            if (buffer[i] != '\r')
                seen_ += buffer[i];
        }
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    std::string seen_;
};

// The pause: a key arrives without Enter (ICANON off) and is not shown (ECHO off).
bool rawKeyRead(tcflag_t flags) { return !(flags & ICANON) && !(flags & ECHO); }
bool lineRead(tcflag_t flags) { return (flags & ICANON) && (flags & ECHO); }
// Password entry: still a whole line, but nothing is echoed.
bool hiddenLineRead(tcflag_t flags) { return (flags & ICANON) && !(flags & ECHO); }

TEST_F(PosProcessTest, AtATerminalScreenIsClearedPauseWaitsForOneKeyAndPasswordIsHidden)
{
    writeWorkFile("admins.txt", "orvapharmacy,orva123,1\n");
    writeWorkFile("cashiers.txt", "ana,secret\n");
    Terminal t;
    ASSERT_TRUE(t.start(work(), programEnvironment()));

    ASSERT_TRUE(t.waitFor("Choice: ")) << t.seen();
    // No display here: pos notes that it skips its logo, then the screen starts.
    const std::string start = t.seen();
    const size_t screen = start.find(CLEAR + "\n=== ORVA PHARMACY SYSTEM ===\n\033[34m");
    ASSERT_NE(screen, std::string::npos) << start;
    // The first clear in the output must be this one, so nothing was cleared before the menu
    // appeared.
    EXPECT_EQ(start.find(CLEAR), screen) << start;
    EXPECT_NE(start.substr(0, screen).find("the logo is skipped."), std::string::npos) << start;

    // An invalid choice pauses: nothing more happens until a key is pressed,
    // and that one key (no Enter) is enough.
    t.type("9\n");
    ASSERT_TRUE(t.waitFor("Invalid choice! Please enter 1, 2, or 3 only.\n\nPress any key to continue . . . "))
        << t.seen();
    ASSERT_TRUE(t.waitForMode(rawKeyRead)) << "the pause reads one key, unechoed";
    // 300 ms of silence shows the pause is still waiting; the next line shows the menu was not
    // redrawn during it.
    EXPECT_EQ(t.readFor(300ms), "");
    EXPECT_EQ(countOf(t.seen(), "=== ORVA PHARMACY SYSTEM ==="), 1u);
    t.type("x");
    // A count of 2 because the first "Choice: " is still in seen().
    ASSERT_TRUE(t.waitFor("Choice: ", 2)) << t.seen();
    EXPECT_TRUE(inOrder(t.seen(), {"Press any key to continue . . . \n" + CLEAR + "\n=== ORVA PHARMACY SYSTEM ==="}))
        << "the key is not shown; the menu is drawn on a cleared screen";
    ASSERT_TRUE(t.waitForMode(lineRead)) << "the terminal's settings come back after the pause";

    // The password is typed while echo is off: it never reaches the screen.
    t.type("2\n");
    ASSERT_TRUE(t.waitFor("Username: "));
    t.type("ana\n");
    ASSERT_TRUE(t.waitFor("Password: "));
    ASSERT_TRUE(t.waitForMode(hiddenLineRead)) << "echo is off while the password is read";
    t.type("secret\n");
    ASSERT_TRUE(t.waitFor("Welcome, ana!\n")) << t.seen();
    // "ana" appears because the terminal echoed it; after "Password: " only the newline follows.
    EXPECT_TRUE(inOrder(t.seen(), {"Username: ana\nPassword: \nWelcome, ana!\n"})) << t.seen();
    EXPECT_EQ(countOf(t.seen(), "secret"), 0u);

    ASSERT_TRUE(t.waitForMode(rawKeyRead));
    t.type(" ");
    ASSERT_TRUE(t.waitFor(CLEAR + "\n=== CASHIER MENU ===")) << t.seen();
    // The third "Choice: " is the cashier menu's prompt.
    ASSERT_TRUE(t.waitFor("Choice: ", 3));
    ASSERT_TRUE(t.waitForMode(lineRead));
    t.type("3\n");
    ASSERT_TRUE(t.waitFor("Cashier ana has logged out.\n"));
    ASSERT_TRUE(t.waitForMode(rawKeyRead));
    t.type("q");
    // Logging out pauses again; the fourth prompt is the main menu's.
    ASSERT_TRUE(t.waitFor("Choice: ", 4));
    ASSERT_TRUE(t.waitForMode(lineRead));
    t.type("3\n");
    ASSERT_TRUE(t.waitFor("Exiting program...\n"));
    EXPECT_EQ(t.exitStatus(), 0);
}

} // namespace
