// AES-256-GCM with 12-byte nonces and 16-byte tags, from the system's own library: OpenSSL on
// Linux, CNG (BCrypt) on Windows. The chunk cipher builds the nonces and the file's order on it;
// this unit only seals and opens one message at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace tessel {

class AesGcm {
public:
    static constexpr std::size_t KeySize = 32;
    static constexpr std::size_t NonceSize = 12;
    static constexpr std::size_t TagSize = 16;
    using Nonce = std::array<std::uint8_t, NonceSize>;

    /// Ready to seal (or, sealing false, to open) under key (KeySize bytes). Raises std::runtime_error.
    AesGcm(std::span<const std::uint8_t> key, bool sealing);
    /// A second one with the same key, for another thread. Raises std::runtime_error.
    AesGcm(const AesGcm& from);
    AesGcm& operator=(const AesGcm&) = delete;
    /// Frees the key schedule, which the library clears.
    ~AesGcm();

    /// Seals size plain bytes into out: size bytes, then the tag. Raises std::runtime_error.
    void seal(const Nonce& nonce, std::span<const std::uint8_t> ad, const std::uint8_t* plain, std::size_t size,
              std::uint8_t* out);
    /// Opens size sealed bytes and the tag after them into out (size bytes). False when the tag
    /// does not match; out is then not to be used.
    bool open(const Nonce& nonce, std::span<const std::uint8_t> ad, const std::uint8_t* sealed, std::size_t size,
              std::uint8_t* out);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace tessel
