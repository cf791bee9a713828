#include "KeyStrength.h"

#include "Quarnel.h"

#include <zxcvbn.h>

#include <algorithm>
#include <new>

namespace tessel {

KeyStrength estimateKeyStrength(const StrongWords& words, const std::string& owner) noexcept {
    // The attacker guesses the four words as one secret; the order is fixed, so they are
    // estimated as one text, joined in guarded memory.
    std::size_t size = 1;
    for (const SecretText* word : {&words.firstPart, &words.secondPart, &words.sOffSetNumber, &words.offSetNumber}) {
        size += word->size();
    }
    try {
        sodium::Secret joined(size);
        char* at = reinterpret_cast<char*>(joined.data());
        for (const SecretText* word :
             {&words.firstPart, &words.secondPart, &words.sOffSetNumber, &words.offSetNumber}) {
            at = std::copy(word->begin(), word->end(), at);
        }
        *at = '\0';
        const char* known[] = {owner.c_str(),          "Tessel", QuarnelDefaults::OffSet, QuarnelDefaults::Password,
                               QuarnelDefaults::Owner, nullptr};
        return KeyStrength{ZxcvbnMatch(reinterpret_cast<const char*>(joined.data()), known, nullptr)};
    } catch (const std::bad_alloc&) {
        // No memory to estimate in: nothing can be said of them but that they are unknown.
        return KeyStrength{0};
    }
}

} // namespace tessel
