/*
 * Checks how the point-of-sale code builds and starts the outside programs it relies on: the
 * barcode generator, curl for the low-stock e-mail, lp for receipts, and their Windows
 * command-processor forms. The pure builders are compared with exact argument vectors and strings,
 * and the mail-settings parser is fed text with comments, blank lines, unknown names and NUL
 * bytes. On other systems, CommandRunTest writes shell scripts under the program names. The
 * scripts record their arguments and input under $HOME, and the tests read those files back from
 * folder_. That shows what was started, whether it was waited for, and what reached stderr.
 */
#include "pos_fixture.h"

#include "outside/commands.h"

#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

namespace {

using Args = std::vector<std::string>;

// A stand-in key: the store's own lives in its mail.conf only.
const char* const API_KEY = "test-key-0123456789";

// Only the key is filled in, so the expected strings below show the default sender, supplier and
// host next to API_KEY.
MailSettings testMail()
{
    MailSettings mail;
    mail.apiKey = API_KEY;
    return mail;
}

// The second case shows quotes, semicolons, $( ) and & arriving inside single argv elements, both
// in the file name and in the data. Only the ".png" suffix and the folder are added, with no
// quoting.
TEST(CommandArgs, EachProgramGetsItsArgumentVector)
{
    const struct {
        const char* label;
        Args args;
        Args expected;
    } cases[] = {
        {"barcode", barcodeGeneratorArgv("/home/u/ORVA PROJECT/barcodes", "A123"),
         {"zint", "-b", "20", "-o", "/home/u/ORVA PROJECT/barcodes/A123.png", "-d", "A123"}},
        {"barcode with shell signs stays one argument",
         barcodeGeneratorArgv("/h", "a\"b;$(rm)&'c"),
         {"zint", "-b", "20", "-o", "/h/a\"b;$(rm)&'c.png", "-d", "a\"b;$(rm)&'c"}},
        {"e-mail: curl reads no configuration of its own (-q first)", emailArgv(),
         {"curl", "-q", "--silent", "--show-error", "--max-time", "20", "--config", "-"}},
        {"print", printArgv("receipt0001.txt"), {"lp", "receipt0001.txt"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.args, c.expected) << c.label;
    // The folder is a fixed subpath under the home given, with a space in it. That is why the
    // paths above must travel as whole argv elements.
    EXPECT_EQ(barcodesFolderUnder("/home/u"), "/home/u/ORVA PROJECT/barcodes");
}

TEST(MailSettings, NameValueLinesOverTheDefaults)
{
    // The text mixes CRLF and LF line ends, a comment, an empty line, spaces around names and
    // values, a value that itself holds '=', and two lines that are no known setting.
    const MailConfig config = parseMailConfig("# the store's mail\r\n\n sender = shop@x.example \r\n"
                                              "api_key=k=1\nhost= h-1.example:8443 \nbogus\ncolour=red\n");
    const MailSettings& mail = config.settings;
    EXPECT_EQ(mail.sender, "shop@x.example");
    // A name that never appears keeps its default.
    EXPECT_EQ(mail.supplier, MailSettings{}.supplier);
    EXPECT_EQ(mail.host, "h-1.example:8443");
    // Only the first '=' splits name from value, so "api_key=k=1" gives the key "k=1".
    EXPECT_EQ(mail.apiKey, "k=1");
    EXPECT_EQ(config.notes, (std::vector<std::string>{
                                "mail.conf line 6 is not one of sender=, supplier=, host=, api_key= (passed over)",
                                "mail.conf line 7 is not one of sender=, supplier=, host=, api_key= (passed over)"}));
    EXPECT_TRUE(config.refusals.empty());
    EXPECT_EQ(MailSettings{}.apiKey, "") << "no key is built in";
    EXPECT_TRUE(parseMailConfig("").refusals.empty()) << "the defaults may send";
}

TEST(MailSettings, ValuesThatCouldMisdirectTheRequestRefuseTheFile)
{
    // A host is letters, digits, dots and hyphens with at most one ":port". The port must be
    // digits only, from 1 to 65535.
    for (const char* host : {"mail-api.example.com", "10.0.0.1", "h:1", "h:65535", "localhost"})
        EXPECT_TRUE(isHostName(host)) << host;
    // Rejected: empty name or port, port 0 or above 65535, letters in the port, a path or query, a
    // user part, spaces, a backslash, brackets, two colons and a trailing tab.
    for (const char* host : {"", "h:", ":443", "h:0", "h:65536", "h:123456", "h:8a", "evil.example/x?",
                             "user@evil.example", "a b", "h\\x", "[::1]", "h:1:2", "h\t"})
        EXPECT_FALSE(isHostName(host)) << host;

    const struct {
        std::string text;
        std::string refusal;
    } cases[] = {
        {"host=evil.example/?\napi_key=k\n", "mail.conf line 1: host must be a host name (letters, digits, dots, "
                                            "hyphens, optional :port). No e-mail was sent."},
        {"host=ok.example\nhost=\n", "mail.conf line 2: host must be a host name (letters, digits, dots, "
                                     "hyphens, optional :port). No e-mail was sent."},
        {"api_key=k" + std::string(1, '\0') + "x\n", "mail.conf line 1 holds a NUL character. No e-mail was sent."},
        {"sender=a@b\nsupplier=s" + std::string(1, '\0') + "@evil\n",
         "mail.conf line 2 holds a NUL character. No e-mail was sent."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseMailConfig(c.text).refusals, std::vector<std::string>{c.refusal});
}

TEST(EmailRequest, JsonAndHtmlEscaping)
{
    const struct {
        std::string text, json;
    } jsonCases[] = {
        {"plain", "plain"},        {"a\"b", "a\\\"b"},           {"a\\b", "a\\\\b"},
        {"a\nb\tc\r", "a\\nb\\tc\\r"}, {std::string("\x01\x1f", 2), "\\u0001\\u001f"},
        {"caf\xC3\xA9 \xE2\x82\xB1", "caf\xC3\xA9 \xE2\x82\xB1"}, {"</b>", "</b>"},
    };
    for (const auto& c : jsonCases)
        EXPECT_EQ(jsonEscape(c.text), c.json) << c.text;
    // All five of &, <, >, " and ' are replaced, so a product name cannot open a tag or end an
    // attribute inside the HTML content.
    EXPECT_EQ(htmlEscape("A&B <b> \"q\" 'x' 500mg"), "A&amp;B &lt;b&gt; &quot;q&quot; &#39;x&#39; 500mg");
}

TEST(EmailRequest, BodyCarriesTheMessage)
{
    // The product name sits inside <b> in htmlContent, after HTML and then JSON escaping. The
    // quantity is written as a plain decimal number.
    EXPECT_EQ(lowStockEmailJson(testMail(), "Paracetamol 500mg", 3),
              "{\"sender\":{\"email\":\"store@orva-pharmacy.example.com\",\"name\":\"ORVA PHARMACY\"},"
              "\"to\":[{\"email\":\"supplier@example.com\",\"name\":\"Supplier\"}],"
              "\"subject\":\"Orva Pharmacy Stock Alert\","
              "\"htmlContent\":\"<h1>Low Stock Alert</h1><p>Product <b>Paracetamol 500mg</b> is almost out of "
              "stock. Current quantity: 3</p>\"}");
    // A negative stock count is sent as it is, sign included.
    EXPECT_NE(lowStockEmailJson(testMail(), "X", -2).find("Current quantity: -2</p>"), std::string::npos);
}

TEST(EmailRequest, CurlConfigQuotesEveryValue)
{
    // The value is wrapped in double quotes, with each quote and backslash preceded by a
    // backslash. Nothing else is altered.
    EXPECT_EQ(curlConfigQuote("a\"b\\c"), "\"a\\\"b\\\\c\"");
    const std::string config = lowStockEmailCurlConfig(testMail(), "Tea\\\"s", 1);
    const std::string json = lowStockEmailJson(testMail(), "Tea\\\"s", 1);
    // The key travels as a header line inside this config, which curl reads from its input
    // (--config -). So it never appears in the argument list checked by emailArgv above.
    EXPECT_EQ(config, std::string("url = \"https://mail-api.example.com/v3/smtp/email\"\n"
                                  "request = \"POST\"\n"
                                  "header = \"api-key: ") +
                          API_KEY + "\"\n" +
                          "header = \"Content-Type: application/json\"\n"
                          "data = " + curlConfigQuote(json) + "\n");
    // The name went through HTML, JSON and config quoting in that order.
    EXPECT_NE(config.find("<b>Tea\\\\\\\\&quot;s</b>"), std::string::npos) << config;
}

TEST(WindowsCommands, TheCommandProcessorLines)
{
    // The empty "" after start is the window title. Without it, the quoted program path would be
    // taken as the title instead of the program to run.
    EXPECT_EQ(windowsBarcodeCommand("A123"),
              "start \"\" \"C:\\ORVA PROJECT\\zint-2.15.0\\zint.exe\" -b 20 -o "
              "\"C:\\ORVA PROJECT\\barcodes\\A123.png\" -d \"A123\"");
    EXPECT_EQ(windowsPrintCommand("receipt0002.txt"), "notepad /p receipt0002.txt");
    const std::string email = windowsEmailCommand();
    EXPECT_EQ(email.rfind("powershell -NoProfile -NonInteractive -Command \"", 0), 0u) << email;
    // The prefix checked above is 48 characters, so its opening quote is at index 47. The next
    // quote found from index 50 must be the last character, which means the script body holds no
    // double quote.
    EXPECT_EQ(email.find('"', 50), email.size() - 1) << "one quoted script, nothing after it";
    EXPECT_EQ(email.find('%'), std::string::npos) << "nothing for the command processor to expand";
    // The input is the URL line, the key line, then the JSON. A newline in the product name
    // becomes \n inside the JSON, so it cannot add a line of its own.
    EXPECT_EQ(windowsEmailInput(testMail(), "Para\ncetamol", 2),
              std::string("https://mail-api.example.com/v3/smtp/email\n") + API_KEY + "\n" +
                  lowStockEmailJson(testMail(), "Para\ncetamol", 2));
    const struct {
        const char* text;
        bool safe;
    } cases[] = {{"A123-x_9.ok", true}, {"a\"b", false}, {"a&b", false}, {"a|b", false},
                 {"%PATH%", false},     {"a^b", false},  {"a<b", false}, {"a>b", false}, {"a!b", false},
                 {"a\\", false}};
    // Only letters, digits, '-', '_' and '.' are accepted. Quotes, &, |, %, ^, <, >, ! and
    // backslash each make the text unsafe.
    for (const auto& c : cases)
        EXPECT_EQ(safeForCommandProcessor(c.text), c.safe) << c.text;
}

#ifndef _WIN32
// The Linux programs started directly, recorded by shell-script stand-ins.
class CommandRunTest : public PosTest {};

TEST_F(CommandRunTest, MissingBarcodeGeneratorIsAFailure)
{
    // With no zint to be found, the start reports non-zero. The barcode folder is still created
    // first.
    EXPECT_NE(commandStartBarcodeGenerator("A123"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/ORVA PROJECT/barcodes"));
}

TEST_F(CommandRunTest, BarcodeGeneratorStartsWithoutBeingWaitedFor)
{
    // The script sleeps 2 seconds before recording. A return under 1.5 seconds therefore shows the
    // generator was not waited for.
    writeProgram("zint", "#!/bin/sh\n/bin/sleep 2\nprintf '%s\\n' \"$@\" > \"$HOME/args\"\n");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(commandStartBarcodeGenerator("A 1"), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    // Polls for up to 100 × 50 ms = 5 s for the file to appear. The extra 50 ms after that gives
    // printf time to finish writing it.
    for (int i = 0; i < 100 && !std::filesystem::exists(folder_ + "/args"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // "A 1" reaches zint as one argument, both in the output path and after -d.
    EXPECT_EQ(readFile(folder_ + "/args"), "-b\n20\n-o\n" + folder_ + "/ORVA PROJECT/barcodes/A 1.png\n-d\nA 1\n");
}

TEST_F(CommandRunTest, AnIgnoredChildSignalDoesNotTurnAStartIntoAFailure)
{
    writeProgram("zint", "#!/bin/sh\nexit 0\n");
    writeProgram("lp", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$HOME/args\"\n");
    struct sigaction ignore {}, saved {};
    ignore.sa_handler = SIG_IGN;
    // With SIGCHLD ignored, POSIX lets children be reaped on their own, so waiting for one can
    // fail with ECHILD. Both starts must still count as done: zint returns 0 and lp still runs.
    sigaction(SIGCHLD, &ignore, &saved);
    EXPECT_EQ(commandStartBarcodeGenerator("A1"), 0);
    commandPrintReceipt("receipt0001.txt");
    // Restoring the saved disposition keeps later tests in the process from inheriting the ignored
    // signal.
    sigaction(SIGCHLD, &saved, nullptr);
    EXPECT_EQ(readFile(folder_ + "/args"), "receipt0001.txt\n");
}

TEST_F(CommandRunTest, EmailRequestReachesCurlThroughItsInput)
{
    // The script records its argv and copies its whole input to $HOME/config, so both halves of
    // the request can be compared.
    writeProgram("curl", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$HOME/args\"\n/bin/cat > \"$HOME/config\"\n");
    commandSendLowStockEmail(testMail(), "Ibuprofen", 2);
    EXPECT_EQ(readFile(folder_ + "/args"), "-q\n--silent\n--show-error\n--max-time\n20\n--config\n-\n");
    EXPECT_EQ(readFile(folder_ + "/config"), lowStockEmailCurlConfig(testMail(), "Ibuprofen", 2));
}

TEST_F(CommandRunTest, CommandsThatEndEarlyOrAreMissingLeavePosRunning)
{
    writeProgram("curl", "#!/bin/sh\nexit 6\n"); // ends without reading its input
    // The script exits without reading, and a 200000-character name makes the config larger than a
    // typical pipe buffer. The write then meets a closed pipe, and this test needs pos to survive
    // it.
    commandSendLowStockEmail(testMail(), std::string(200000, 'x').c_str(), 1);
    // Removing curl makes the next e-mail a failed start. The print that follows fails the same
    // way because no lp script was written in this test.
    std::filesystem::remove(binFolder() + "/curl");
    testing::internal::CaptureStderr();
    commandSendLowStockEmail(testMail(), "Ibuprofen", 2);
    commandPrintReceipt("receipt0001.txt");
    std::string errors = testing::internal::GetCapturedStderr();
    // A failed start is one stderr line naming the program, after which the calls return normally.
    EXPECT_NE(errors.find("\xE2\x9D\x8C Could not start curl: "), std::string::npos) << errors;
    EXPECT_NE(errors.find("\xE2\x9D\x8C Could not start lp: "), std::string::npos) << errors;
}

TEST_F(CommandRunTest, ReceiptPrintingIsWaitedFor)
{
    // The 0.3 s sleep comes before the recording. The args file existing right after the call
    // returns shows the print was waited for.
    writeProgram("lp", "#!/bin/sh\n/bin/sleep 0.3\nprintf '%s\\n' \"$@\" > \"$HOME/args\"\n");
    commandPrintReceipt("receipt0001.txt");
    EXPECT_EQ(readFile(folder_ + "/args"), "receipt0001.txt\n");
}

// Where no printer is set up, one line says what that means for the receipt.
TEST_F(CommandRunTest, AReceiptThatCouldNotBePrintedIsOneClearLine)
{
    // Pairs of lp script body and expected reason. Only lp's first stderr line is kept. A non-zero
    // exit is reported with its status, and death by signal with the signal number. A zero exit
    // adds no line, and lp's own stderr passes through untouched.
    const std::pair<const char*, const char*> cases[] = {
        {"echo 'lp: Error - No default destination.' >&2\necho 'second line' >&2\nexit 1",
         "lp: Error - No default destination."},
        {"exit 3", "lp ended with status 3"},
        {"kill -9 $$", "lp was stopped by signal 9"},
        {"echo 'lp: a warning' >&2\nexit 0", nullptr},
    };
    for (const auto& [script, why] : cases) {
        writeProgram("lp", std::string("#!/bin/sh\n") + script + "\n");
        testing::internal::CaptureStderr();
        commandPrintReceipt("receipt0001.txt");
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors, why ? std::string("\xE2\x9D\x8C The receipt was saved but not printed: ") + why + "\n"
                              : std::string("lp: a warning\n"))
            << script;
    }
}
#endif

} // namespace
