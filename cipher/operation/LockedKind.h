// Which of the two locked formats a file's first bytes announce.
#pragma once

#include "fixed/LockedHeader.h"
#include "strong/StrongHeader.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace tessel {

enum class LockedKind : std::uint8_t {
    /// Neither marker: a plain file.
    None,
    /// The two layers of the fixed format, readable by every program that reads it.
    Fixed,
    /// The strong format: authenticated, keyed by the password hash.
    Strong,
};

/// Enough leading bytes to tell the kinds apart.
inline constexpr std::size_t kKindBytes = StrongHeader::MarkerSize;

/// The kind announced by a file's first bytes (fewer than kKindBytes where the file is shorter).
inline LockedKind lockedKindOf(std::span<const std::uint8_t> start) {
    if (start.size() >= LockedHeader::MarkerSize && LockedHeader::startsWithMarker(start.data())) {
        return LockedKind::Fixed;
    }
    if (start.size() >= StrongHeader::MarkerSize && StrongHeader::startsWithMarker(start.data())) {
        return LockedKind::Strong;
    }
    return LockedKind::None;
}

} // namespace tessel
