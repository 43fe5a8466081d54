/*
 * Reads a one-column binary COPY stream that arrives in pieces cut at any byte, handing each value
 * to the taker. `read` takes the pieces in order. It sends a piece straight to `readWhole` when
 * nothing is pending, so a value lying whole in that piece is passed on without a copy. Only an
 * unfinished item at the end of a piece is kept in `pending_`, and the next piece is appended to
 * it. `state_` moves from Header to Rows, then to Ended or Stopped, and `read` answers false from
 * then on.
 */
#include "store/postgres/pg_copy_rows.h"

#include <cstdint>
#include <cstring>

namespace {

// The length is given as 11 because the literal holds a NUL byte, and a string_view built from the
// bare pointer would stop there.
constexpr std::string_view SIGNATURE{"PGCOPY\n\xFF\r\n\0", 11};
// The signature, the flags and the extension's length.
constexpr size_t HEADER = SIGNATURE.size() + 4 + 4;
// Flag bits that change how rows are laid out: 16 (each row led by its OID)
// and 0..15 (kept for changes that readers must not pass over).
constexpr uint32_t LAYOUT_FLAGS = 0x1FFFF;

// Puts the four bytes together most significant first, for example 00 00 01 02 gives 258; the
// pointer must have four readable bytes.
uint32_t bigEndian32(const char* at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | uint32_t{b[3]};
}

// The sign comes back through the cast: bytes FF FF give -1, the stream's end marker.
int16_t bigEndian16(const char* at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return static_cast<int16_t>(b[0] << 8 | b[1]);
}

} // namespace

// Returns false so that callers can write `return fail(...), n` and still answer with a byte
// count.
bool CopyRowReader::fail(const char* why)
{
    error_ = why;
    state_ = State::Stopped;
    return false;
}

// In Header state, 0 means "wait for more bytes": the whole header and its extension must be
// present before anything is used.
size_t CopyRowReader::readWhole(std::string_view bytes)
{
    size_t at = 0;
    if (state_ == State::Header) {
        if (bytes.size() < HEADER)
            return 0;
        if (bytes.substr(0, SIGNATURE.size()) != SIGNATURE)
            return fail("the rows are not in PostgreSQL's binary COPY format"), 0;
        if (bigEndian32(bytes.data() + SIGNATURE.size()) & LAYOUT_FLAGS)
            return fail("the rows come in a binary COPY layout this program does not read"), 0;
        const size_t extension = bigEndian32(bytes.data() + SIGNATURE.size() + 4);
        // The subtraction cannot wrap, because the size was already checked to be at least HEADER.
        if (bytes.size() - HEADER < extension)
            return 0;
        at = HEADER + extension;
        state_ = State::Rows;
    }
    // Each item needs its 2-byte field count. The loop stops without moving `at` when fewer bytes
    // remain, so the cut-off item is read again once more bytes are there.
    while (state_ == State::Rows && bytes.size() - at >= 2) {
        const int16_t fields = bigEndian16(bytes.data() + at);
        if (fields == -1) {
            state_ = State::Ended;
            return at + 2;
        }
        if (fields != 1)
            return fail("a row does not hold just one value"), at;
        // The count is known but not the 4-byte length, so `at` stays at the row's start and the
        // count is read again later.
        if (bytes.size() - at < 6)
            break;
        const uint32_t length = bigEndian32(bytes.data() + at + 2);
        if (length == 0xFFFFFFFF)
            return fail("a row holds no value (NULL)"), at;
        // For example, a length of 5 with 3 bytes left after the 6-byte prefix waits for the next
        // piece.
        if (bytes.size() - at - 6 < length)
            break;
        const std::string_view value = bytes.substr(at + 6, length);
        at += 6 + length;
        // `at` already points past the value, so the answer counts it as used even when the taker
        // stops.
        if (!take_(value)) {
            state_ = State::Stopped;
            return at;
        }
    }
    return at;
}

bool CopyRowReader::read(std::string_view piece)
{
    auto reading = [this] { return state_ == State::Header || state_ == State::Rows; };
    if (state_ == State::Ended && !piece.empty())
        return fail("the rows go on after their end");
    if (!reading())
        return false;
    size_t left = 0;
    // Fast path: only the unused tail is copied into `pending_`, and only while reading goes on.
    if (pending_.empty()) {
        left = piece.size() - readWhole(piece);
        if (reading())
            pending_.assign(piece.substr(piece.size() - left));
    } else {
        pending_.append(piece);
        // The bytes used are dropped from the front, and the unfinished item stays for the next
        // piece.
        pending_.erase(0, readWhole(pending_));
        left = pending_.size();
    }
    // Bytes after the end marker in the same piece make the stream invalid, just as a later
    // non-empty piece does.
    if (state_ == State::Ended && left > 0)
        fail("the rows go on after their end");
    if (!reading())
        pending_.clear();
    return reading();
}
