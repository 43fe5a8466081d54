// The journal's checkpoint, `sales_journal.checkpoint` in the store folder:
// how far the sales of the journal are complete (receipt file written and
// stock taken), so that the sale a stopped program committed but did not
// complete is finished, once, by the next one.
//
// One fixed-size line, rewritten in place (a stop cannot leave half of it),
// ending in a checksum so that a damaged one is never trusted:
//   applied=BYTES head=SHA highest=N products=SHA [lots=32HEX] sum=16HEX
// `products` is products.txt as those sales left it, `lots` lots.txt (left
// out while the store keeps no lots, so that the record fits its 256 bytes
// with a hash cut to 128 bits, plenty to tell two states of one file apart). A change of products.txt
// outside the sales is noted here before the next sale, so every other change
// is the stock step of a sale after `applied`, and a stopped one can be told
// from products.txt itself (sale_commit.cpp).
#pragma once

#include <string>

constexpr const char* CHECKPOINT_FILE = "sales_journal.checkpoint";

struct Checkpoint {
    long long applied = 0;      // the journal's bytes whose sales are complete
    std::string head;           // SHA-256 of the line ending there ("-" when none)
    int highest = 0;            // the highest receipt number of those sales
    std::string products;       // SHA-256 of productsFileText() as those sales left it
    std::string lots;           // lotsNote() of lots.txt as those sales left it
};

// What the checkpoint keeps of lots.txt's text: empty for no lots.
std::string lotsNote(const std::string& lotsText);

enum class CheckpointRead { Ok, Missing, Damaged };
CheckpointRead readCheckpoint(Checkpoint& checkpoint);

// `durable`: synced before the answer.
bool writeCheckpoint(const Checkpoint& checkpoint, bool durable);

// The whole fixed-size record as the file holds it.
std::string checkpointRecord(const Checkpoint& checkpoint);

// The record as it is written (without its padding), and its reading.
std::string checkpointText(const Checkpoint& checkpoint);
bool parseCheckpoint(const std::string& text, Checkpoint& checkpoint);
