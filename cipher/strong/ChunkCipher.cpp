#include "strong/ChunkCipher.h"

#include "secure/Sodium.h"
#include "strong/AesGcm.h"
#include "strong/StrongKeys.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <climits>
#include <stdexcept>

namespace tessel {

namespace {

// The header's layout fixes these sizes by itself; a mismatch with the library stops the build
// here instead of overrunning a buffer.
static_assert(StrongHeader::StreamHeaderSize == crypto_secretstream_xchacha20poly1305_HEADERBYTES);
static_assert(StrongHeader::chunkOverheadOf(StrongHeader::CipherSecretStream) ==
              crypto_secretstream_xchacha20poly1305_ABYTES);
static_assert(StrongFileKeys::KeySize == crypto_secretstream_xchacha20poly1305_KEYBYTES);
// OpenSSL takes lengths as int, so a chunk's size has to survive the casts below.
static_assert(StrongHeader::MaxChunkSize < INT_MAX);

constexpr std::size_t kGcmTag = AesGcm::TagSize;
constexpr std::size_t kGcmNonce = AesGcm::NonceSize;
static_assert(StrongHeader::chunkOverheadOf(StrongHeader::CipherAesGcm) == kGcmTag);

// The secret stream's state holds the key: zeroed when done with.
struct StreamState {
    crypto_secretstream_xchacha20poly1305_state state{};
    StreamState() = default;
    // A copy would hold the key a second time, and both would go on from the same state, sealing
    // different chunks under one nonce.
    StreamState(const StreamState&) = delete;
    StreamState& operator=(const StreamState&) = delete;
    ~StreamState() { sodium_memzero(&state, sizeof state); }
};

class StreamSealer final : public ChunkSealer {
public:
    StreamSealer(StrongHeader& header, std::span<const std::uint8_t> key) {
        // Makes a fresh random stream header and writes it into the header; the opener can only
        // rebuild this state from those same bytes.
        if (crypto_secretstream_xchacha20poly1305_init_push(&m_stream.state, header.streamHeader().data(),
                                                            key.data()) != 0) {
            throw std::runtime_error("the secret stream could not start");
        }
    }
    std::size_t seal(std::uint8_t* out, const std::uint8_t* plain, std::size_t size, std::span<const std::uint8_t> ad,
                     bool last) override {
        unsigned long long sealed = 0;
        // Each push moves the state on, which is what binds a chunk to its place. The output is 17
        // bytes longer than the input: 100 plain bytes become 117.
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
    // Kept out of the constructor so that a refused stream header can be told by a return value.
    bool begin(const StrongHeader& header, std::span<const std::uint8_t> key) {
        return crypto_secretstream_xchacha20poly1305_init_pull(&m_stream.state, header.streamHeader().data(),
                                                               key.data()) == 0;
    }
    Opened open(std::uint8_t* out, const std::uint8_t* sealed, std::size_t size, std::span<const std::uint8_t> ad,
                bool last) override {
        unsigned long long opened = 0;
        unsigned char tag = 0;
        // A chunk that fails leaves the state where it was, so the stream can't step over it to
        // the chunks behind.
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

// The nonce of the chunk at index: the index big-endian in 11 bytes, then 1 for the file's last
// chunk and 0 for the others. Each file has keys of its own, so a nonce never repeats under a key.
std::array<std::uint8_t, kGcmNonce> gcmNonce(std::uint64_t index, bool last) {
    std::array<std::uint8_t, kGcmNonce> nonce{};
    // The index fills bytes 10 down to 3, and bytes 0 to 2 stay zero. Index 258 (0x0102) puts 2 in
    // byte 10 and 1 in byte 9.
    for (std::size_t i = 0; i < 8; ++i) {
        nonce[10 - i] = static_cast<std::uint8_t>(index >> (8 * i));
    }
    nonce[11] = last ? 1 : 0;
    return nonce;
}

class GcmSealer final : public ChunkSealer {
public:
    explicit GcmSealer(std::span<const std::uint8_t> key) : m_gcm(key, true) {}
    std::size_t seal(std::uint8_t* out, const std::uint8_t* plain, std::size_t size, std::span<const std::uint8_t> ad,
                     bool last) override {
        m_gcm.seal(gcmNonce(m_index++, last), ad, plain, size, out);
        return size + kGcmTag;
    }
    std::unique_ptr<ChunkSealer> at(std::uint64_t index) const override {
        return std::unique_ptr<ChunkSealer>(new GcmSealer(m_gcm, index));
    }

private:
    GcmSealer(const AesGcm& from, std::uint64_t index) : m_gcm(from), m_index(index) {}

    AesGcm m_gcm;
    std::uint64_t m_index = 0;
};

class GcmOpener final : public ChunkOpener {
public:
    explicit GcmOpener(std::span<const std::uint8_t> key) : m_gcm(key, false) {}
    Opened open(std::uint8_t* out, const std::uint8_t* sealed, std::size_t size, std::span<const std::uint8_t> ad,
                bool last) override {
        const std::uint64_t index = m_index++;
        if (size < kGcmTag) {
            return Opened::Not;
        }
        // Whatever lands in out before the tag is checked is never used unless it opens.
        const std::size_t body = size - kGcmTag;
        if (m_gcm.open(gcmNonce(index, last), ad, sealed, body, out)) {
            return Opened::AsExpected;
        }
        // Whether it is a whole chunk in its place with the other mark tells a file cut at a
        // chunk's end, or one with chunks after its last, from a damaged one.
        return m_gcm.open(gcmNonce(index, !last), ad, sealed, body, out) ? Opened::MarkedOtherwise : Opened::Not;
    }
    std::unique_ptr<ChunkOpener> at(std::uint64_t index) const override {
        return std::unique_ptr<ChunkOpener>(new GcmOpener(m_gcm, index));
    }

private:
    GcmOpener(const AesGcm& from, std::uint64_t index) : m_gcm(from), m_index(index) {}

    AesGcm m_gcm;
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
    // The processor's features are looked up when the library starts; asked before that, the
    // answer would be no.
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
        // Clears whatever the field held, so the header's bytes are settled before they are
        // written.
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
        // A refused stream header comes back as null, not as an exception, so callers have to test
        // the result.
        return opener->begin(header, key) ? std::move(opener) : nullptr;
    }
    case StrongHeader::CipherAesGcm:
        return std::make_unique<GcmOpener>(key);
    default:
        throw std::logic_error("ChunkOpener: a cipher the header may not name");
    }
}

} // namespace tessel
