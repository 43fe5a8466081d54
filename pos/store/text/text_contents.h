// The folder's whole text store as one value (store/store_contents.h): read
// for `pos db import`, written into an empty folder by `pos db export`.
#pragma once

#include "store/store_contents.h"

#include <string>
#include <vector>

// Under the store lock, after finishCommittedSales(): every table, the log,
// every receipt file and the journal, each exactly as its file holds it.
// False with what could not be read in `why` (a table that cannot be read
// has also said which line on the console).
bool readTextStore(StoreContents& contents, std::string& why);

// Writes `contents` into the working folder as the text store holds it, each
// file new (none is ever replaced), the checkpoint saying every sale of the
// journal is complete. `written` names each file made, so that a caller can
// take back a store written in part. False with the file and reason in `why`.
bool writeTextStore(const StoreContents& contents, std::vector<std::string>& written, std::string& why);
