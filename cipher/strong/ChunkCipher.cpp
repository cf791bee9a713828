#include "strong/ChunkCipher.h"

#include "strong/Sodium.h"
#include "strong/StrongKeys.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <climits>
#include <stdexcept>

namespace tessel {

namespace {

static_assert(StrongHeader::StreamHeaderSize == crypto_secretstream_xchacha20poly1305_HEADERBYTES);
static_assert(StrongHeader::chunkOverheadOf(StrongHeader::CipherSecretStream) ==
              crypto_secretstream_xchacha20poly1305_ABYTES);
static_assert(StrongFileKeys::KeySize == crypto_secretstream_xchacha20poly1305_KEYBYTES);
static_assert(StrongHeader::MaxChunkSize < INT_MAX);

constexpr std::size_t kGcmTag = 16;
constexpr std::size_t kGcmNonce = 12;
static_assert(StrongHeader::chunkOverheadOf(StrongHeader::CipherAesGcm) == kGcmTag);

// The secret stream's state holds the key: zeroed when done with.
struct StreamState {
    crypto_secretstream_xchacha20poly1305_state state{};
    StreamState() = default;
    StreamState(const StreamState&) = delete;
    StreamState& operator=(const StreamState&) = delete;
    ~StreamState() { sodium_memzero(&state, sizeof state); }
};

class StreamSealer final : public ChunkSealer {
public:
    StreamSealer(StrongHeader& header, std::span<const std::uint8_t> key) {
        if (crypto_secretstream_xchacha20poly1305_init_push(&m_stream.state, header.streamHeader().data(),
                                                            key.data()) != 0) {
            throw std::runtime_error("the secret stream could not start");
        }
    }
    std::size_t seal(std::uint8_t* out, const std::uint8_t* plain, std::size_t size, std::span<const std::uint8_t> ad,
                     bool last) override {
        unsigned long long sealed = 0;
        crypto_secretstream_xchacha20poly1305_push(
            &m_stream.state, out, &sealed, plain, size, ad.empty() ? nullptr : ad.data(), ad.size(),
            last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
        return static_cast<std::size_t>(sealed);
    }

private:
    StreamState m_stream;
};

class StreamOpener final : public ChunkOpener {
public:
    bool begin(const StrongHeader& header, std::span<const std::uint8_t> key) {
        return crypto_secretstream_xchacha20poly1305_init_pull(&m_stream.state, header.streamHeader().data(),
                                                               key.data()) == 0;
    }
    Opened open(std::uint8_t* out, const std::uint8_t* sealed, std::size_t size, std::span<const std::uint8_t> ad,
                bool last) override {
        unsigned long long opened = 0;
        unsigned char tag = 0;
        if (crypto_secretstream_xchacha20poly1305_pull(&m_stream.state, out, &opened, &tag, sealed, size,
                                                       ad.empty() ? nullptr : ad.data(), ad.size()) != 0) {
            return Opened::Not;
        }
        // Other marks (push, rekey) are never written, but only a holder of the key could have.
        const bool markedLast = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
        return markedLast == last ? Opened::AsExpected : Opened::MarkedOtherwise;
    }

private:
    StreamState m_stream;
};

// An OpenSSL cipher context; freeing it clears the key schedule it holds.
struct GcmContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    GcmContext() {
        if (ctx == nullptr) {
            throw std::bad_alloc();
        }
    }
    // A second context with the key schedule of the first.
    explicit GcmContext(const GcmContext& from) : GcmContext() {
        if (EVP_CIPHER_CTX_copy(ctx, from.ctx) != 1) {
            throw std::runtime_error("AES-256-GCM could not be started beside itself");
        }
    }
    GcmContext& operator=(const GcmContext&) = delete;
    ~GcmContext() { EVP_CIPHER_CTX_free(ctx); }
};

// The nonce of the chunk at index: the index big-endian in 11 bytes, then 1 for the file's last
// chunk and 0 for the others. Each file has keys of its own, so a nonce never repeats under a key.
std::array<std::uint8_t, kGcmNonce> gcmNonce(std::uint64_t index, bool last) {
    std::array<std::uint8_t, kGcmNonce> nonce{};
    for (std::size_t i = 0; i < 8; ++i) {
        nonce[10 - i] = static_cast<std::uint8_t>(index >> (8 * i));
    }
    nonce[11] = last ? 1 : 0;
    return nonce;
}

class GcmSealer final : public ChunkSealer {
public:
    explicit GcmSealer(std::span<const std::uint8_t> key) {
        if (EVP_EncryptInit_ex(m_gcm.ctx, EVP_aes_256_gcm(), nullptr, key.data(), nullptr) != 1) {
            throw std::runtime_error("AES-256-GCM could not start");
        }
    }
    std::size_t seal(std::uint8_t* out, const std::uint8_t* plain, std::size_t size, std::span<const std::uint8_t> ad,
                     bool last) override {
        const auto nonce = gcmNonce(m_index++, last);
        int n = 0;
        int tail = 0;
        if (EVP_EncryptInit_ex(m_gcm.ctx, nullptr, nullptr, nullptr, nonce.data()) != 1 ||
            (!ad.empty() && EVP_EncryptUpdate(m_gcm.ctx, nullptr, &n, ad.data(), static_cast<int>(ad.size())) != 1) ||
            EVP_EncryptUpdate(m_gcm.ctx, out, &n, plain, static_cast<int>(size)) != 1 ||
            EVP_EncryptFinal_ex(m_gcm.ctx, out + n, &tail) != 1 ||
            EVP_CIPHER_CTX_ctrl(m_gcm.ctx, EVP_CTRL_GCM_GET_TAG, kGcmTag, out + size) != 1) {
            throw std::runtime_error("AES-256-GCM could not seal a chunk");
        }
        return size + kGcmTag;
    }
    std::unique_ptr<ChunkSealer> at(std::uint64_t index) const override {
        return std::unique_ptr<ChunkSealer>(new GcmSealer(m_gcm, index));
    }

private:
    GcmSealer(const GcmContext& from, std::uint64_t index) : m_gcm(from), m_index(index) {}

    GcmContext m_gcm;
    std::uint64_t m_index = 0;
};

class GcmOpener final : public ChunkOpener {
public:
    explicit GcmOpener(std::span<const std::uint8_t> key) {
        if (EVP_DecryptInit_ex(m_gcm.ctx, EVP_aes_256_gcm(), nullptr, key.data(), nullptr) != 1) {
            throw std::runtime_error("AES-256-GCM could not start");
        }
    }
    Opened open(std::uint8_t* out, const std::uint8_t* sealed, std::size_t size, std::span<const std::uint8_t> ad,
                bool last) override {
        const std::uint64_t index = m_index++;
        if (size < kGcmTag) {
            return Opened::Not;
        }
        if (opens(index, last, out, sealed, size, ad)) {
            return Opened::AsExpected;
        }
        // Whether it is a whole chunk in its place with the other mark tells a file cut at a
        // chunk's end, or one with chunks after its last, from a damaged one.
        return opens(index, !last, out, sealed, size, ad) ? Opened::MarkedOtherwise : Opened::Not;
    }
    std::unique_ptr<ChunkOpener> at(std::uint64_t index) const override {
        return std::unique_ptr<ChunkOpener>(new GcmOpener(m_gcm, index));
    }

private:
    GcmOpener(const GcmContext& from, std::uint64_t index) : m_gcm(from), m_index(index) {}

    // Whatever lands in out before the tag is checked is never used unless this returns true.
    bool opens(std::uint64_t index, bool last, std::uint8_t* out, const std::uint8_t* sealed, std::size_t size,
               std::span<const std::uint8_t> ad) {
        const auto nonce = gcmNonce(index, last);
        const std::size_t body = size - kGcmTag;
        std::array<std::uint8_t, kGcmTag> tag{};
        std::copy_n(sealed + body, kGcmTag, tag.begin());
        int n = 0;
        int tail = 0;
        return EVP_DecryptInit_ex(m_gcm.ctx, nullptr, nullptr, nullptr, nonce.data()) == 1 &&
               (ad.empty() || EVP_DecryptUpdate(m_gcm.ctx, nullptr, &n, ad.data(), static_cast<int>(ad.size())) == 1) &&
               EVP_DecryptUpdate(m_gcm.ctx, out, &n, sealed, static_cast<int>(body)) == 1 &&
               EVP_CIPHER_CTX_ctrl(m_gcm.ctx, EVP_CTRL_GCM_SET_TAG, kGcmTag, tag.data()) == 1 &&
               EVP_DecryptFinal_ex(m_gcm.ctx, out + n, &tail) == 1;
    }

    GcmContext m_gcm;
    std::uint64_t m_index = 0;
};

} // namespace

std::unique_ptr<ChunkSealer> ChunkSealer::at(std::uint64_t /*index*/) const {
    return nullptr;
}

std::unique_ptr<ChunkOpener> ChunkOpener::at(std::uint64_t /*index*/) const {
    return nullptr;
}

bool aesInHardware() {
    sodium::ensureReady();
    // The library looks for AES-NI and carry-less multiplication, what fast AES-GCM needs.
    return crypto_aead_aes256gcm_is_available() != 0;
}

std::unique_ptr<ChunkSealer> ChunkSealer::start(StrongHeader& header, std::span<const std::uint8_t> key) {
    sodium::ensureReady();
    switch (header.cipher()) {
    case StrongHeader::CipherSecretStream:
        return std::make_unique<StreamSealer>(header, key);
    case StrongHeader::CipherAesGcm:
        std::fill(header.streamHeader().begin(), header.streamHeader().end(), std::uint8_t{0});
        return std::make_unique<GcmSealer>(key);
    default:
        throw std::logic_error("ChunkSealer: a cipher the header may not name");
    }
}

std::unique_ptr<ChunkOpener> ChunkOpener::start(const StrongHeader& header, std::span<const std::uint8_t> key) {
    sodium::ensureReady();
    switch (header.cipher()) {
    case StrongHeader::CipherSecretStream: {
        auto opener = std::make_unique<StreamOpener>();
        return opener->begin(header, key) ? std::move(opener) : nullptr;
    }
    case StrongHeader::CipherAesGcm:
        return std::make_unique<GcmOpener>(key);
    default:
        throw std::logic_error("ChunkOpener: a cipher the header may not name");
    }
}

} // namespace tessel
