// Why what a user typed can't be used for an Encode or Decode, as typed parts: which field, what is
// wrong with it. The words unit words it; the front ends choose only the quoting.
#pragma once

#include <cstddef>
#include <string>

namespace tessel {

/// The fields a user fills in, in the order the window shows them.
enum class Entry : std::size_t { FirstPart, SecondPart, SOffSetNumber, OffSetNumber, Owner };

/// Why settings can't be used.
struct SettingsProblem {
    enum class Kind {
        /// A key word with no character: no key can be derived from it.
        Empty,
        /// A character a locked file can't store: it has no Windows-1252 byte (or the text is not UTF-8).
        NoByte,
        /// A part longer than the component takes, or an owner longer than the header holds.
        TooLong,
    };
    Entry entry;
    Kind kind;
    /// NoByte: the first character without a byte, or the first bytes that are not UTF-8.
    std::string character;
    /// TooLong: the length in characters, and the most allowed.
    std::size_t length = 0;
    std::size_t limit = 0;
};

} // namespace tessel
