// The authenticated cipher a strongly locked file's chunks are sealed with, one of two the header
// names: libsodium's XChaCha20-Poly1305 secret stream, or AES-256-GCM (the system's) with a nonce made
// from the chunk's place and whether it is the last. Either way a chunk opens only in its place,
// the last only as the last, and the first only under its header.
#pragma once

#include "strong/StrongHeader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace tessel {

/// Whether this processor runs AES in hardware, where AES-256-GCM is the faster of the two.
bool aesInHardware();

/// Seals the chunks of one file in order.
class ChunkSealer {
public:
    /// Starts the file's stream under key: a secret stream writes its own header into header's
    /// stream field, AES-256-GCM leaves the field zero. Raises std::runtime_error.
    static std::unique_ptr<ChunkSealer> start(StrongHeader& header, std::span<const std::uint8_t> key);
    virtual ~ChunkSealer() = default;
    /// Seals the next chunk of size plain bytes into out (size + the header's chunk overhead
    /// bytes), with ad as associated data; last marks the file's last chunk. Returns the bytes
    /// written to out.
    virtual std::size_t seal(std::uint8_t* out, const std::uint8_t* plain, std::size_t size,
                             std::span<const std::uint8_t> ad, bool last) = 0;
    /// Another sealer of the same file whose next chunk is the file's index'th (from 0), so that
    /// chunks can be sealed on two threads at once; null where they can only be sealed one after
    /// another (the secret stream). Raises std::runtime_error.
    virtual std::unique_ptr<ChunkSealer> at(std::uint64_t index) const;
};

/// Opens the chunks of one file in order.
class ChunkOpener {
public:
    /// What opening a chunk came to.
    enum class Opened {
        /// It opened, marked as the file's last chunk or not as the caller expected.
        AsExpected,
        /// It opened but is marked the other way (the last where more follow, or not the last at the end).
        MarkedOtherwise,
        /// It does not open: damaged, moved, or from another file.
        Not,
    };
    /// Starts reading the stream of header under key; null when the stream's own header is refused.
    static std::unique_ptr<ChunkOpener> start(const StrongHeader& header, std::span<const std::uint8_t> key);
    virtual ~ChunkOpener() = default;
    /// Opens the next sealed chunk of size bytes into out (size - overhead bytes), with ad as
    /// associated data; last tells whether it should be the file's last chunk.
    virtual Opened open(std::uint8_t* out, const std::uint8_t* sealed, std::size_t size,
                        std::span<const std::uint8_t> ad, bool last) = 0;
    /// Another opener of the same file whose next chunk is the file's index'th (from 0), so that
    /// chunks can be opened on two threads at once; null where they can only be opened one after
    /// another (the secret stream). Raises std::runtime_error.
    virtual std::unique_ptr<ChunkOpener> at(std::uint64_t index) const;
};

} // namespace tessel
