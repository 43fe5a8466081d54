/*
 * Runs the report command from parsed arguments. It reads the options against today's date,
 * selects the store, has an admin sign in, then streams the sales journal into a JournalTally that
 * checks the chain and adds up the range without keeping the sales. After the coverage lines and
 * the report tables, it writes the optional sales CSV from the tally and prints the lots due last.
 * Status is 0 when done, 1 when refused or failed, and 2 for a broken journal or one that does not
 * begin with a noted chain head.
 */
#include "cli/report_command.h"

#include "cli/report_login.h"
#include "cli/report_options.h"
#include "shop/journal_check.h"
#include "shop/journal_tally.h"
#include "shop/lots.h"
#include "shop/receipt_cross_check.h"
#include "shop/report_tables.h"
#include "shop/sales_csv.h"
#include "store/calendar_date.h"
#include "store/store.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// The pharmacist's morning list: lots expiring within the next 30 days and
// expired stock still on hand. Only for a store that keeps lots, so that the
// report of one that does not is as it was.
bool printLotsDue(const ReportOptions& options)
{
    StoreLock lock;
    // Products and lots are loaded under the store lock, which is held until the function returns;
    // a lock not taken or a failed load makes the report end with status 1.
    if (!lock.held() || !loadProducts() || !loadLots())
        return false;
    if (!lots.empty()) {
        const std::string today = localToday();
        std::printf("\nLots expiring by %s and expired stock on hand:\n%s", datePlusDays(today, 30).c_str(),
                    lotsTable(lotsExpiringBy(datePlusDays(today, 30), today)).c_str());
    }
    if (options.lotsCsvFile.empty())
        return true;
    std::string why;
    // The CSV takes every lot with an expiry up to the far end date, not just the 30-day window,
    // and is written even when the table above was skipped for having no lots.
    if (!writeNewFile(options.lotsCsvFile, lotsCsv(lotsExpiringBy("9999-12-31", localToday())), why)) {
        std::fprintf(stderr, "\xE2\x9D\x8C Cannot write %s: %s\n", options.lotsCsvFile.c_str(), why.c_str());
        return false;
    }
    std::printf("\nLots written to %s\n", options.lotsCsvFile.c_str());
    return true;
}

bool terminalSpeaksUtf8()
{
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        std::string v = value;
        std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
        // The first non-empty locale variable decides.
        return v.find("utf-8") != std::string::npos || v.find("utf8") != std::string::npos;
    }
    return false;
}

void printCoverage(const JournalTally& journal)
{
    std::printf("journal intact: %lld sales\n", journal.sales());
    std::printf("chain head: %s\n", formatChainHead(journal.head()).c_str());
    if (journal.sales() == 0)
        std::printf("The journal starts with the next sale.\n");
    else
        std::printf("The journal covers sales from %s on.\n", journal.firstTime().c_str());

    // Compares the journal's receipt numbers with those of the stored receipts. Older files, files
    // numbered after the journal's first sale with no line, and sales with no file are each
    // reported only when there are any.
    const ReceiptCrossCheck check = crossCheckReceiptNumbers(journal.receipts(), storedReceiptNumbers());
    if (check.older > 0)
        std::printf("%d receipt files are not in the journal (sales from before it began).\n", check.older);
    if (!check.unjournalled.empty())
        std::printf("\xE2\x9A\xA0 %zu receipt files numbered after the journal's first sale have no journal line: %s\n",
                    check.unjournalled.size(), receiptNameList(check.unjournalled).c_str());
    if (!check.missingFiles.empty())
        std::printf("\xE2\x9A\xA0 %zu journal sales have no receipt file: %s\n", check.missingFiles.size(),
                    receiptNameList(check.missingFiles).c_str());
}

} // namespace

int runReport(const CommandArguments& arguments)
{
    ReportOptions options;
    std::string problem;
    if (!readReportOptions(arguments, localToday(), options, problem))
        return refuseArguments("report", problem);
    if (!selectStore() || !reportLogin())
        return 1;

    // The sales are checked and added up as they are read, and not kept.
    JournalTally journal(options.from, options.to, options.expected, !options.csvFile.empty());
    JournalEnd end;
    std::string why;
    startSums(options.from, options.to);
    if (!readSalesJournal(journal.taker(), end, why)) {
        std::fprintf(stderr, "\xE2\x9D\x8C Cannot read %s\n", why.c_str());
        return 1;
    }
    if (end.brokenLine != 0) {
        std::fprintf(stderr, "journal broken at line %d: %s\n", end.brokenLine, end.why.c_str());
        return 2;
    }
    // Every noted chain head must match; the first mismatch ends the report with status 2 before
    // the coverage lines are printed.
    for (const ChainHead& noted : options.expected) {
        const std::string mismatch = journal.mismatchWith(noted);
        if (!mismatch.empty()) {
            std::fprintf(stderr, "journal does not begin with the noted chain: %s\n", mismatch.c_str());
            return 2;
        }
    }
    printCoverage(journal);
    for (const ChainHead& noted : options.expected)
        std::printf("The journal begins with the noted chain %s.\n", formatChainHead(noted).c_str());

    SalesSums sums;
    if (!sumSales(journal.sales(), journal.sums(), options.from, options.to, sums, why)) {
        std::fprintf(stderr, "\xE2\x9D\x8C Cannot add up the report: %s\n", why.c_str());
        return 1;
    }
    printReport(stdout, sums, options.from, options.to, terminalSpeaksUtf8());
    if (!options.csvFile.empty()) {
        // The tally was built with a flag saying whether a CSV file was named, and its CSV is
        // taken here.
        if (!writeNewFile(options.csvFile, journal.csv(), why)) {
            std::fprintf(stderr, "\xE2\x9D\x8C Cannot write %s: %s\n", options.csvFile.c_str(), why.c_str());
            return 1;
        }
        std::printf("\nSales written to %s\n", options.csvFile.c_str());
    }
    // The lots step runs after the report is printed, so its failure gives status 1 with the
    // report already shown.
    return printLotsDue(options) ? 0 : 1;
}
