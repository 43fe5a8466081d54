// Password reads and the pause against a real pseudo-terminal.
#include "pos_fixture.h"

#include "outside/commands.h"

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>

namespace {

// Each test gets a fresh pseudo-terminal pair: the test types and reads the echo at master_, and
// the code under test reads from slave_.
class TerminalTest : public PosTest {
protected:
    void SetUp() override
    {
        PosTest::SetUp();
        // No termios is given, so the terminal starts in its default modes, with echo and line
        // input on; the tests depend on that.
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    }
    void TearDown() override
    {
        close(master_);
        close(slave_);
        PosTest::TearDown();
    }

    // What the terminal showed (its echo), waiting briefly for it.
    std::string echoed()
    {
        std::string shown;
        pollfd p{master_, POLLIN, 0};
        // Gathers output until 100 ms pass with nothing more to read; an empty result means
        // nothing arrived.
        while (poll(&p, 1, 100) > 0) {
            char buffer[256];
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            shown.append(buffer, static_cast<size_t>(n));
        }
        return shown;
    }

    tcflag_t localModes() const
    {
        termios mode;
        tcgetattr(slave_, &mode);
        return mode.c_lflag;
    }

    int master_ = -1;
    int slave_ = -1;
};

TEST_F(TerminalTest, PasswordIsNotEchoedButItsLineEndIs)
{
    // A duplicate, so fclose(in) closes only the copy and slave_ stays open for localModes and
    // TearDown.
    FILE* in = fdopen(dup(slave_), "r");
    setConsoleInput(in);
    // Type only once the read has turned the echo off, as a person would.
    std::thread typist([this] {
        // Waits at most 500 × 2 ms = 1 s; if echo never goes off, the text is typed anyway and the
        // echo check fails.
        for (int i = 0; i < 500 && (localModes() & ECHO); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(write(master_, "hidden\n", 7), 7);
    });
    char password[20];
    readPassword(password, 19);
    consumeChar();
    typist.join();
    EXPECT_STREQ(password, "hidden");
    // The terminal's output processing turns the echoed newline into "\r\n"; the password must not
    // appear.
    EXPECT_EQ(echoed(), "\r\n");
    EXPECT_TRUE(localModes() & ECHO);
    setConsoleInput(nullptr);
    std::fclose(in);
}

TEST_F(TerminalTest, PauseTakesOneKeyUnechoedAndRestoresTheTerminal)
{
    // commandPause reads standard input, so it is pointed at the terminal here and restored
    // afterwards.
    int savedStdin = dup(STDIN_FILENO);
    dup2(slave_, STDIN_FILENO);
    std::thread typist([this] {
        // The key is sent without a line end, so it reaches the read only once line input is off.
        for (int i = 0; i < 500 && (localModes() & ICANON); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(write(master_, "k", 1), 1);
    });
    std::string out = run([] { EXPECT_EQ(commandPause(), 0); });
    typist.join();
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    EXPECT_EQ(out, "Press any key to continue . . . \n");
    EXPECT_EQ(echoed(), "");
    EXPECT_TRUE(localModes() & ECHO);
    EXPECT_TRUE(localModes() & ICANON);
}

} // namespace
