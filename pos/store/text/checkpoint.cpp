/*
 * Writes and reads the journal checkpoint as one fixed-size line. checkpointText builds the fields
 * in a fixed order and ends them with a short SHA-256 sum, and checkpointRecord pads that to the
 * record size. writeCheckpoint overwrites the file from its first byte, or creates it whole when
 * it is absent. readCheckpoint and parseCheckpoint undo this, and they trust a record only when
 * its sum and every field check out.
 */
#include "store/text/checkpoint.h"

#include "store/text/journal.h"
#include "store/text/store_files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Each record is 255 bytes of text padded with spaces, then a line feed, so an in-place write
// always covers the whole earlier record.
constexpr size_t RECORD_SIZE = 256;

bool isHash(const std::string& text, size_t size = 64)
{
    if (text.size() != size)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Takes "name=" followed by one or more digits, ending at a space (which is consumed) or at the
// text's end. For example, at 0 in "applied=120 head=-" it gives 120 and leaves `at` on "head". No
// sign is accepted, and a value that could pass LLONG_MAX is refused.
bool takeNumber(const std::string& text, size_t& at, const char* name, long long& value)
{
    const std::string key = std::string(name) + "=";
    if (text.compare(at, key.size(), key) != 0)
        return false;
    at += key.size();
    const size_t start = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        if (value > (LLONG_MAX - 9) / 10)
            return false;
        value = value * 10 + (text[at++] - '0');
    }
    if (at == start || (at < text.size() && text[at] != ' '))
        return false;
    if (at < text.size())
        ++at;
    return true;
}

bool takeWord(const std::string& text, size_t& at, const char* name, std::string& value)
{
    const std::string key = std::string(name) + "=";
    if (text.compare(at, key.size(), key) != 0)
        return false;
    at += key.size();
    size_t end = text.find(' ', at);
    if (end == std::string::npos)
        end = text.size();
    value = text.substr(at, end - at);
    at = end < text.size() ? end + 1 : end;
    return true;
}

} // namespace

std::string checkpointText(const Checkpoint& c)
{
    const std::string body = "applied=" + std::to_string(c.applied) + " head=" + (c.head.empty() ? "-" : c.head) +
                             " highest=" + std::to_string(c.highest) + " products=" + c.products +
                             (c.lots.empty() ? "" : " lots=" + c.lots);
    // The sum is the first 16 hex digits of the body's SHA-256, so any changed byte before it
    // fails parseCheckpoint.
    return body + " sum=" + sha256Hex(body).substr(0, 16);
}

bool parseCheckpoint(const std::string& text, Checkpoint& c)
{
    std::string line = text.substr(0, text.find('\n'));
    // Drops the record's padding and any CR before the sum is split off; only the first line
    // counts.
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
        line.pop_back();
    const size_t sumAt = line.rfind(" sum=");
    if (sumAt == std::string::npos || line.substr(sumAt + 5) != sha256Hex(line.substr(0, sumAt)).substr(0, 16))
        return false;
    const std::string body = line.substr(0, sumAt);
    size_t at = 0;
    long long highest = 0;
    c = Checkpoint{};
    if (!takeNumber(body, at, "applied", c.applied) || !takeWord(body, at, "head", c.head) ||
        !takeNumber(body, at, "highest", highest) || !takeWord(body, at, "products", c.products))
        return false;
    if (at != body.size() && (!takeWord(body, at, "lots", c.lots) || !isHash(c.lots, 32)))
        return false;
    // `highest` is read as a long long and must stay below INT_MAX to fit its int. "-" stands for
    // an empty head, since a word field is never written empty.
    if (at != body.size() || !(c.head == "-" || isHash(c.head)) || !isHash(c.products) || highest >= INT_MAX)
        return false;
    c.highest = static_cast<int>(highest);
    if (c.head == "-")
        c.head.clear();
    return true;
}

std::string lotsNote(const std::string& lotsText)
{
    return lotsText.empty() ? std::string() : sha256Hex(lotsText).substr(0, 32);
}

CheckpointRead readCheckpoint(Checkpoint& checkpoint)
{
    std::string text, error;
    switch (readWholeFile(CHECKPOINT_FILE, text, error)) {
    case FileRead::Missing: return CheckpointRead::Missing;
    case FileRead::Failed: return CheckpointRead::Damaged;
    case FileRead::Ok: break;
    }
    return parseCheckpoint(text, checkpoint) ? CheckpointRead::Ok : CheckpointRead::Damaged;
}

std::string checkpointRecord(const Checkpoint& checkpoint)
{
    std::string record = checkpointText(checkpoint);
    record.resize(RECORD_SIZE - 1, ' ');
    return record + '\n';
}

bool writeCheckpoint(const Checkpoint& checkpoint, bool durable)
{
    const std::string record = checkpointRecord(checkpoint);
    // In place when the file is there: one small write, which a stopped
    // program makes whole or not at all; the first one is made whole beside it.
    FILE* f = std::fopen(CHECKPOINT_FILE, "r+b");
    // Only a missing file (ENOENT) is created, atomically; any other open failure gives a false
    // answer.
    if (!f)
        return errno == ENOENT && replaceFileAtomically(CHECKPOINT_FILE, record, false);
    bool ok = std::fwrite(record.data(), 1, record.size(), f) == record.size() && std::fflush(f) == 0;
#ifdef _WIN32
    ok = ok && (!durable || _commit(_fileno(f)) == 0);
#else
    ok = ok && (!durable || fdatasync(fileno(f)) == 0);
#endif
    return std::fclose(f) == 0 && ok;
}
