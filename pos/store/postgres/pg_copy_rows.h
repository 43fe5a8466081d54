// The rows of a `COPY (...) TO STDOUT (FORMAT binary)` of one column, read
// as the stream comes. The stream is a header (a signature, flags and an
// extension of stated length), then per row a field count (1 here) and the
// value as a 32-bit length and that many bytes, all numbers big-endian; a
// field count of -1 ends it. No escaping: a value is its bytes as they are.
//
// The server may cut the stream into pieces anywhere (PostgreSQL sends a row
// a piece): a value that lies whole in its piece is handed on where it lies,
// one that straddles pieces is put together here first.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class CopyRowReader {
public:
    // Takes one row's value (valid for the call); false to read no further.
    using Take = std::function<bool(std::string_view value)>;
    explicit CopyRowReader(Take take) : take_(std::move(take)) {}

    // Reads the stream's next piece. False once reading has stopped: the
    // taker asked to, the stream ended, or it is not one-column rows
    // (error() says how).
    bool read(std::string_view piece);

    // The stream's end marker was read (and nothing after it).
    bool ended() const { return state_ == State::Ended; }
    // Why the stream could not be read; "" when it could.
    const std::string& error() const { return error_; }

private:
    enum class State { Header, Rows, Ended, Stopped };
    // Reads what `bytes` holds whole; the bytes used.
    size_t readWhole(std::string_view bytes);
    bool fail(const char* why);

    Take take_;
    State state_ = State::Header;
    std::string pending_; // the start of an item cut off at a piece's end
    std::string error_;
};
