// Reading the sales journal (store/text/journal.h says what a line holds):
// the bytes stream through once, line by line, and each line is checked as
// it comes (its own hash, its link to the line before, that it is a sale pos
// could have written) and handed on. Nothing is kept but the hash of the
// line before, so a journal of any length reads in the memory of one line.
// Both stores read through it: the text store its file, the database its
// rows.
#pragma once

#include "store/records.h"
#include "store/sha256.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Where reading a journal ended.
struct JournalEnd {
    long long sales = 0; // the sales read and handed on
    int brokenLine = 0; // the first line that is not one (counted from 1); 0 when intact
    std::string why;
};

// Takes each sale as it is read, with its line's hash (64 hex digits); both
// live for the call only. Answers false, with the reason in `why`, to end
// the journal at that line as a broken one (a check of the taker's own).
using JournalSaleTaker = std::function<bool(const JournalSale& sale, std::string_view hash, std::string& why)>;

class JournalReader {
public:
    // `previousLine` is the line before the first one given ("" when the
    // journal is read from its start; then a byte-order mark an editor put
    // first is no part of the first line).
    explicit JournalReader(JournalSaleTaker take, std::string_view previousLine = {});
    ~JournalReader();
    JournalReader(const JournalReader&) = delete;
    JournalReader& operator=(const JournalReader&) = delete;

    // Reads the journal's next bytes, in pieces of any size (a line may
    // straddle pieces). False once the journal is broken: the rest is not read.
    bool read(std::string_view bytes);
    // Reads one line given apart, without its line end: as read(line + "\n").
    bool readLine(std::string_view line);
    // The journal ends here: a last line without its line end is cut off.
    const JournalEnd& finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The journal `text` read whole, every sale and hash kept. `previousLine`
// is the line before `text` when `text` is the journal's tail, from a
// line's start on ("" when `text` is the whole journal).
JournalRead readJournal(std::string_view text, const std::string& previousLine = "");
