#include "fixed/LockedHeader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

namespace tessel {

LockedHeader LockedHeader::compose(const std::string& ownerField, std::string_view key) {
    LockedHeader header;
    Bytes& bytes = header.m_bytes;
    std::memcpy(bytes.data(), Marker, MarkerSize);
    std::copy_n(ownerField.begin(), std::min(ownerField.size(), OwnerFieldSize), bytes.begin() + MarkerSize);
    bytes[CheckAOffset] = checkA(key);
    bytes[CheckBOffset] = checkB(key);
    return header;
}

std::uint8_t LockedHeader::checkA(std::string_view key) {
    std::uint8_t a = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        a = static_cast<std::uint8_t>(a + static_cast<std::uint8_t>(key[i]) * (i + 1));
    }
    return a;
}

std::uint8_t LockedHeader::checkB(std::string_view key) {
    std::uint8_t b = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        b = static_cast<std::uint8_t>(b + static_cast<std::uint8_t>(key[i]) * (key.size() - i));
    }
    return b;
}

bool LockedHeader::startsWithMarker(const std::uint8_t* bytes) {
    return std::memcmp(bytes, Marker, MarkerSize) == 0;
}

std::string LockedHeader::ownerOf(const std::uint8_t* ownerField) {
    const auto* begin = reinterpret_cast<const char*>(ownerField);
    const auto* end = std::find(begin, begin + OwnerFieldSize, OwnerSeparator);
    return std::string(begin, end);
}

bool LockedHeader::checksKey(std::string_view key) const {
    return storedA() == checkA(key) && storedB() == checkB(key);
}

ByteString composeOwnerField(const ByteString& owner, const OwnerFiller& filler) {
    ByteString field = owner.substr(0, LockedHeader::MaxOwner);
    field += LockedHeader::OwnerSeparator;
    std::minstd_rand clockSeeded(
        static_cast<std::minstd_rand::result_type>(std::chrono::system_clock::now().time_since_epoch().count()));
    while (field.size() < LockedHeader::OwnerFieldStorage) {
        const unsigned value = filler ? filler() : static_cast<unsigned>(clockSeeded());
        field += static_cast<char>(value % 255);
    }
    return field;
}

} // namespace tessel
