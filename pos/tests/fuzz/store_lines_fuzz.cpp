// Fuzz target for the readers of the store files and mail.conf: any bytes
// are either records or a refusal, never a crash, and every record read
// comes back the same once it is written out and read again.
#include "outside/mail_config.h"
#include "store/text/store_lines.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

template <typename Record, typename ParseFile, typename Parse, typename Format>
void checkFile(std::string_view text, ParseFile parseFile, Parse parseLine, Format format)
{
    static Record records[MAX_PRODUCTS];
    FileParse<Record> parsed = parseFile(text, records, MAX_PRODUCTS);
    if (parsed.records < 0 || parsed.records > MAX_PRODUCTS)
        __builtin_trap();
    for (int i = 0; i < parsed.records; ++i) {
        std::string line = format(records[i]);
        if (line.empty() || line.back() != '\n')
            __builtin_trap();
        line.pop_back();
        Record again{};
        if (!parseLine(line, again) || format(again) != format(records[i]))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    checkFile<Product>(text, parseProductsFile, parseProductLine, productLine);
    checkFile<Cashier>(text, parseCashiersFile, parseCashierLine, cashierLine);
    checkFile<Admin>(text, parseAdminsFile, parseAdminLine, adminLine);
    std::vector<std::string> problems;
    parseMailSettings(std::string(text), problems);
    return 0;
}
