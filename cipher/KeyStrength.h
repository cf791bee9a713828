// How hard the four key words are to guess: what the strong lock is worth rests on them.
#pragma once

#include "strong/StrongKeys.h"

#include <string>

namespace tessel {

/// Below this many bits a guesser with a few graphics cards, paying the password hash for every
/// guess, gets through in about a year or less.
inline constexpr double kWeakKeyWordsBelowBits = 50;

struct KeyStrength {
    /// log2 of the guesses an attacker is expected to need (zxcvbn's estimate).
    double bits = 0;
    bool weak() const { return bits < kWeakKeyWordsBelowBits; }
};

/// Estimates how hard words are to guess together, counting the owner and the built-in words
/// as known to the attacker. Never raises.
KeyStrength estimateKeyStrength(const StrongWords& words, const std::string& owner) noexcept;

} // namespace tessel
