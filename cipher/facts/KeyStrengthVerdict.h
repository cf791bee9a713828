// How hard key words are to guess, as a number the words unit can word.
#pragma once

namespace tessel {

/// Below this many bits a guesser with a few graphics cards, paying the password hash for every
/// guess, gets through in about a year or less.
inline constexpr double kWeakKeyWordsBelowBits = 50;
/// Below this many bits the words are among the first any guesser tries.
inline constexpr double kGuessableKeyWordsBelowBits = 10;
/// From this many bits on the words hold against far more than a few graphics cards.
inline constexpr double kStrongKeyWordsFromBits = 80;

/// How the strength meter sorts key words, weakest first.
enum class StrengthLevel { VeryWeak, Weak, Good, Strong };

struct KeyStrength {
    /// log2 of the guesses an attacker is expected to need (zxcvbn's estimate).
    double bits = 0;
    bool weak() const { return bits < kWeakKeyWordsBelowBits; }
    StrengthLevel level() const {
        if (bits < kGuessableKeyWordsBelowBits) {
            return StrengthLevel::VeryWeak;
        }
        if (weak()) {
            return StrengthLevel::Weak;
        }
        return bits < kStrongKeyWordsFromBits ? StrengthLevel::Good : StrengthLevel::Strong;
    }
};

} // namespace tessel
