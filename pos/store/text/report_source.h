// What `pos report` reads from the store folder: the journal, read whole
// under the folder lock (a sale being appended at a counter is then read
// whole or not at all), and the numbers of the folder's receipt files; and
// the one file it writes, the CSV.
#pragma once

#include "store/text/journal.h"

#include <string>
#include <vector>

// The journal as read (a missing journal holds no sales); false with the
// system's reason in `why` when it exists but cannot be read.
bool readJournalFile(JournalRead& journal, std::string& why);

// The numbers of the "receipt%04d.txt" files of the folder, in no order.
std::vector<int> receiptFilesInFolder();

// Writes `content` as the new file `fileName`, byte for byte: only when no
// file, folder or link of that name exists, so no store file or other file
// is ever replaced; a file that could not be written whole is removed.
// False with the reason in `why`.
bool writeNewFile(const std::string& fileName, const std::string& content, std::string& why);
