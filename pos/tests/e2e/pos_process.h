// Runs the built pos as a separate process in a fresh working folder and HOME,
// with recording stand-ins for zint, curl and lp first on PATH, scripted
// standard input and captured output.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/resource.h>
#include <vector>

// One recorded start of an outside program.
struct ToolRecord {
    std::vector<std::string> args; // the arguments after the program name
    std::string input;             // what it read on standard input (curl only)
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
    rlim_t fileSizeLimit = RLIM_INFINITY;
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
    void installRecordingTools(const std::vector<std::string>& tools = {"zint", "curl", "lp"});
    // Lets the program also find the real programs of /usr/bin and /bin
    // (after the stand-ins).
    void allowSystemTools() { systemTools_ = true; }
    void writeTool(const std::string& name, const std::string& script);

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

    void writeWorkFile(const std::string& name, const std::string& content) const;
    // A mail.conf holding texts::apiKey (without one, no e-mail is sent).
    void configureMail() const;
    std::string readWorkFile(const std::string& name) const;
    bool workFileExists(const std::string& name) const;
    // Every regular file of the working folder with its content.
    std::vector<std::pair<std::string, std::string>> workSnapshot() const;

    // Environment for the program, with PATH and HOME set for this test.
    std::vector<std::string> programEnvironment() const;

public:
    static std::string readFile(const std::string& path);
    static void writeFile(const std::string& path, const std::string& content);
    static std::vector<std::string> splitLines(const std::string& text);

private:
    std::string base_;
    std::string work_;
    std::string home_;
    std::string bin_;
    std::string records_;
    std::string output_;
    bool systemTools_ = false;
};

// Path of the built program under test.
const char* posBinary();

// The console texts shared by many tests.
namespace texts {
inline const std::string pausePrompt = "\nPress any key to continue . . . ";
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
