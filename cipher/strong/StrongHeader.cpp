/*
 * Lays a strong file's header out as one array of bytes and reads its fields back on demand, with
 * no other state. For a new file, compose() fills the plain fields, the stream header and key
 * check are then written into the same array from outside, and seal() must come last. For a file
 * being read, problem() has to answer None before the cost or chunk size is relied on.
 */
#include "strong/StrongHeader.h"

#include "strong/Sodium.h"

#include <algorithm>

namespace tessel {

namespace {

// Lowest byte first, whatever the machine's own order: 64 * 1024 is stored as 00 00 01 00.
void putLittle(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Starts at the highest byte and shifts it up as the lower ones join: 00 00 01 00 runs through 0,
// 1, 256 and 65536.
std::uint32_t getLittle(const std::uint8_t* at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | at[i];
    }
    return value;
}

// No key goes in, so damage shows before a password hash is spent on the file.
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
    // A longer owner is cut to 20 bytes; a shorter one is followed by the zeros the array started
    // with.
    const std::size_t ownerSize = std::min(owner.size(), MaxOwner);
    b[OwnerLengthOffset] = static_cast<std::uint8_t>(ownerSize);
    std::copy_n(owner.begin(), ownerSize, b.begin() + OwnerOffset);
    return header;
}

StrongHeader::Problem StrongHeader::problem() const {
    if (!startsWithMarker(m_bytes.data())) {
        return Problem::NotStrong;
    }
    // Compared before the version and costs are judged, so that a flipped bit in them is called
    // damage and not an unknown format.
    const auto sum = checksumOf(m_bytes);
    if (!std::equal(sum.begin(), sum.end(), m_bytes.begin() + ChecksumOffset)) {
        return Problem::Damaged;
    }
    if (m_bytes[VersionOffset] != Version || m_bytes[HashOffset] != HashArgon2id ||
        (cipher() != CipherSecretStream && cipher() != CipherAesGcm) || m_bytes[OwnerLengthOffset] > MaxOwner) {
        return Problem::Unknown;
    }
    // The limits also protect chunkSize(), which shifts by the stored byte: a shift as wide as
    // size_t would be undefined.
    const StrongCost c = cost();
    const std::uint8_t chunkLog = m_bytes[ChunkLogOffset];
    if (c.passes < StrongLimits::MinPasses || c.passes > StrongLimits::MaxPasses ||
        c.memoryKiB < StrongLimits::MinMemoryKiB || c.memoryKiB > StrongLimits::MaxMemoryKiB ||
        chunkLog < StrongLimits::MinChunkLog || chunkLog > StrongLimits::MaxChunkLog) {
        return Problem::TooCostly;
    }
    return Problem::None;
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

// The length byte can say up to 255 in a header that problem() hasn't passed, so it is held to the
// field's 20 bytes.
std::string StrongHeader::owner() const {
    const std::size_t size = std::min<std::size_t>(m_bytes[OwnerLengthOffset], MaxOwner);
    return std::string(m_bytes.begin() + OwnerOffset,
                       m_bytes.begin() + OwnerOffset + static_cast<std::ptrdiff_t>(size));
}

std::optional<std::string> strongOwnerOf(std::span<const std::uint8_t> start) {
    // 89 bytes reach to the end of the owner field. The checksum isn't looked at, so the text may
    // come from a damaged header.
    if (start.size() < StrongHeader::StreamHeaderOffset || !StrongHeader::startsWithMarker(start.data())) {
        return std::nullopt;
    }
    const std::size_t size = std::min<std::size_t>(start[StrongHeader::OwnerLengthOffset], StrongHeader::MaxOwner);
    const auto* owner = start.data() + StrongHeader::OwnerOffset;
    return std::string(owner, owner + size);
}

} // namespace tessel
