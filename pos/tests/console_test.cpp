/*
 * Tests the console input layer: strict number parsing, line-end trimming, and menu, word, number
 * and line reads from standard input. It also covers the exit at end of input and the pause and
 * clear-screen helpers. ConsoleTest's feed supplies the typed text, pendingInput shows what a read
 * left unread, and run returns what a callable printed. Cases where input runs out use death
 * tests, because the reads end the process with status 0. The last test drives whole store
 * dialogues with input that stops part way and checks that the saved files did not change.
 */
#include "pos_fixture.h"

#include <climits>

namespace {

class ConsoleTest : public PosTest {};

TEST(StrictNumber, OnlyDigitsAreANumber)
{
    // Only ASCII digits count, and leading zeros are allowed. A sign, a space, a dot, a CR, a
    // non-ASCII digit or a letter makes the text -1. A value past INT_MAX is clamped to INT_MAX
    // rather than wrapped.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"1", 1},           {"01", 1},          {"007", 7},          {"0", 0},           {"11", 11},
        {"", -1},           {" 1", -1},         {"1 ", -1},          {"+1", -1},         {"-1", -1},
        {"1.0", -1},        {"1\r", -1},        {"\xC2\xB9", -1},    {"1a", -1},         {"2147483647", INT_MAX},
        {"2147483648", INT_MAX}, {"99999999999", INT_MAX}, {"00000000000000000000000000003", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseStrictNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(TrailingNewline, RemovesLineEndsFromTheEndOnly)
{
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {{"abc\r\n", "abc"}, {"\n\n\r", ""}, {"a\nb\n", "a\nb"}, {"", ""}, {"abc", "abc"}};
    for (const auto& c : cases) {
        char buffer[16];
        // Every case fits the 16-byte buffer, which the trimming function edits in place.
        std::snprintf(buffer, sizeof buffer, "%s", c.text);
        removeTrailingNewline(buffer);
        EXPECT_STREQ(buffer, c.trimmed);
    }
}

TEST_F(ConsoleTest, MenuEntriesAreReadALineAtATime)
{
    // The first line is 100 characters: 99 nines then "1". The blank line and " 2" follow, since a
    // leading space makes an entry invalid.
    feed(std::string(99, '9') + "1\n\n 2\n3\n");
    run([] {
        // A menu entry takes at most 99 characters, so the leftover "1" is read as the next entry.
        EXPECT_EQ(getStrictMenuInput(), INT_MAX); // the first 99 characters are an entry of their own
        EXPECT_EQ(getStrictMenuInput(), 1);
        EXPECT_EQ(getStrictMenuInput(), -1);
        EXPECT_EQ(getStrictMenuInput(), -1);
        EXPECT_EQ(getStrictMenuInput(), 3);
    });
}

TEST_F(ConsoleTest, WordReadsLeaveTheRestPending)
{
    feed("abcdefghijklmnopqrstuvwxyz  next\n");
    char word[20];
    // Width 19 takes the first 19 letters and leaves the rest pending. The next read returns the
    // remaining seven.
    readWord(word, 19);
    EXPECT_STREQ(word, "abcdefghijklmnopqrs");
    readWord(word, 19);
    EXPECT_STREQ(word, "tuvwxyz");
    // A word read stops before the whitespace that ends it, so one consumeChar removes only the
    // first of the two spaces.
    consumeChar();
    EXPECT_EQ(pendingInput(), " next\n");
}

TEST_F(ConsoleTest, NumberReadsTellNoNumberAndOutOfRange)
{
    feed("abc\n 42x\n99999999999999999999 -7\n");
    int value = 7;
    // A failed read sets the value to 0 and consumes nothing, which is why the four characters are
    // skipped by hand.
    EXPECT_EQ(readInt(value), IntRead::NotANumber);
    EXPECT_EQ(value, 0);
    for (int i = 0; i < 4; ++i)
        consumeChar(); // "abc\n"
    // Leading whitespace is skipped and the read stops at the 'x', which the following consumeChar
    // removes.
    EXPECT_EQ(readInt(value), IntRead::Ok);
    EXPECT_EQ(value, 42);
    consumeChar();
    // The overlong digits are consumed and the value is 0. This lets the next read find -7.
    EXPECT_EQ(readInt(value), IntRead::OutOfRange) << "never a wrapped-around number";
    EXPECT_EQ(value, 0);
    EXPECT_EQ(readInt(value), IntRead::Ok);
    EXPECT_EQ(value, -7);
    EXPECT_EQ(pendingInput(), "\n");
}

TEST_F(ConsoleTest, ANulByteNeverShortensAnEntryUnseen)
{
    const char typedText[] = "ab\0c next\na\0b\n";
    feed(std::string(typedText, sizeof typedText - 1));
    char word[20];
    // A NUL inside a word makes the read fail with an empty word. The whole "ab\0c" is used up,
    // and the next read gets "next".
    EXPECT_FALSE(readWord(word, 19));
    EXPECT_STREQ(word, "");
    EXPECT_TRUE(readWord(word, 19));
    EXPECT_STREQ(word, "next");
    consumeChar();
    char line[LINE_BUFFER_SIZE];
    readLine(line);
    // In a line read, the NUL comes back as the byte 0x7f, so the text after it is kept.
    EXPECT_STREQ(line, "a\x7f" "b");
}

TEST_F(ConsoleTest, AnEntryCutOffByTheEndOfInputIsNotTaken)
{
    // Each input ends with no newline or space after it, so no read can tell whether the entry was
    // complete.
    const std::function<void()> reads[] = {
        [] { char w[50]; readWord(w, 49); },
        [] { char w[4]; readWord(w, 3); }, // exactly as wide as the read: still cut off
        [] { int v; readInt(v); },
        [] { char l[LINE_BUFFER_SIZE]; readLine(l); },
    };
    for (const auto& read : reads) {
        // The number read gets digits and the others get letters, so each fails only because the
        // input ended.
        feed(&read == &reads[2] ? "123" : "abc");
        // The process must end with status 0 and print nothing. Printing "taken" or exiting with 3
        // would mean the partial entry was accepted.
        EXPECT_EXIT(
            {
                read();
                std::fprintf(stderr, "taken");
                std::exit(3);
            },
            testing::ExitedWithCode(0), "^$");
    }
}

TEST_F(ConsoleTest, WholeWordReadTellsAnOverlongWord)
{
    feed(std::string(49, 'a') + " " + std::string(50, 'b') + " c\n");
    char word[50];
    // A word of exactly 49 characters fits width 49.
    EXPECT_TRUE(readWholeWord(word, 49));
    EXPECT_EQ(std::string(word), std::string(49, 'a'));
    // The 50-character word is refused and left empty, and all of it is discarded, so the next
    // read gets "c" rather than a leftover 'b'.
    EXPECT_FALSE(readWholeWord(word, 49));
    EXPECT_STREQ(word, "");
    EXPECT_TRUE(readWholeWord(word, 49));
    EXPECT_STREQ(word, "c");
}

TEST_F(ConsoleTest, EndOfInputEndsTheProgramWithStatusZero)
{
    const std::function<void()> reads[] = {
        [] { getStrictMenuInput(); },
        [] { char w[50]; readWord(w, 49); },
        [] { int v; readInt(v); },
        [] { char l[LINE_BUFFER_SIZE]; readLine(l); },
    };
    for (const auto& read : reads) {
        // Input of blank characters only: a read either takes the empty line or reaches the end.
        // The second call makes sure the end is reached either way before "still running" could
        // print.
        feed("   \n");
        EXPECT_EXIT(
            {
                read();
                read();
                std::fprintf(stderr, "still running");
                std::exit(3);
            },
            testing::ExitedWithCode(0), "^$");
    }
}

TEST_F(ConsoleTest, EndOfInputNoticeIsOneLine)
{
    feed("");
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO); // show the notice to the death-test matcher
            getStrictMenuInput();
        },
        testing::ExitedWithCode(0), "^\nEnd of input - closing the program.\n$");
}

TEST_F(ConsoleTest, PauseWithoutTerminalPrintsThePromptAndReadsNothing)
{
#ifdef _WIN32
    GTEST_SKIP() << "on Windows the pause is the command processor's own";
#endif
    if (isatty(STDIN_FILENO))
        GTEST_SKIP() << "standard input is a terminal";
    feed("1\n");
    // Without a terminal, the prompt is printed and followed by a newline, and the "1\n" stays
    // pending.
    EXPECT_EQ(run([] { pauseSystem(); }), "\nPress any key to continue . . . \n");
    EXPECT_EQ(pendingInput(), "1\n");
}

TEST_F(ConsoleTest, ClearScreenPrintsNothingWhenOutputIsNoTerminal)
{
    EXPECT_EQ(run([] { clearScreen(); }), "");
}

} // namespace

#include "shop/accounts.h"
#include "shop/inventory.h"

namespace {

// Input that ends half-way through a dialogue: the program ends with status 0
// and no store file, receipt or table changes.
TEST_F(ConsoleTest, DialogueCutOffByEndOfInputChangesNothing)
{
    // Each case names a dialogue and input that stops before the dialogue could finish.
    const struct {
        const char* label;
        const char* input;
        void (*dialogue)();
    } cases[] = {
        {"product without its stock", "A1\nName\n2.50\n", addOrUpdateProduct},
        {"product without its name", "A1\n", addOrUpdateProduct},
        {"admin without password", "newadmin\n", addAdmin},
        {"cashier without password", "ana\n", addCashier},
        {"cashier deletion without number", "\n", deleteCashier},
        {"quantity never typed", "", [] { addToCart(products[0]); }},
        {"cash never enough", "\n1\n", printReceipt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case starts from the same store: product P1 with one unit in the cart, cashier
        // bob, and the master admin, all saved before the snapshot is taken.
        resetStore();
        resetSale();
        Product& p = addProduct("P1", "Tea", 200, 10);
        putInCart(p, 1);
        storeCashier(Cashier{"bob", "pw"});
        storeAdmin(Admin{"orvapharmacy", "orva123", 1});
        saveProducts();
        saveCashiers();
        saveAdmins();
        const std::string before =
            readFile("products.txt") + "|" + readFile("cashiers.txt") + "|" + readFile("admins.txt");
        feed(c.input);
        EXPECT_EXIT(
            {
                c.dialogue();
                std::exit(3);
            },
            testing::ExitedWithCode(0), "");
        // The saved files must match the snapshot, and no first receipt may exist, after a
        // dialogue cut off by the end of input.
        EXPECT_EQ(readFile("products.txt") + "|" + readFile("cashiers.txt") + "|" + readFile("admins.txt"), before);
        EXPECT_FALSE(std::filesystem::exists("receipt0001.txt"));
    }
}

} // namespace
