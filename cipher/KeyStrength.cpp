#include "KeyStrength.h"

#include "Quarnel.h"

#include <zxcvbn.h>

namespace tessel {

KeyStrength estimateKeyStrength(const StrongWords& words, const std::string& owner) noexcept {
    // The attacker guesses the four words as one secret; the order is fixed, so they are
    // estimated as one text.
    const std::string joined = words.firstPart + words.secondPart + words.sOffSetNumber + words.offSetNumber;
    const char* known[] = {owner.c_str(),          "Tessel", QuarnelDefaults::OffSet, QuarnelDefaults::Password,
                           QuarnelDefaults::Owner, nullptr};
    return KeyStrength{ZxcvbnMatch(joined.c_str(), known, nullptr)};
}

} // namespace tessel
