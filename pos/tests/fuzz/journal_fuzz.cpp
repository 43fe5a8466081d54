// Fuzz target for the sales journal reader (`pos report` reads a file anyone
// with access to the folder may have changed): any bytes are sales up to a
// named broken line, never a crash.
#include "store/text/journal.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JournalRead read = readJournal(std::string(reinterpret_cast<const char*>(data), size));
    if (read.brokenLine < 0 || (read.brokenLine > 0 && read.sales.size() != static_cast<size_t>(read.brokenLine - 1)))
        __builtin_trap();
    if (read.brokenLine > 0 && read.why.empty())
        __builtin_trap();
    return 0;
}
