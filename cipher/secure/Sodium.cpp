#include "secure/Sodium.h"

#include <array>
#include <mutex>
#include <new>
#include <sodium.h>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tessel::sodium {

void ensureReady() {
    // sodium_init is itself safe to call again and from several threads.
    if (sodium_init() < 0) {
        throw std::runtime_error("the cryptography library could not start");
    }
}

namespace {

// Each guarded allocation maps its pages and guard pages, locks them and keeps them out of core
// dumps, and each free undoes all that: about ten system calls that change the process's
// mappings, which with the batch's threads running means waiting for every processor they ran on.
// A batch makes and frees a few small secrets for every file, so small ones freed are zeroed and
// kept for the next of the same size, still guarded, locked and out of core dumps.
class Kept {
public:
    static constexpr std::size_t Largest = 4096;
    static constexpr std::size_t Most = 64;

    std::uint8_t* take(std::size_t n) {
        if (n <= Largest) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            for (std::size_t i = m_kept.size(); i-- > 0;) {
                if (m_kept[i].second == n) {
                    std::uint8_t* const data = m_kept[i].first;
                    m_kept.erase(m_kept.begin() + static_cast<std::ptrdiff_t>(i));
                    return data;
                }
            }
        }
        return static_cast<std::uint8_t*>(sodium_malloc(n));
    }
    void give(std::uint8_t* data, std::size_t n) noexcept {
        if (data == nullptr) {
            return;
        }
        if (n <= Largest) {
            sodium_memzero(data, n);
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_kept.size() < Most) {
                m_kept.emplace_back(data, n);
                return;
            }
        }
        sodium_free(data);
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<std::uint8_t*, std::size_t>> m_kept = reserved();

    static std::vector<std::pair<std::uint8_t*, std::size_t>> reserved() {
        std::vector<std::pair<std::uint8_t*, std::size_t>> kept;
        kept.reserve(Most);
        return kept;
    }
};

// Never destroyed: secrets may be freed by objects destroyed after it would be. What it keeps is
// zeroed.
Kept& kept() {
    static Kept* const only = new Kept(); // NOLINT(cppcoreguidelines-owning-memory)
    return *only;
}

std::size_t asked(std::size_t n) {
    return n == 0 ? 1 : n;
}

} // namespace

Secret::Secret(std::size_t n) : m_size(n) {
    ensureReady();
    m_data = kept().take(asked(n));
    if (m_data == nullptr) {
        throw std::bad_alloc();
    }
}

Secret::Secret(Secret&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        kept().give(m_data, asked(m_size));
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

Secret::~Secret() {
    kept().give(m_data, asked(m_size));
}

bool Secret::sameAs(std::span<const std::uint8_t> other) const {
    return sameBytes(span(), other);
}

void hash(std::span<std::uint8_t> out, std::span<const std::uint8_t> in, std::span<const std::uint8_t> key) {
    hash(out, in, {}, key);
}

void hash(std::span<std::uint8_t> out, std::span<const std::uint8_t> first, std::span<const std::uint8_t> second,
          std::span<const std::uint8_t> key) {
    ensureReady();
    crypto_generichash_state state;
    if (crypto_generichash_init(&state, key.empty() ? nullptr : key.data(), key.size(), out.size()) != 0 ||
        crypto_generichash_update(&state, first.data(), first.size()) != 0 ||
        crypto_generichash_update(&state, second.data(), second.size()) != 0 ||
        crypto_generichash_final(&state, out.data(), out.size()) != 0) {
        throw std::invalid_argument("BLAKE2b: a size out of range");
    }
    sodium_memzero(&state, sizeof state);
}

void wipe(std::span<std::uint8_t> bytes) noexcept {
    sodium_memzero(bytes.data(), bytes.size());
}

void random(std::span<std::uint8_t> out) {
    ensureReady();
    randombytes_buf(out.data(), out.size());
}

bool sameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return a.size() == b.size() && (a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0);
}

namespace {

// How deep the password hash's own frames reach below its caller's: its blocks and the final
// hash of the key are made there.
constexpr std::size_t kHashStack = std::size_t{32} * 1024;

// Zeroes the stack below the caller's frame, where a call that just returned left its locals.
// Not inlined: its frame must lie where that call's did.
[[gnu::noinline]] void wipeStackBelow() {
    std::array<std::uint8_t, kHashStack> below; // NOLINT(cppcoreguidelines-pro-type-member-init): wiped here
    sodium_memzero(below.data(), below.size());
}

} // namespace

bool passwordHash(std::span<std::uint8_t> out, std::span<const std::uint8_t> password,
                  std::span<const std::uint8_t> salt, std::uint32_t passes, std::uint32_t memoryKiB) {
    ensureReady();
    if (salt.size() != crypto_pwhash_SALTBYTES) {
        throw std::invalid_argument("Argon2id: the salt has the wrong size");
    }
    const bool made =
        crypto_pwhash(out.data(), out.size(), reinterpret_cast<const char*>(password.data()), password.size(),
                      salt.data(), passes, std::size_t{memoryKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13) == 0;
    // The library works on the key in its own frames before it copies it into out: those copies
    // go too.
    wipeStackBelow();
    return made;
}

} // namespace tessel::sodium
