// The journal's checkpoint, `sales_journal.checkpoint` in the store folder:
// how far the sales of the journal are complete (receipt file written and
// stock taken), so that the sale a stopped program committed but did not
// complete is finished, once, by the next one.
//
// One fixed-size line, rewritten in place (a stop cannot leave half of it),
// ending in a checksum so that a damaged one is never trusted:
//   applied=BYTES head=SHA highest=N pending=BYTES before=SHA sum=16HEX
#pragma once

#include <string>

constexpr const char* CHECKPOINT_FILE = "sales_journal.checkpoint";

struct Checkpoint {
    long long applied = 0;      // the journal's bytes whose sales are complete
    std::string head;           // SHA-256 of the line ending there ("-" when none)
    int highest = 0;            // the highest receipt number of those sales
    long long pending = 0;      // the sale ending here is taking its stock (0: none)
    std::string productsBefore; // SHA-256 of products.txt before it did ("-")
};

enum class CheckpointRead { Ok, Missing, Damaged };
CheckpointRead readCheckpoint(Checkpoint& checkpoint);

// `durable`: synced before the answer (the stock step relies on it).
bool writeCheckpoint(const Checkpoint& checkpoint, bool durable);

// The whole fixed-size record as the file holds it.
std::string checkpointRecord(const Checkpoint& checkpoint);

// The record as it is written (without its padding), and its reading.
std::string checkpointText(const Checkpoint& checkpoint);
bool parseCheckpoint(const std::string& text, Checkpoint& checkpoint);
