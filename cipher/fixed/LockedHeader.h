// The 29 bytes that open every layer of a locked file, and the sizes the format is built on.
//
//   offset  0, 6 bytes   marker "LOCKED"
//   offset  6, 21 bytes  owner field: the owner text (0..20 bytes), "%", then filler
//   offset 27, 1 byte    key-check byte A of the layer's key
//   offset 28, 1 byte    key-check byte B
//   offset 29            the body, as long as the layer's input
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tessel {

/// One byte a character; all arithmetic on it is on unsigned byte values modulo 256.
using ByteString = std::string;
/// Filler byte source for the owner field; each value is reduced to 0..254.
using OwnerFiller = std::function<std::uint8_t()>;

/// The body is transformed in blocks of this many bytes; the position within a block restarts
/// at every block, so every reader must use the same size.
inline constexpr std::size_t kBlockSize = 30000;

class LockedHeader {
public:
    static constexpr const char* Marker = "LOCKED";
    static constexpr std::size_t MarkerSize = 6;
    static constexpr std::size_t OwnerFieldSize = 21;
    static constexpr std::size_t MaxOwner = OwnerFieldSize - 1;
    /// The component composes the owner field in 24 bytes of storage; only OwnerFieldSize of
    /// them reach a file.
    static constexpr std::size_t OwnerFieldStorage = 24;
    static constexpr std::size_t OwnerFieldOffset = MarkerSize;
    static constexpr std::size_t CheckAOffset = OwnerFieldOffset + OwnerFieldSize;
    static constexpr std::size_t CheckBOffset = CheckAOffset + 1;
    static constexpr std::size_t Size = CheckBOffset + 1;
    /// What stands before the plain bytes in a file of two layers: the outer header, then the
    /// inner one (itself transformed by the outer layer).
    static constexpr std::size_t BothHeaders = 2 * Size;
    static constexpr char OwnerSeparator = '%';

    /// The bytes as they stand in the file.
    using Bytes = std::array<std::uint8_t, Size>;

    LockedHeader() = default;
    explicit LockedHeader(const Bytes& bytes) : m_bytes(bytes) {}
    /// A header with the marker, the first 21 bytes of the owner field and the key's check bytes.
    static LockedHeader compose(const std::string& ownerField, std::string_view key);

    /// The key-check bytes A and B of a derived key.
    static std::uint8_t checkA(std::string_view key);
    static std::uint8_t checkB(std::string_view key);
    /// Whether bytes begin with the marker; at least MarkerSize bytes.
    static bool startsWithMarker(const std::uint8_t* bytes);
    /// The owner text of a 21-byte owner field: up to its first "%", or the whole field when it
    /// holds none (such a field was not written by Tessel, and all of it says more than nothing).
    static std::string ownerOf(const std::uint8_t* ownerField);

    bool hasMarker() const { return startsWithMarker(m_bytes.data()); }
    std::string owner() const { return ownerOf(m_bytes.data() + MarkerSize); }
    std::uint8_t storedA() const { return m_bytes[CheckAOffset]; }
    std::uint8_t storedB() const { return m_bytes[CheckBOffset]; }
    /// Whether the stored check bytes are the key's. The marker is not looked at.
    bool checksKey(std::string_view key) const;

    Bytes& bytes() { return m_bytes; }
    const Bytes& bytes() const { return m_bytes; }

private:
    Bytes m_bytes{};
};

/// The owner field as it is stored: the owner (cut to LockedHeader::MaxOwner bytes), "%", then
/// filler from the source up to LockedHeader::OwnerFieldStorage bytes; each call gives new filler.
ByteString composeOwnerField(const ByteString& owner, const OwnerFiller& filler);

} // namespace tessel
