/*
 * Turns the key words into file keys in two steps: a slow password hash makes one master key per
 * salt and cost, then a fast hash of the master and a file's random value gives that file's 64
 * bytes of keys. StrongKeyring keeps the masters of the current words. Its two lookups take the
 * mutex, then call useWords before derive, which hashes whatever words are stored. The master for
 * new files is marked by its index in the list, so removals must adjust it.
 */
#include "strong/StrongKeys.h"

#include "strong/ChunkCipher.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tessel {

namespace {

// Separates the file keys from anything else that might ever be made from a master key.
constexpr std::array<std::uint8_t, 16> kFileKeysContext{'T', 'e', 's', 's', 'e', 'l', ' ', 'f',
                                                        'i', 'l', 'e', ' ', 'k', 'e', 'y', 's'};
// Masters kept for files of other runs: enough for any folder, bounded against a hostile one.
constexpr std::size_t kMaxMasters = 64;

} // namespace

sodium::Secret encodeWords(const StrongWords& words) {
    const std::array<const SecretText*, 4> order{&words.firstPart, &words.secondPart, &words.sOffSetNumber,
                                                 &words.offSetNumber};
    std::size_t size = 0;
    for (const SecretText* word : order) {
        // The length must fit its one byte: 256 would be stored as 0.
        if (word->size() > 255) {
            throw std::invalid_argument("a key word is longer than 255 bytes");
        }
        size += 1 + word->size();
    }
    // The words "ab", "c" and two empty ones become 2 a b 1 c 0 0, seven bytes.
    sodium::Secret encoded(size);
    std::uint8_t* at = encoded.data();
    for (const SecretText* word : order) {
        *at++ = static_cast<std::uint8_t>(word->size());
        at = std::copy(word->begin(), word->end(), at);
    }
    return encoded;
}

bool sameWords(const sodium::Secret& encoded, const StrongWords& words) {
    const std::array<const SecretText*, 4> order{&words.firstPart, &words.secondPart, &words.sOffSetNumber,
                                                 &words.offSetNumber};
    std::size_t at = 0;
    bool same = true;
    for (const SecretText* word : order) {
        // The size test comes first, so neither the length byte nor the word is read past the end
        // of encoded.
        if (at + 1 + word->size() > encoded.size() || encoded.data()[at] != word->size()) {
            return false;
        }
        // The comparison stands left of &&, so it still runs after an earlier word has differed.
        same = sodium::sameBytes(std::span(encoded.data() + at + 1, word->size()),
                                 std::span(reinterpret_cast<const std::uint8_t*>(word->data()), word->size())) &&
               same;
        at += 1 + word->size();
    }
    return same && at == encoded.size();
}

StrongFileKeys::StrongFileKeys(const sodium::Secret& master, const StrongHeader::FileValue& fileValue) {
    // The first 32 bytes become the stream key, the rest the check key. A new file value gives new
    // keys, which lets AES-GCM nonces count from 0 in each file.
    sodium::hash(m_keys, kFileKeysContext, fileValue, master.span());
}

StrongFileKeys::~StrongFileKeys() {
    sodium::wipe(m_keys);
}

void StrongFileKeys::signHeader(StrongHeader& header) const {
    // The covered bytes include the stream header, so ChunkSealer::start must run before this, and
    // the header's seal after it.
    sodium::hash(header.keyCheck(), header.checkedByKey(), checkKey());
}

bool StrongFileKeys::checksHeader(const StrongHeader& header) const {
    std::array<std::uint8_t, StrongHeader::KeyCheckSize> check{};
    sodium::hash(check, header.checkedByKey(), checkKey());
    return sodium::sameBytes(check, std::span<const std::uint8_t>(header.bytes().data() + StrongHeader::KeyCheckOffset,
                                                                  StrongHeader::KeyCheckSize));
}

StrongKeyring::StrongKeyring(StrongCost cost, std::optional<std::uint8_t> cipher)
    : m_cost(cost),
      m_cipher(cipher.value_or(aesInHardware() ? StrongHeader::CipherAesGcm : StrongHeader::CipherSecretStream)) {}

void StrongKeyring::useWords(const StrongWords& words) {
    if (m_haveWords && sameWords(m_words, words)) {
        return;
    }
    // A word that is too long throws here, before the old masters are dropped.
    m_words = encodeWords(words);
    m_haveWords = true;
    m_masters.clear();
    m_encoding.reset();
}

std::shared_ptr<const sodium::Secret> StrongKeyring::derive(const StrongHeader::Salt& salt, const StrongCost& cost) {
    const auto known = std::find_if(m_masters.begin(), m_masters.end(),
                                    [&](const Master& m) { return m.salt == salt && m.cost == cost; });
    if (known != m_masters.end()) {
        return known->key;
    }
    auto key = std::make_shared<sodium::Secret>(StrongFileKeys::KeySize);
    ++m_hashes;
    // A failure is not remembered, so the next call with this salt tries again.
    if (!sodium::passwordHash(key->span(), m_words.span(), salt, cost.passes, cost.memoryKiB)) {
        return nullptr;
    }
    if (m_masters.size() >= kMaxMasters) {
        // The oldest that new files don't use; the one they use stays.
        auto victim = m_masters.begin();
        // Index 0 is the oldest; if new files use it, index 1 goes instead, which exists because
        // the list is full.
        if (m_encoding && *m_encoding == 0) {
            ++victim;
        }
        const auto index = static_cast<std::size_t>(victim - m_masters.begin());
        m_masters.erase(victim);
        // Erasing moves later entries down one: with index 0 gone, a mark at 5 becomes 4.
        if (m_encoding && *m_encoding > index) {
            --*m_encoding;
        }
    }
    m_masters.push_back(Master{salt, cost, key});
    return key;
}

std::optional<StrongKeyring::ForEncoding> StrongKeyring::forEncoding(const StrongWords& words) {
    const std::lock_guard lock(m_mutex);
    useWords(words);
    if (!m_encoding) {
        StrongHeader::Salt salt{};
        sodium::random(salt);
        if (derive(salt, m_cost) == nullptr) {
            return std::nullopt;
        }
        m_encoding = m_masters.size() - 1;
    }
    const Master& master = m_masters[*m_encoding];
    // The result shares ownership of the key, so it stays valid when the list is cleared for other
    // words.
    return ForEncoding{master.salt, master.cost, master.key, m_cipher};
}

std::shared_ptr<const sodium::Secret>
StrongKeyring::forDecoding(const StrongWords& words, const StrongHeader::Salt& salt, const StrongCost& cost) {
    // Held through the password hash, so a second thread asking for the same salt waits and finds
    // the first one's master.
    const std::lock_guard lock(m_mutex);
    useWords(words);
    return derive(salt, cost);
}

} // namespace tessel
