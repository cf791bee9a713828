// How hard the four key words are to guess: what the strong lock is worth rests on them.
#pragma once

#include "facts/KeyStrengthVerdict.h"
#include "strong/StrongKeys.h"

#include <string>

namespace tessel {

/// Estimates how hard words are to guess together, counting the owner and the built-in words
/// as known to the attacker. Never raises.
KeyStrength estimateKeyStrength(const StrongWords& words, const std::string& owner) noexcept;

} // namespace tessel
