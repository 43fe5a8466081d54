// `pos db import`: the folder's text store moved into the empty database
// its store.conf names, once an admin of the text store has signed in.
// The text store is held under its lock for the whole move, so no counter
// changes it meanwhile; its files are left as they are.
#include "cli/db_command.h"

#include "cli/report_login.h"
#include "shop/journal_check.h"
#include "shop/receipt_cross_check.h"
#include "store/store.h"
#ifdef ORVA_POSTGRES
#include "store/postgres/pg_schema.h"
#include "store/postgres/pg_store.h"
#include "store/postgres/pg_store_contents.h"
#include "store/text/checkpoint.h"
#include "store/text/journal.h"
#include "store/text/sale_commit.h"
#include "store/text/text_contents.h"

#include <filesystem>
#endif

#include <cstdio>

#ifdef ORVA_POSTGRES
namespace {

// Whether the journal holds a sale a stopped program recorded but did not
// complete (receipt file or stock), which opening the store completes.
bool saleLeftUnfinished()
{
    Checkpoint checkpoint;
    if (readCheckpoint(checkpoint) != CheckpointRead::Ok)
        return false;
    std::error_code error;
    const auto size = std::filesystem::file_size(JOURNAL_FILE, error);
    return !error && static_cast<long long>(size) != checkpoint.applied;
}

std::vector<int> receiptNumbers(const StoreContents& contents)
{
    std::vector<int> numbers;
    for (const auto& receipt : contents.receipts)
        numbers.push_back(receipt.first);
    return numbers;
}

} // namespace

int runDbImport()
{
    StoreConfig config;
    if (!readDatabaseConfig(config))
        return 1;
    std::string why;
    std::unique_ptr<PgConnection> connection = pg_store::connectTo(config, why);
    if (!connection)
        return refuseDb(why);
    int version = 0;
    const SchemaState state = readSchemaState(*connection, version, why);
    if (state == SchemaState::Failed)
        return refuseDb("cannot read the database's schema: " + why);
    if (state != SchemaState::Current)
        return refuseDb(schemaProblem(state, version));
    std::string held;
    if (!describeDatabaseStore(*connection, held, why))
        return refuseDb("cannot read the database's store: " + why);
    if (!held.empty())
        return refuseDb("the database's store is not empty (it holds " + held +
                        "): a store is imported only into a new database set up with \"pos db init\"");

    if (!reportLogin())
        return 1;
    StoreLock lock; // the text store's: no counter changes it while it moves
    if (!lock.held())
        return 1;
    // A sale a stopped counter left half done is completed first, as pos
    // does when it starts, so the database gets it whole.
    const bool unfinished = saleLeftUnfinished();
    if (!finishCommittedSales())
        return refuseDb("the text store holds a sale that could not be completed (said above)");
    if (unfinished)
        std::printf("The text store held a sale that a stopped counter had not completed; it was completed first.\n");

    StoreContents contents;
    if (!readTextStore(contents, why))
        return refuseDb("cannot read the text store: " + why);
    if (contents.journal.brokenLine != 0)
        return refuseDb(std::string(JOURNAL_FILE) + " is broken at line " +
                        std::to_string(contents.journal.brokenLine) + " (" + contents.journal.why +
                        "): mend the journal before the store is moved (\"pos report\" shows it)");
    const std::string disagreement = lotsDisagreement(contents);
    if (!disagreement.empty())
        return refuseDb("the text store's products and lots do not agree: " + disagreement +
                        " (mend products.txt or lots.txt before the store is moved)");
    const std::vector<int> missing =
        crossCheckReceipts(contents.journal.sales, receiptNumbers(contents)).missingFiles;

    switch (importStore(*connection, contents, why)) {
    case ImportOutcome::Imported: break;
    case ImportOutcome::NotEmpty: return refuseDb(why);
    case ImportOutcome::Failed: return refuseDb("the store could not be imported: " + why);
    }
    if (!missing.empty())
        std::printf("\xE2\x9A\xA0 %zu journal sales had no receipt file; their receipts were made again from the "
                    "journal: %s\n",
                    missing.size(), receiptNameList(missing).c_str());
    std::printf("The text store of this folder is now in the store's database: %s (chain head %s).\n"
                "From now on pos in this folder uses the database; the text files were left as they were.\n",
                contentsSummary(contents).c_str(), formatChainHead(chainHeadOf(contents.journal)).c_str());
    return 0;
}

#else

int runDbImport()
{
    StoreConfig config;
    if (!readDatabaseConfig(config))
        return 1;
    return refuseDatabaseOnThisBuild();
}

#endif
