// The journal `text` (read from its start) by a reader of its own: what
// readJournal must answer for it, sale for sale.
#pragma once

#include "store/records.h"

#include <string>

JournalRead readJournalByTree(const std::string& text);
