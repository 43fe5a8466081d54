/*
 * Reads store.conf strictly and fills a StoreConfig with its one setting. readStoreConfig reads
 * the file's bytes and mode bits through readFileText. A missing file gives Missing and an
 * unreadable one gives Refused. Otherwise the text goes to parseStoreConfig, whose message, empty
 * or not, decides between Ok and Refused.
 */
#include "store/store_config.h"

#include "store/text/file_text.h"

namespace {

// Strips spaces, tabs and carriage returns from both ends, so CR LF lines read like LF ones; an
// all-blank text gives "".
std::string trimmed(const std::string& text)
{
    const char* blanks = " \t\r";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string lineOf(int lineNumber) { return std::string(STORE_CONFIG_FILE) + " line " + std::to_string(lineNumber); }

} // namespace

std::string parseStoreConfig(const std::string& text, StoreConfig& config)
{
    // Cleared first, so a value from an earlier call never outlives a refused or empty text.
    config.database.clear();
    bool given = false;
    // A leading UTF-8 byte-order mark (the bytes journal.cpp names UTF8_BOM) is skipped; the line
    // count still starts at 1.
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (int lineNumber = 1; start < text.size(); ++lineNumber) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        if (line.find('\0') != std::string::npos)
            return lineOf(lineNumber) + " holds a NUL character";
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            return lineOf(lineNumber) + " is not of the form name=value";
        const std::string name = trimmed(line.substr(0, equals));
        // Only the first '=' splits, so "database = host=/x" gives the name "database" and the
        // value "host=/x".
        if (name != "database")
            return lineOf(lineNumber) + ": unknown setting \"" + name + "\" (the one setting is database=)";
        if (given)
            return lineOf(lineNumber) + ": database is given twice";
        config.database = trimmed(line.substr(equals + 1));
        if (config.database.empty())
            return lineOf(lineNumber) + ": database= names no database";
        given = true;
    }
    // An empty file, or one holding only comments and blank lines, is refused here.
    if (!given)
        return std::string(STORE_CONFIG_FILE) + " names no database (database=CONNECTION)";
    return "";
}

StoreConfigRead readStoreConfig(StoreConfig& config, std::string& why)
{
    std::string text;
    switch (readFileText(STORE_CONFIG_FILE, text, why, &config.permissions)) {
    case FileTextRead::Missing: return StoreConfigRead::Missing;
    case FileTextRead::Failed:
        why = std::string("cannot read ") + STORE_CONFIG_FILE + ": " + why;
        return StoreConfigRead::Refused;
    case FileTextRead::Ok: break;
    }
    why = parseStoreConfig(text, config);
    return why.empty() ? StoreConfigRead::Ok : StoreConfigRead::Refused;
}
