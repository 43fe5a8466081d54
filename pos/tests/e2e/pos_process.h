// Runs the built pos as a separate process in a fresh working folder and HOME,
// with recording stand-ins for its outside programs first on PATH, scripted
// standard input and captured output. The runner is the system's own
// (pos_process_posix.cpp, pos_process_windows.cpp); the rest is shared.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The outside programs by what they do, under the names this build starts them by.
namespace tools {
#ifdef _WIN32
inline const std::string barcode = "zint";
inline const std::string mail = "powershell";
inline const std::string print = "notepad";
#else
inline const std::string barcode = "zint";
inline const std::string mail = "curl";
inline const std::string print = "lp";
#endif
} // namespace tools

// One recorded start of an outside program.
struct ToolRecord {
    std::vector<std::string> args; // the arguments after the program name
    std::string input;             // what it read on standard input (the mail program only)
    std::string cwd;               // its working folder
};

struct PosResult {
    std::string out;
    std::string err;
    int status = -1; // exit status, or -1 when it did not exit normally
    bool timedOut = false;
};

struct RunOptions {
    // The working folder and HOME cannot be written (as root the program runs
    // as the unprivileged user "nobody" for this).
    bool readOnlyFolders = false;
    // RLIMIT_FSIZE for the program; its files cannot grow beyond this.
    std::optional<std::uint64_t> fileSizeLimit{};
    std::chrono::milliseconds timeout{20000};
    // Arguments after the program name.
    std::vector<std::string> args{};
};

class PosProcessTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Stand-ins that record each start into recordDir(). With none installed,
    // the tool cannot be found: PATH holds only binDir().
    void installRecordingTools(const std::vector<std::string>& names = {tools::barcode, tools::mail, tools::print});
    // Lets the program also find the real programs of /usr/bin and /bin
    // (after the stand-ins); on Windows those of the system folder.
    void allowSystemTools() { systemTools_ = true; }
#ifndef _WIN32
    void writeTool(const std::string& name, const std::string& script);
#endif

    // What the runner can do on this system: folders the program cannot
    // write to (RunOptions::readOnlyFolders) and a file size limit.
    static bool canMakeFoldersReadOnly();
    static bool canLimitFileSize();

    PosResult runPos(const std::string& input, const RunOptions& options = {});

    // The records of `tool`, in start order.
    std::vector<ToolRecord> records(const std::string& tool) const;
    // Waits (bounded) until `tool` has at least `count` records; zint is
    // started without waiting, so its record may appear after pos ended.
    std::vector<ToolRecord> waitForRecords(const std::string& tool, size_t count,
                                           std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) const;

    const std::string& work() const { return work_; }
    const std::string& home() const { return home_; }
    const std::string& binDir() const { return bin_; }
    const std::string& recordDir() const { return records_; }
    std::string workFile(const std::string& name) const { return work_ + "/" + name; }
    // Where pos has the image of `barcode` made: under HOME, or on Windows in
    // the fixed folder C:\ORVA PROJECT\barcodes.
    std::string barcodeImage(const std::string& barcode) const;

    void writeWorkFile(const std::string& name, const std::string& content) const;
    // A mail.conf holding texts::apiKey (without one, no e-mail is sent).
    void configureMail() const;
    // A text file; on Windows its CR LF line ends (the C library's) read as LF.
    std::string readWorkFile(const std::string& name) const;
    // The file's bytes as they are.
    std::string readWorkBytes(const std::string& name) const;
    bool workFileExists(const std::string& name) const;
    // Every regular file of the working folder with its content.
    std::vector<std::pair<std::string, std::string>> workSnapshot() const;

    // Environment for the program, with PATH and HOME set for this test, and
    // the NAME=VALUE entries given to setProgramEnvironment.
    std::vector<std::string> programEnvironment() const;
    void setProgramEnvironment(std::vector<std::string> entries) { extraEnvironment_ = std::move(entries); }

public:
    static std::string readFile(const std::string& path);
    static void writeFile(const std::string& path, const std::string& content);
    static std::vector<std::string> splitLines(const std::string& text);
    // On Windows, CR LF as LF; elsewhere the text as it is.
    static std::string withLineFeeds(std::string text);

private:
    std::string base_;
    std::string work_;
    std::string home_;
    std::string bin_;
    std::string records_;
    std::string output_;
    bool systemTools_ = false;
    std::vector<std::string> extraEnvironment_;
#ifdef _WIN32
    bool barcodeStandIn_ = false; // put into the generator's fixed folder
#endif
};

// Path of the built program under test.
const char* posBinary();

// The console texts shared by many tests.
namespace texts {
// All a pause shows, from the line end before it. On Windows the prompt is
// the command processor's own (Wine's words differ from Windows'), so it is
// asked for, once.
const std::string& pauseShown();
inline const std::string endOfInput = "\nEnd of input - closing the program.\n";
inline const std::string masterUser = "orvapharmacy";
inline const std::string masterPassword = "orva123";
// A stand-in for the store's key, which lives in its mail.conf only.
inline const std::string apiKey = "e2e-test-key-7f3a9c";
} // namespace texts

// Count of non-overlapping occurrences of `needle` in `text`.
size_t countOf(const std::string& text, const std::string& needle);

// The typed lines, each ended by a line feed.
std::string typed(const std::vector<std::string>& lines);

// Checks that each piece occurs in `text`, each after the end of the one before.
::testing::AssertionResult inOrder(const std::string& text, const std::vector<std::string>& pieces);

// Today's date as the activity log writes it (dd/mm/yyyy, local time).
std::string logDateToday();

// How the start of a program that is not there is reported on standard
// error: by pos itself, or on Windows by the command processor, which quotes
// the command line it could not run ("'notepad' is not recognized ...").
std::string notFoundReport(const std::string& tool);

// The C library's words for a folder opened as a file: on Windows the
// system refuses the access instead.
std::string folderOpenedAsFileError();

// The arguments the print program gets for a receipt.
std::vector<std::string> printArguments(const std::string& receipt);

// The low-stock e-mail request as the mail program received it: curl's
// arguments and its configuration on standard input, or on Windows
// PowerShell's fixed script with address, key and body on standard input.
struct MailRequest {
    std::string problem; // empty when the record is a request as pos sends it
    std::string url;
    std::string method;
    std::string apiKey;
    std::string contentType;
    std::string body;
};
MailRequest mailRequestOf(const ToolRecord& record);

// True when this Windows program runs on Wine.
bool runsOnWine();
