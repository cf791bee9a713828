#include "secure/Sodium.h"

#include <array>
#include <new>
#include <sodium.h>
#include <stdexcept>
#include <utility>

namespace tessel::sodium {

void ensureReady() {
    // sodium_init is itself safe to call again and from several threads.
    if (sodium_init() < 0) {
        throw std::runtime_error("the cryptography library could not start");
    }
}

Secret::Secret(std::size_t n) : m_size(n) {
    ensureReady();
    m_data = static_cast<std::uint8_t*>(sodium_malloc(n == 0 ? 1 : n));
    if (m_data == nullptr) {
        throw std::bad_alloc();
    }
}

Secret::Secret(Secret&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        sodium_free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

Secret::~Secret() {
    sodium_free(m_data);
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
