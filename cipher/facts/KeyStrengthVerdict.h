// How hard key words are to guess, as a number the words unit can word.
#pragma once

namespace tessel {

/// Below this many bits a guesser with a few graphics cards, paying the password hash for every
/// guess, gets through in about a year or less.
inline constexpr double kWeakKeyWordsBelowBits = 50;

struct KeyStrength {
    /// log2 of the guesses an attacker is expected to need (zxcvbn's estimate).
    double bits = 0;
    bool weak() const { return bits < kWeakKeyWordsBelowBits; }
};

} // namespace tessel
