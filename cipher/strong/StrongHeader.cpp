/*
 * Builds, checks and reads a header in one fixed array of 161 bytes, each field copied in or out
 * at its own offset. A writer calls compose, has the stream header and the key check filled in,
 * and calls seal last, because the checksum covers both. A reader asks problem before relying on
 * the cost or chunk size, since those getters return whatever the bytes say.
 */
#include "strong/StrongHeader.h"

#include "secure/Sodium.h"

#include <algorithm>

namespace tessel {

namespace {

// Shifts give the same byte order on any machine: 65536 (0x00010000) is stored as 00 00 01 00.
void putLittle(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Goes from the highest byte down, so 00 00 01 00 builds up as 0, 1, 256, 65536.
std::uint32_t getLittle(const std::uint8_t* at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | at[i];
    }
    return value;
}

// Stops short of the checksum's own bytes, so seal and problem hash the same 145 bytes whatever
// that field holds. No key goes in, so damage shows before any password hash is run.
std::array<std::uint8_t, StrongHeader::ChecksumSize> checksumOf(const StrongHeader::Bytes& bytes) {
    std::array<std::uint8_t, StrongHeader::ChecksumSize> sum{};
    sodium::hash(sum, std::span<const std::uint8_t>(bytes.data(), StrongHeader::ChecksumOffset));
    return sum;
}

} // namespace

bool StrongHeader::startsWithMarker(const std::uint8_t* bytes) {
    return std::equal(Marker.begin(), Marker.end(), bytes);
}

StrongHeader StrongHeader::compose(const StrongCost& cost, std::uint8_t cipher, const Salt& salt,
                                   const FileValue& fileValue, const std::string& owner) {
    StrongHeader header;
    Bytes& b = header.m_bytes;
    std::copy(Marker.begin(), Marker.end(), b.begin());
    b[VersionOffset] = Version;
    b[HashOffset] = HashArgon2id;
    b[CipherOffset] = cipher;
    b[ChunkLogOffset] = DefaultChunkLog;
    putLittle(b.data() + PassesOffset, cost.passes);
    putLittle(b.data() + MemoryOffset, cost.memoryKiB);
    std::copy(salt.begin(), salt.end(), b.begin() + SaltOffset);
    std::copy(fileValue.begin(), fileValue.end(), b.begin() + FileValueOffset);
    // Cut before the cast and the copy, so a 25-byte owner keeps its first 20 bytes and can't run
    // into the stream field.
    const std::size_t ownerSize = std::min(owner.size(), MaxOwner);
    b[OwnerLengthOffset] = static_cast<std::uint8_t>(ownerSize);
    std::copy_n(owner.begin(), ownerSize, b.begin() + OwnerOffset);
    return header;
}

StrongHeader::Problem StrongHeader::problem() const {
    if (!startsWithMarker(m_bytes.data())) {
        return Problem::NotStrong;
    }
    // A later version may lay its header out otherwise, its checksum elsewhere: it is of a kind
    // this reader does not know, not damaged.
    if (m_bytes[VersionOffset] != Version) {
        return Problem::Unknown;
    }
    // Tested before the fields below, so a flipped bit in, say, the cipher byte counts as damage
    // and not as an unknown cipher.
    const auto sum = checksumOf(m_bytes);
    if (!std::equal(sum.begin(), sum.end(), m_bytes.begin() + ChecksumOffset)) {
        return Problem::Damaged;
    }
    // The owner length is tested before unusedBytesZero, which relies on it: a length of 21 would
    // make the size computed there wrap below zero.
    if (m_bytes[HashOffset] != HashArgon2id || (cipher() != CipherSecretStream && cipher() != CipherAesGcm) ||
        m_bytes[OwnerLengthOffset] > MaxOwner || !unusedBytesZero()) {
        return Problem::Unknown;
    }
    const StrongCost c = cost();
    const std::uint8_t chunkLog = m_bytes[ChunkLogOffset];
    // Less than the least is no cost a writer of this version chose; more than the most is one a
    // hostile header would make the reader pay.
    if (c.passes < StrongLimits::MinPasses || c.memoryKiB < StrongLimits::MinMemoryKiB ||
        chunkLog < StrongLimits::MinChunkLog) {
        return Problem::Unknown;
    }
    if (c.passes > StrongLimits::MaxPasses || c.memoryKiB > StrongLimits::MaxMemoryKiB ||
        chunkLog > StrongLimits::MaxChunkLog) {
        return Problem::TooCostly;
    }
    return Problem::None;
}

bool StrongHeader::unusedBytesZero() const {
    const auto zero = [](std::span<const std::uint8_t> bytes) {
        return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
    };
    // A 5-byte owner ends at offset 74, so the 15 bytes from 74 to 88 must be zero.
    const std::size_t ownerEnd = OwnerOffset + m_bytes[OwnerLengthOffset];
    return zero(std::span(m_bytes).subspan(ownerEnd, OwnerOffset + MaxOwner - ownerEnd)) &&
           (cipher() != CipherAesGcm || zero(std::span(m_bytes).subspan(StreamHeaderOffset, StreamHeaderSize)));
}

void StrongHeader::seal() {
    const auto sum = checksumOf(m_bytes);
    std::copy(sum.begin(), sum.end(), m_bytes.begin() + ChecksumOffset);
}

StrongCost StrongHeader::cost() const {
    return StrongCost{getLittle(m_bytes.data() + PassesOffset), getLittle(m_bytes.data() + MemoryOffset)};
}

StrongHeader::Salt StrongHeader::salt() const {
    Salt salt{};
    std::copy_n(m_bytes.begin() + SaltOffset, SaltSize, salt.begin());
    return salt;
}

StrongHeader::FileValue StrongHeader::fileValue() const {
    FileValue value{};
    std::copy_n(m_bytes.begin() + FileValueOffset, FileValueSize, value.begin());
    return value;
}

std::string StrongHeader::owner() const {
    // The cap keeps the read inside the field even for a header that problem has not passed.
    const std::size_t size = std::min<std::size_t>(m_bytes[OwnerLengthOffset], MaxOwner);
    return std::string(m_bytes.begin() + OwnerOffset,
                       m_bytes.begin() + OwnerOffset + static_cast<std::ptrdiff_t>(size));
}

std::optional<std::string> strongOwnerOf(std::span<const std::uint8_t> start) {
    // 89 bytes reach the end of the owner field, enough for the marker and the copy below. Neither
    // version nor checksum is looked at, so a damaged header can still yield an owner text.
    if (start.size() < StrongHeader::StreamHeaderOffset || !StrongHeader::startsWithMarker(start.data())) {
        return std::nullopt;
    }
    const std::size_t size = std::min<std::size_t>(start[StrongHeader::OwnerLengthOffset], StrongHeader::MaxOwner);
    const auto* owner = start.data() + StrongHeader::OwnerOffset;
    return std::string(owner, owner + size);
}

} // namespace tessel
