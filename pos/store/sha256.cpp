#include "store/sha256.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
// Their one-hash calls are marked deprecated but kept in 3.x.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>
#endif

#ifdef _WIN32

namespace {

// Opened once; the provider-handle calls exist since Vista (the one-call
// BCryptHash only since Windows 10).
BCRYPT_ALG_HANDLE sha256Provider()
{
    static BCRYPT_ALG_HANDLE algorithm = [] {
        BCRYPT_ALG_HANDLE opened = nullptr;
        if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
            opened = nullptr;
        return opened;
    }();
    return algorithm;
}

} // namespace

struct Sha256::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool failed = true;
    void drop()
    {
        if (hash)
            BCryptDestroyHash(hash);
        hash = nullptr;
    }
};

Sha256::Sha256() : state_(new State) {}

Sha256::~Sha256()
{
    state_->drop();
    delete state_;
}

void Sha256::start()
{
    state_->drop();
    const BCRYPT_ALG_HANDLE algorithm = sha256Provider();
    state_->failed =
        !algorithm || !BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0));
}

void Sha256::add(std::string_view bytes)
{
    if (!state_->failed)
        state_->failed = !BCRYPT_SUCCESS(BCryptHashData(
            state_->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), static_cast<ULONG>(bytes.size()), 0));
}

void Sha256::copyTo(Sha256& other) const
{
    other.state_->drop();
    other.state_->failed =
        state_->failed || !BCRYPT_SUCCESS(BCryptDuplicateHash(state_->hash, &other.state_->hash, nullptr, 0, 0));
}

bool Sha256::finish(Sha256Digest& digest)
{
    const bool ok = !state_->failed &&
                    BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
    state_->drop(); // a finished CNG hash takes no more bytes
    state_->failed = true;
    return ok;
}

#else

// The one-hash calls: a line's two hashes through the general digest calls
// cost a tenth more, mostly in copying a context between providers.
struct Sha256::State {
    SHA256_CTX context;
    bool failed = true;
};

Sha256::Sha256() : state_(new State) {}

Sha256::~Sha256() { delete state_; }

void Sha256::start() { state_->failed = SHA256_Init(&state_->context) != 1; }

void Sha256::add(std::string_view bytes)
{
    if (!state_->failed)
        state_->failed = SHA256_Update(&state_->context, bytes.data(), bytes.size()) != 1;
}

void Sha256::copyTo(Sha256& other) const { *other.state_ = *state_; }

bool Sha256::finish(Sha256Digest& digest)
{
    const bool ok = !state_->failed && SHA256_Final(digest.data(), &state_->context) == 1;
    state_->failed = true; // until the next start()
    return ok;
}

#endif

namespace {

// Each byte's two hex digits, looked up at once: a journal read writes two
// digests a line.
struct HexPairs {
    char pairs[256][2] = {};
    constexpr HexPairs()
    {
        constexpr char digits[] = "0123456789abcdef";
        for (int b = 0; b < 256; ++b) {
            pairs[b][0] = digits[b >> 4];
            pairs[b][1] = digits[b & 15];
        }
    }
};
constexpr HexPairs HEX_PAIRS;

} // namespace

void hexInto(const Sha256Digest& digest, char hex[64])
{
    for (size_t i = 0; i < digest.size(); ++i)
        std::memcpy(hex + 2 * i, HEX_PAIRS.pairs[digest[i]], 2);
}

std::string hexOf(const Sha256Digest& digest)
{
    std::string hex(64, '0');
    hexInto(digest, hex.data());
    return hex;
}
