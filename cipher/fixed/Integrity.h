// A checksum of a locked file's bytes, kept beside the file in an extended attribute.
//
// The locked format has no room for a checksum and stays byte-exact, so the checksum lives outside
// it. It guards against accidental damage (a flipped bit, a file cut short or appended to), not
// against someone who means to change the file: anyone can write a matching attribute.
//
// The attribute's value is one line of ASCII, fields separated by single spaces, no newline:
//
//   v1 xxh3-128 <digest: 32 lowercase hex digits> <length: decimal, no leading zeros>
//
// e.g. "v1 xxh3-128 99aa06d3014798d86001c324468d497f 0". The digest is XXH3-128 with no seed in its
// canonical (big-endian) order, the same digits `xxhsum -H2` prints; the length is the file's size
// in bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct XXH3_state_s;

namespace tessel {

/// The extended attribute of a locked file that holds its integrity record.
inline constexpr const char* kIntegrityAttribute = "user.tessel.checksum";
/// No record this program writes is longer; a value that does not fit a buffer of this size is not
/// one of ours (getxattr's ERANGE reads as a malformed record).
inline constexpr std::size_t kIntegrityValueMax = 128;

enum class IntegrityAlgorithm { Xxh3_128 };

/// The name the record gives the algorithm: "xxh3-128".
std::string_view integrityAlgorithmName(IntegrityAlgorithm algorithm);

using IntegrityDigest = std::array<std::uint8_t, 16>;

struct DecodedIntegrityRecord;

/// What a locked file's bytes were when it was written: checksum and length.
struct IntegrityRecord {
    IntegrityAlgorithm algorithm = IntegrityAlgorithm::Xxh3_128;
    IntegrityDigest digest{};
    std::uint64_t length = 0;

    /// The attribute's value for this record.
    std::string encode() const;
    /// Reads an attribute's value. Strict: only what encode() writes is Valid.
    static DecodedIntegrityRecord decode(std::string_view value);

    bool operator==(const IntegrityRecord&) const = default;
};

enum class IntegrityRecordStatus {
    Valid,
    Malformed,        ///< not a record: wrong layout, bad digits, a length beyond 64 bits, too long
    UnknownVersion,   ///< the record of a later version ("v2 ..."): its layout may differ
    UnknownAlgorithm, ///< a version-1 record of an algorithm this program does not know
};

struct DecodedIntegrityRecord {
    IntegrityRecordStatus status = IntegrityRecordStatus::Malformed;
    IntegrityRecord record; ///< meaningful only when status is Valid
};

/// The checksum of a stream of bytes fed to it in runs of any size. Runs of any split give the
/// same digest as the whole at once.
class Integrity {
public:
    /// Raises std::bad_alloc when the hash state cannot be allocated.
    Integrity();
    ~Integrity();
    Integrity(Integrity&&) noexcept;
    Integrity& operator=(Integrity&&) noexcept;
    Integrity(const Integrity&) = delete;
    Integrity& operator=(const Integrity&) = delete;

    /// Adds the next n bytes of the stream; n may be 0.
    void update(const void* data, std::size_t n);
    /// How many bytes have been added so far.
    std::uint64_t length() const { return m_length; }
    /// The digest of the bytes added so far; the stream may go on after it.
    IntegrityDigest digest() const;
    /// The record of the bytes added so far.
    IntegrityRecord record() const;

private:
    struct FreeState {
        void operator()(XXH3_state_s* state) const;
    };
    std::unique_ptr<XXH3_state_s, FreeState> m_state;
    std::uint64_t m_length = 0;
};

enum class IntegrityVerdict {
    Match,
    DifferentLength,   ///< cut short or appended to; the checksum is not looked at
    DifferentChecksum, ///< the same length, other bytes
};

/// Whether the record computed from a locked file's bytes agrees with the one stored beside it.
IntegrityVerdict compareIntegrity(const IntegrityRecord& computed, const IntegrityRecord& stored);

} // namespace tessel
