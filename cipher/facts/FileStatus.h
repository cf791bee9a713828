// What a file is to the component, as one number.
#pragma once

#include <cstdint>

namespace tessel {

/// File status: the file could be read and is not locked / starts with the marker / can't be used.
enum : std::uint8_t { StatusFree = 0, StatusLocked = 1, StatusInaccessible = 2 };

} // namespace tessel
