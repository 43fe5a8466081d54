// `pos db export DIR`: the database's store written as the text store's
// files into DIR, a new or empty folder, once an admin of the database has
// signed in. The files are those a text store holding the same would have,
// byte for byte, so the folder can be used as a store at once.
#include "cli/db_command.h"

#include "cli/report_login.h"
#include "shop/journal_check.h"
#include "store/store.h"
#ifdef ORVA_POSTGRES
#include "store/postgres/pg_store.h"
#include "store/postgres/pg_store_contents.h"
#include "store/text/text_contents.h"
#include "store/text/text_store.h"
#endif

#include <cstdio>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Empty when `folder` is missing or an empty folder; otherwise why it is refused.
std::string folderProblem(const std::string& folder)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(folder, error);
    if (status.type() == fs::file_type::not_found)
        return "";
    if (error)
        return folder + ": " + error.message();
    if (fs::is_symlink(status))
        return folder + " is a link: name a new folder, or an empty one";
    if (!fs::is_directory(status))
        return folder + " is not a folder: name a new folder, or an empty one";
    if (!fs::is_empty(folder, error) || error)
        return folder + " is not empty: name a new folder, or an empty one, so that no file is replaced";
    return "";
}

#ifdef ORVA_POSTGRES
// Takes back a store written in part: the files this export made, the lock
// file, and the folder when this export made it.
void takeBack(const std::vector<std::string>& written, const fs::path& folder, bool madeFolder)
{
    std::error_code error;
    for (const std::string& name : written)
        fs::remove(folder / name, error);
    fs::remove(folder / "pos.lock", error);
    if (madeFolder)
        fs::remove(folder, error);
}
#endif

} // namespace

#ifdef ORVA_POSTGRES

int runDbExport(const std::string& folderName)
{
    std::string why = folderProblem(folderName);
    if (!why.empty())
        return refuseDb(why);
    StoreConfig config;
    if (!readDatabaseConfig(config) || !selectStore() || !reportLogin())
        return 1;
    StoreContents contents;
    if (!readDatabaseStore(pg_store::connection(), contents, why))
        return refuseDb("cannot read the store's database: " + why);

    std::error_code error;
    const fs::path folder = fs::absolute(folderName, error);
    const bool madeFolder = !error && fs::create_directory(folder, error);
    if (error)
        return refuseDb("cannot make the folder " + folderName + ": " + error.message());
    fs::current_path(folder, error);
    if (error) {
        takeBack({}, folder, madeFolder);
        return refuseDb("cannot enter the folder " + folderName + ": " + error.message());
    }
    // The new folder's own store lock, so no pos opens it half written.
    text_store::lockStore();
    std::vector<std::string> written;
    const bool done = text_store::lockTaken() && writeTextStore(contents, written, why);
    text_store::unlockStore();
    if (!done) {
        takeBack(written, folder, madeFolder);
        return refuseDb("cannot write the text store into " + folderName + ": " +
                        (why.empty() ? "its lock could not be taken" : why));
    }
    std::printf("The store's database was written as text files into %s: %s (chain head %s).\n", folderName.c_str(),
                contentsSummary(contents).c_str(), formatChainHead(chainHeadOf(contents.journal)).c_str());
    if (contents.journal.brokenLine != 0)
        std::printf("\xE2\x9A\xA0 The journal is broken at line %d (%s); it was written as the database holds it.\n",
                    contents.journal.brokenLine, contents.journal.why.c_str());
    return 0;
}

#else

int runDbExport(const std::string& folderName)
{
    const std::string why = folderProblem(folderName);
    if (!why.empty())
        return refuseDb(why);
    StoreConfig config;
    if (!readDatabaseConfig(config))
        return 1;
    return refuseDatabaseOnThisBuild();
}

#endif
