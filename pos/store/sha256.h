// SHA-256 of bytes given piece by piece: OpenSSL's libcrypto, or the
// system's own CNG on Windows. One hasher serves line after line (a report
// hashes a million of them), and a hasher can be copied in mid-line so that
// a line's start is hashed once for two digests.
#pragma once

#include <array>
#include <string>
#include <string_view>

using Sha256Digest = std::array<unsigned char, 32>;

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // Starts a new digest, dropping whatever was added.
    void start();
    void add(std::string_view bytes);
    // Makes `other` hold what this one holds, to go on from there apart.
    void copyTo(Sha256& other) const;
    // The digest of the bytes added since start(); false when the system
    // could not hash them (then there is no digest: none may match by chance).
    bool finish(Sha256Digest& digest);

private:
    struct State;
    State* state_;
};

// `digest` as 64 lower-case hex digits.
std::string hexOf(const Sha256Digest& digest);
void hexInto(const Sha256Digest& digest, char hex[64]);
