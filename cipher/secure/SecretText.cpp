#include "secure/SecretText.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tessel {

namespace {

// Every text gets at least this much: a key word grows a character at a time as it is read,
// and each growth is a new guarded allocation, a few system calls.
constexpr std::size_t kLeast = 64;

} // namespace

SecretText::SecretText(std::string_view text) {
    append(text);
}

SecretText::SecretText(const SecretText& other) = default;

SecretText& SecretText::operator=(const SecretText& other) = default;

SecretText::SecretText(SecretText&& other) noexcept
    : m_bytes(std::move(other.m_bytes)), m_size(std::exchange(other.m_size, 0)) {}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    m_bytes = std::move(other.m_bytes);
    m_size = std::exchange(other.m_size, 0);
    return *this;
}

void SecretText::reserve(std::size_t wanted) {
    if (wanted <= capacity() && !shared()) {
        return;
    }
    std::size_t size = std::max(kLeast, capacity());
    while (size < wanted) {
        size *= 2;
    }
    auto grown = std::make_shared<sodium::Secret>(size);
    std::copy_n(data(), m_size, grown->data());
    // The old memory is zeroed as it is freed, by the last copy that shares it.
    m_bytes = std::move(grown);
}

void SecretText::assign(std::string_view text) {
    if (text.empty()) {
        clear();
        return;
    }
    if (text.size() > capacity() || shared()) {
        // Copied before this one lets go of its memory, where text may lie.
        *this = SecretText(text);
        return;
    }
    // Where text lies within this one, the move copies it before the rest is zeroed.
    std::memmove(m_bytes->data(), text.data(), text.size());
    sodium::wipe(m_bytes->span().subspan(text.size()));
    m_size = text.size();
}

void SecretText::append(std::string_view more) {
    if (more.empty()) {
        return;
    }
    reserve(m_size + more.size());
    std::copy(more.begin(), more.end(), m_bytes->data() + m_size);
    m_size += more.size();
}

void SecretText::pop_back() noexcept {
    --m_size;
    // A copy that shares the memory still holds that byte.
    if (!shared()) {
        m_bytes->data()[m_size] = 0;
    }
}

void SecretText::clear() noexcept {
    if (shared()) {
        m_bytes.reset();
    } else if (m_bytes) {
        sodium::wipe(m_bytes->span());
    }
    m_size = 0;
}

} // namespace tessel
