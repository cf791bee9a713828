// Keys of the strong format. The four key words give a run's master key through the memory-hard
// password hash, once per salt; each file's keys come from the master key and the file's own
// random value, so that a batch of many files costs one password hash.
#pragma once

#include "secure/SecretText.h"
#include "secure/Sodium.h"
#include "strong/StrongHeader.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

/// The four key words in the order the window shows them: First Part, Second Part, SOffSet
/// Number, OffSet Number (their Windows-1252 bytes), in guarded memory.
struct StrongWords {
    SecretText firstPart;
    SecretText secondPart;
    SecretText sOffSetNumber;
    SecretText offSetNumber;
};

/// The keys one file is locked with: its stream's key, and the key of its header's key check.
class StrongFileKeys {
public:
    static constexpr std::size_t KeySize = 32;
    /// Derived from a master key and the file's own random value.
    StrongFileKeys(const sodium::Secret& master, const StrongHeader::FileValue& fileValue);
    /// Zeroes the keys.
    ~StrongFileKeys();
    StrongFileKeys(const StrongFileKeys&) = delete;
    StrongFileKeys& operator=(const StrongFileKeys&) = delete;

    std::span<const std::uint8_t> streamKey() const { return std::span(m_keys).first(KeySize); }
    std::span<const std::uint8_t> checkKey() const { return std::span(m_keys).subspan(KeySize, KeySize); }
    /// Writes the key check of header into it.
    void signHeader(StrongHeader& header) const;
    /// Whether header's key check was made with these keys.
    bool checksHeader(const StrongHeader& header) const;

private:
    // A file's own keys open that file alone; they live as long as its operation and are zeroed
    // then, without the guarded memory a master key gets (which would cost a batch of small
    // files a score of system calls each).
    std::array<std::uint8_t, 2 * KeySize> m_keys{};
};

/// The master keys made from one set of key words, kept for as long as those words are used:
/// encoding takes one salt a run; decoding remembers each salt it met. Safe to share between
/// threads and between the components of a batch.
class StrongKeyring {
public:
    /// What new files are locked with: the password hash's cost (a test seam may lower it) and
    /// the chunks' cipher, by default AES-256-GCM where the processor runs AES in hardware and
    /// the secret stream elsewhere (either is as strong; each is the faster where it is chosen).
    explicit StrongKeyring(StrongCost cost = {}, std::optional<std::uint8_t> cipher = std::nullopt);

    /// The salt, cost and master key for new files, made the first time, and their cipher. Empty
    /// when the password hash can't get its memory.
    struct ForEncoding {
        StrongHeader::Salt salt;
        StrongCost cost;
        std::shared_ptr<const sodium::Secret> master;
        std::uint8_t cipher;
    };
    std::optional<ForEncoding> forEncoding(const StrongWords& words);
    /// The master key of a file with this salt and cost (checked against StrongLimits already),
    /// made once a salt. Null when the password hash can't get its memory.
    std::shared_ptr<const sodium::Secret> forDecoding(const StrongWords& words, const StrongHeader::Salt& salt,
                                                      const StrongCost& cost);

    const StrongCost& cost() const { return m_cost; }
    std::uint8_t cipher() const { return m_cipher; }
    /// How many times the password hash ran.
    std::size_t hashesMade() const { return m_hashes; }

private:
    struct Master {
        StrongHeader::Salt salt;
        StrongCost cost;
        std::shared_ptr<const sodium::Secret> key;
    };
    // Forgets every key when the words are not the ones they were made from.
    void useWords(const StrongWords& words);
    std::shared_ptr<const sodium::Secret> derive(const StrongHeader::Salt& salt, const StrongCost& cost);

    std::mutex m_mutex;
    StrongCost m_cost;
    std::uint8_t m_cipher;
    sodium::Secret m_words;
    bool m_haveWords = false;
    std::vector<Master> m_masters;
    std::optional<std::size_t> m_encoding;
    std::atomic<std::size_t> m_hashes{0};
};

/// The password hash's input: each word's length as one byte, then its bytes, in the window's
/// order, so that "ab" + "c" and "a" + "bc" differ.
sodium::Secret encodeWords(const StrongWords& words);
/// Whether encoded is what encodeWords makes of words, without making a copy of them.
bool sameWords(const sodium::Secret& encoded, const StrongWords& words);

} // namespace tessel
