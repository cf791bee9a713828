// The header of a strongly locked file: what a reader needs before it may derive a key, and a
// check that tells damage from wrong key words.
//
//   offset   0,  8 bytes  marker 89 54 53 4C 0D 0A 1A 0A
//   offset   8,  1 byte   version (1)
//   offset   9,  1 byte   password hash (1: Argon2id v1.3)
//   offset  10,  1 byte   body cipher (1: XChaCha20-Poly1305 secret stream, 2: AES-256-GCM)
//   offset  11,  1 byte   log2 of the chunk size
//   offset  12,  4 bytes  password hash passes, little-endian
//   offset  16,  4 bytes  password hash memory in KiB, little-endian
//   offset  20, 16 bytes  salt of the password hash
//   offset  36, 32 bytes  the file's own random value, from which its keys are derived
//   offset  68,  1 byte   owner length (0..20)
//   offset  69, 20 bytes  owner, zeros after it
//   offset  89, 24 bytes  the secret stream's header (zeros under AES-256-GCM)
//   offset 113, 32 bytes  key check: keyed BLAKE2b-256 of bytes 0..112
//   offset 145, 16 bytes  header checksum: BLAKE2b-128 of bytes 0..144
//   offset 161            the chunks
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tessel {

/// What a reader accepts from a header before it allocates or hashes anything: a hostile file
/// must not make it take gigabytes or minutes.
struct StrongLimits {
    static constexpr std::uint32_t MinPasses = 1;
    static constexpr std::uint32_t MaxPasses = 16;
    static constexpr std::uint32_t MinMemoryKiB = 8 * 1024;
    static constexpr std::uint32_t MaxMemoryKiB = 1024 * 1024;
    static constexpr std::uint8_t MinChunkLog = 10;
    static constexpr std::uint8_t MaxChunkLog = 22;
};

/// What new files are locked with: about half a second on an ordinary machine, 64 MiB.
struct StrongCost {
    std::uint32_t passes = 4;
    std::uint32_t memoryKiB = 64 * 1024;
    bool operator==(const StrongCost&) const = default;
};

class StrongHeader {
public:
    static constexpr std::size_t MarkerSize = 8;
    static constexpr std::array<std::uint8_t, MarkerSize> Marker{0x89, 'T', 'S', 'L', 0x0D, 0x0A, 0x1A, 0x0A};
    static constexpr std::uint8_t Version = 1;
    static constexpr std::uint8_t HashArgon2id = 1;
    static constexpr std::uint8_t CipherSecretStream = 1;
    static constexpr std::uint8_t CipherAesGcm = 2;
    static constexpr std::uint8_t DefaultChunkLog = 16;
    static constexpr std::size_t SaltSize = 16;
    static constexpr std::size_t FileValueSize = 32;
    static constexpr std::size_t MaxOwner = 20;
    static constexpr std::size_t StreamHeaderSize = 24;
    static constexpr std::size_t KeyCheckSize = 32;
    static constexpr std::size_t ChecksumSize = 16;
    static constexpr std::size_t MaxChunkSize = std::size_t{1} << StrongLimits::MaxChunkLog;
    /// A chunk's bytes beyond its plain bytes under cipher: its tag, and for the secret stream
    /// the byte that marks the last one.
    static constexpr std::size_t chunkOverheadOf(std::uint8_t cipher) { return cipher == CipherAesGcm ? 16 : 17; }
    static constexpr std::size_t MaxChunkOverhead = 17;

    static constexpr std::size_t VersionOffset = 8;
    static constexpr std::size_t HashOffset = 9;
    static constexpr std::size_t CipherOffset = 10;
    static constexpr std::size_t ChunkLogOffset = 11;
    static constexpr std::size_t PassesOffset = 12;
    static constexpr std::size_t MemoryOffset = 16;
    static constexpr std::size_t SaltOffset = 20;
    static constexpr std::size_t FileValueOffset = SaltOffset + SaltSize;
    static constexpr std::size_t OwnerLengthOffset = FileValueOffset + FileValueSize;
    static constexpr std::size_t OwnerOffset = OwnerLengthOffset + 1;
    static constexpr std::size_t StreamHeaderOffset = OwnerOffset + MaxOwner;
    static constexpr std::size_t KeyCheckOffset = StreamHeaderOffset + StreamHeaderSize;
    static constexpr std::size_t ChecksumOffset = KeyCheckOffset + KeyCheckSize;
    static constexpr std::size_t Size = ChecksumOffset + ChecksumSize;

    using Bytes = std::array<std::uint8_t, Size>;
    using Salt = std::array<std::uint8_t, SaltSize>;
    using FileValue = std::array<std::uint8_t, FileValueSize>;

    /// Why a header can't be used, before any key is tried.
    enum class Problem {
        None,
        /// Not this format's marker.
        NotStrong,
        /// The checksum does not match: the header was damaged.
        Damaged,
        /// A version, hash or cipher this reader does not know, a cost or chunk size below
        /// StrongLimits, or bytes other than zero where version 1 leaves them zero.
        Unknown,
        /// A cost or chunk size above StrongLimits.
        TooCostly,
    };

    StrongHeader() = default;
    explicit StrongHeader(const Bytes& bytes) : m_bytes(bytes) {}

    /// Whether bytes (at least MarkerSize of them) begin with the marker.
    static bool startsWithMarker(const std::uint8_t* bytes);
    /// A header with every field but the stream header and the two checks.
    static StrongHeader compose(const StrongCost& cost, std::uint8_t cipher, const Salt& salt,
                                const FileValue& fileValue, const std::string& owner);
    /// What keeps this header from being used; checks the marker, the version, the checksum, the
    /// other kinds and the bytes left zero, and the limits, in that order.
    Problem problem() const;
    /// Fills in the checksum over everything before it (the key check included).
    void seal();

    StrongCost cost() const;
    std::size_t chunkSize() const { return std::size_t{1} << m_bytes[ChunkLogOffset]; }
    std::uint8_t cipher() const { return m_bytes[CipherOffset]; }
    std::size_t chunkOverhead() const { return chunkOverheadOf(cipher()); }
    Salt salt() const;
    FileValue fileValue() const;
    /// The owner as stored (at most MaxOwner bytes).
    std::string owner() const;

    std::span<std::uint8_t, StreamHeaderSize> streamHeader() {
        return std::span<std::uint8_t, StreamHeaderSize>(m_bytes.data() + StreamHeaderOffset, StreamHeaderSize);
    }
    std::span<const std::uint8_t, StreamHeaderSize> streamHeader() const {
        return std::span<const std::uint8_t, StreamHeaderSize>(m_bytes.data() + StreamHeaderOffset, StreamHeaderSize);
    }
    std::span<std::uint8_t, KeyCheckSize> keyCheck() {
        return std::span<std::uint8_t, KeyCheckSize>(m_bytes.data() + KeyCheckOffset, KeyCheckSize);
    }
    /// The bytes the key check covers.
    std::span<const std::uint8_t> checkedByKey() const { return {m_bytes.data(), KeyCheckOffset}; }

    Bytes& bytes() { return m_bytes; }
    const Bytes& bytes() const { return m_bytes; }

private:
    // The owner field after the owner, and under AES-256-GCM the stream field.
    bool unusedBytesZero() const;

    Bytes m_bytes{};
};

/// The owner text of a strongly locked file's first bytes, when there are enough of them and
/// the marker is there.
std::optional<std::string> strongOwnerOf(std::span<const std::uint8_t> start);

} // namespace tessel
