// The few things the strong format takes from libsodium, behind names of ours: secret memory, the
// BLAKE2b hash, random bytes and the Argon2id password hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tessel::sodium {

/// Makes the library ready; safe to call from any thread, any number of times. Raises
/// std::runtime_error when it can't be (no source of random numbers).
void ensureReady();

/// Bytes in memory the library guards: kept out of swap where the system allows, fenced by
/// guard pages, and zeroed when freed.
class Secret {
public:
    Secret() = default;
    /// n bytes; raises std::bad_alloc when there is no memory for them.
    explicit Secret(std::size_t n);
    Secret(Secret&& other) noexcept;
    Secret& operator=(Secret&& other) noexcept;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    ~Secret();

    std::uint8_t* data() { return m_data; }
    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    std::span<std::uint8_t> span() { return {m_data, m_size}; }
    std::span<const std::uint8_t> span() const { return {m_data, m_size}; }
    /// Whether both hold the same bytes, compared in constant time.
    bool sameAs(std::span<const std::uint8_t> other) const;

private:
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

/// BLAKE2b of in, as long as out (16 to 64 bytes), keyed when key is given (16 to 64 bytes).
void hash(std::span<std::uint8_t> out, std::span<const std::uint8_t> in, std::span<const std::uint8_t> key = {});
/// The same over two inputs one after the other.
void hash(std::span<std::uint8_t> out, std::span<const std::uint8_t> first, std::span<const std::uint8_t> second,
          std::span<const std::uint8_t> key);
/// Zeroes bytes in a way the compiler may not leave out.
void wipe(std::span<std::uint8_t> bytes) noexcept;
/// Unpredictable bytes from the system.
void random(std::span<std::uint8_t> out);
/// Whether a and b hold the same bytes, compared in constant time.
bool sameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
/// Argon2id v1.3 of password with salt into out. False when the memory it needs can't be had.
bool passwordHash(std::span<std::uint8_t> out, std::span<const std::uint8_t> password,
                  std::span<const std::uint8_t> salt, std::uint32_t passes, std::uint32_t memoryKiB);

} // namespace tessel::sodium
