#include "fixed/Integrity.h"

#include "secure/Sodium.h"

// For the size of the hash state, which is wiped before it is freed.
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>
// On x86 the library picks the widest vector unit the processor has at run time (AVX2, AVX-512);
// the plain entry points stay on SSE2 and hash at a quarter of the speed.
#if (defined(__x86_64__) || defined(__i386__)) && __has_include(<xxh_x86dispatch.h>)
#include <xxh_x86dispatch.h>
#endif

#include <algorithm>
#include <charconv>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

namespace tessel {

namespace {

constexpr std::string_view kVersion = "v1";
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr std::size_t kMaxAlgorithmName = 32;

std::vector<std::string_view> splitOnSpaces(std::string_view value) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = value.find(' ', start);
        fields.push_back(value.substr(start, space - start));
        if (space == std::string_view::npos) {
            return fields;
        }
        start = space + 1;
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number as we write it: digits only, no sign, no leading zeros, within 64 bits.
bool parseDecimal(std::string_view text, std::uint64_t& number) {
    if (text.empty() || (text.size() > 1 && text[0] == '0')) {
        return false;
    }
    for (const char c : text) {
        if (!isDigit(c)) {
            return false;
        }
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

int hexValue(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

bool parseDigest(std::string_view text, IntegrityDigest& digest) {
    if (text.size() != 2 * digest.size()) {
        return false;
    }
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const int high = hexValue(text[2 * i]);
        const int low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        digest[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

// Names as a later version might add them: short, lowercase letters, digits and dashes.
bool isAlgorithmName(std::string_view text) {
    if (text.empty() || text.size() > kMaxAlgorithmName) {
        return false;
    }
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || c == '-'; });
}

DecodedIntegrityRecord withStatus(IntegrityRecordStatus status) {
    return {status, {}};
}

} // namespace

std::string_view integrityAlgorithmName(IntegrityAlgorithm algorithm) {
    switch (algorithm) {
    case IntegrityAlgorithm::Xxh3_128:
        return "xxh3-128";
    }
    return {};
}

std::string IntegrityRecord::encode() const {
    std::string value(kVersion);
    value += ' ';
    value += integrityAlgorithmName(algorithm);
    value += ' ';
    for (const std::uint8_t byte : digest) {
        value += kHexDigits[byte >> 4];
        value += kHexDigits[byte & 0x0f];
    }
    value += ' ';
    value += std::to_string(length);
    return value;
}

DecodedIntegrityRecord IntegrityRecord::decode(std::string_view value) {
    if (value.size() > kIntegrityValueMax) {
        return withStatus(IntegrityRecordStatus::Malformed);
    }
    const std::vector<std::string_view> fields = splitOnSpaces(value);
    std::uint64_t version = 0;
    if (fields[0].size() < 2 || fields[0][0] != 'v' || !parseDecimal(fields[0].substr(1), version)) {
        return withStatus(IntegrityRecordStatus::Malformed);
    }
    // A later version may lay its fields out otherwise: its number is all we can read of it.
    if (fields[0] != kVersion) {
        return withStatus(IntegrityRecordStatus::UnknownVersion);
    }
    if (fields.size() != 4 || !isAlgorithmName(fields[1])) {
        return withStatus(IntegrityRecordStatus::Malformed);
    }
    if (fields[1] != integrityAlgorithmName(IntegrityAlgorithm::Xxh3_128)) {
        return withStatus(IntegrityRecordStatus::UnknownAlgorithm);
    }
    DecodedIntegrityRecord decoded{IntegrityRecordStatus::Valid, {}};
    if (!parseDigest(fields[2], decoded.record.digest) || !parseDecimal(fields[3], decoded.record.length)) {
        return withStatus(IntegrityRecordStatus::Malformed);
    }
    return decoded;
}

void Integrity::FreeState::operator()(XXH3_state_s* state) const {
    // The state keeps the last bytes it was fed: the end of a plain file, after a decode.
    if (state != nullptr) {
        sodium::wipe(std::span(reinterpret_cast<std::uint8_t*>(state), sizeof(XXH3_state_t)));
    }
    XXH3_freeState(state);
}

Integrity::Integrity() : m_state(XXH3_createState()) {
    if (!m_state) {
        throw std::bad_alloc();
    }
    XXH3_128bits_reset(m_state.get());
}

Integrity::~Integrity() = default;
Integrity::Integrity(Integrity&&) noexcept = default;
Integrity& Integrity::operator=(Integrity&&) noexcept = default;

void Integrity::update(const void* data, std::size_t n) {
    XXH3_128bits_update(m_state.get(), data, n);
    m_length += n;
}

IntegrityDigest Integrity::digest() const {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(m_state.get()));
    IntegrityDigest digest;
    std::copy(std::begin(canonical.digest), std::end(canonical.digest), digest.begin());
    return digest;
}

IntegrityRecord Integrity::record() const {
    return {IntegrityAlgorithm::Xxh3_128, digest(), m_length};
}

IntegrityVerdict compareIntegrity(const IntegrityRecord& computed, const IntegrityRecord& stored) {
    if (computed.length != stored.length) {
        return IntegrityVerdict::DifferentLength;
    }
    if (computed.algorithm != stored.algorithm || computed.digest != stored.digest) {
        return IntegrityVerdict::DifferentChecksum;
    }
    return IntegrityVerdict::Match;
}

} // namespace tessel
