// The command line: a command or option pos does not know is refused with
// the usage text, and never runs the menus or touches the folder.
#include "pos_process.h"

namespace {

TEST_F(PosProcessTest, UnknownCommandsAndOptionsAreRefusedWithTheUsage)
{
    // Recording tools are installed so that any program started by mistake would be recorded.
    installRecordingTools();
    const struct {
        std::vector<std::string> args;
        std::string problem;
    } cases[] = {
        {{"db", "vacuum"}, "pos db: unknown db command vacuum\n"},
        {{"db"}, "pos db: name one of: init, import, export DIR\n"},
        {{"db", "import", "now"}, "pos db: unexpected argument now\n"},
        {{"db", "export"}, "pos db: export needs the folder to write the text store into (pos db export DIR)\n"},
        {{"database"}, "pos: unknown command database\n"},
        {{"--bogus"}, "pos: unknown option --bogus\n"},
        {{"report2"}, "pos: unknown command report2\n"},
        {{"report", "--from"}, "pos report: --from needs a value (YYYY-MM-DD)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        RunOptions options;
        options.args = c.args;
        // The input holds a valid admin login, so a run that reached the menus would print
        // something to stdout.
        PosResult run = runPos("1\norvapharmacy\norva123\n", options);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "") << "no menu, no prompt";
        // The stderr text must start with the problem line followed directly by the usage text,
        // and the usage must include the full report line.
        EXPECT_EQ(run.err.rfind(c.problem + "usage: pos ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("\n       pos report [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--csv FILE] "
                               "[--lots-csv FILE] [--expect N:HASH|FILE]...\n"),
                  std::string::npos)
            << run.err;
        // Even the master admins.txt written on every normal start must be absent.
        EXPECT_TRUE(workSnapshot().empty()) << "not even the default admins.txt";
    }
}

TEST_F(PosProcessTest, HelpShowsTheUsageAndEnds)
{
    // Both the top-level --help and the one after report print the same usage.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"report", "--help"}}) {
        RunOptions options;
        options.args = args;
        PosResult run = runPos("", options);
        // Help is a successful run: status 0, empty stderr, usage on stdout, and no files created.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind("usage: pos ", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("pos report [--from"), std::string::npos) << run.out;
        EXPECT_TRUE(workSnapshot().empty());
    }
}

} // namespace
