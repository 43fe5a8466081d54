// store.conf in the store folder: which store the folder uses.
//
//   # the store's PostgreSQL database (a libpq connection string or URI)
//   database=postgresql:///orva?host=/var/run/postgresql
//
// No store.conf: the folder's own text files. The file is read strictly: a
// line that is not name=value, a name other than database, a value given
// twice or none at all is refused, so a typing error never quietly sends
// the counter to the wrong store.
#pragma once

#include <string>

constexpr const char* STORE_CONFIG_FILE = "store.conf";

struct StoreConfig {
    std::string database;     // the connection string, as written
    unsigned permissions = 0; // store.conf's mode bits (a password inside must be the owner's alone)
};

enum class StoreConfigRead { Missing, Ok, Refused };

// The settings of store.conf's text; "" when they are good, else what is wrong.
std::string parseStoreConfig(const std::string& text, StoreConfig& config);

// Reads store.conf from the working folder. Refused with the reason in `why`.
StoreConfigRead readStoreConfig(StoreConfig& config, std::string& why);
