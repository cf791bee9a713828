// Text that is a secret (a key word, a key made from them): kept in the guarded memory the
// cryptography library gives for secrets (sodium_malloc: locked where the system allows, out of
// core dumps, guard pages around it, zeroed when freed), never in an ordinary string on the way.
// Copies share one guarded allocation until one of them changes: each allocation costs a handful
// of system calls that change the process's mappings, and a batch copies its key words for every
// file.
#pragma once

#include "secure/Sodium.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tessel {

class SecretText {
public:
    /// Empty, holding no memory.
    SecretText() = default;
    /// A copy of text. Raises std::bad_alloc when there is no guarded memory for it.
    SecretText(std::string_view text); // NOLINT(google-explicit-constructor): text is copied, as a string would be
    SecretText(const char* text) : SecretText(std::string_view(text)) {}        // NOLINT(google-explicit-constructor)
    SecretText(const std::string& text) : SecretText(std::string_view(text)) {} // NOLINT(google-explicit-constructor)
    /// Shares other's memory: the copy takes memory of its own when either is changed.
    SecretText(const SecretText& other);
    SecretText& operator=(const SecretText& other);
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    ~SecretText() = default;

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const char* data() const { return m_bytes ? reinterpret_cast<const char*>(m_bytes->data()) : nullptr; }
    const char* begin() const { return data(); }
    const char* end() const { return data() + m_size; }
    char operator[](std::size_t i) const { return data()[i]; }
    std::string_view view() const { return {data(), m_size}; }
    operator std::string_view() const { return view(); } // NOLINT(google-explicit-constructor)

    /// Adds bytes at the end; the old memory is zeroed as it is given back.
    void append(std::string_view more);
    /// Replaces the text by text, in the memory it has where that is large enough (each new
    /// allocation costs a few system calls); text may be a part of this one.
    void assign(std::string_view text);
    void push_back(char c) { append(std::string_view(&c, 1)); }
    char back() const { return data()[m_size - 1]; }
    /// Drops the last byte, zeroed where no copy shares it.
    void pop_back() noexcept;
    SecretText& operator+=(char c) {
        push_back(c);
        return *this;
    }
    /// Zeroes the text and makes it empty; the memory is kept for what comes next (a copy that
    /// shares it keeps it instead, and its bytes).
    void clear() noexcept;

    friend bool operator==(const SecretText& a, const SecretText& b) { return a.view() == b.view(); }
    friend bool operator==(const SecretText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const SecretText& a, const std::string& b) { return a.view() == b; }
    friend bool operator==(const SecretText& a, const char* b) { return a.view() == std::string_view(b); }

private:
    /// Memory of its own for at least wanted bytes, the text in it.
    void reserve(std::size_t wanted);
    std::size_t capacity() const { return m_bytes ? m_bytes->size() : 0; }
    bool shared() const { return m_bytes && m_bytes.use_count() > 1; }

    // Changed only while no copy shares it.
    std::shared_ptr<sodium::Secret> m_bytes;
    std::size_t m_size = 0;
};

} // namespace tessel
