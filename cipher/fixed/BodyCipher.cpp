/*
 * Encodes by adding a key-dependent byte to each byte of the body and decodes by subtracting it,
 * in place and from any offset. A key's offsets for one block are the shared triangle table plus
 * m_odd or m_even, made only as far as a call needs; forEachBlockRun splits the data at block
 * borders and gives each run the shift of its block. The reference functions reach the same bytes
 * one step at a time, with counters the caller carries from block to block.
 */
#include "fixed/BodyCipher.h"

#include <algorithm>
#include <array>

namespace tessel {

namespace {

// How far each counter moves over one whole block: 1 + 2 + ... + 30000, modulo 256.
constexpr std::uint8_t kBlockDrift = static_cast<std::uint8_t>((kBlockSize * (kBlockSize + 1) / 2) % 256);

// Sums wrap modulo 256, so subtractOffsets undoes them exactly. The two ranges must not overlap,
// as __restrict promises the compiler.
void addOffsets(std::uint8_t* __restrict data, const std::uint8_t* __restrict offsets, std::size_t n,
                std::uint8_t shift) {
    for (std::size_t i = 0; i < n; ++i) {
        data[i] = static_cast<std::uint8_t>(data[i] + offsets[i] + shift);
    }
}

void subtractOffsets(std::uint8_t* __restrict data, const std::uint8_t* __restrict offsets, std::size_t n,
                     std::uint8_t shift) {
    for (std::size_t i = 0; i < n; ++i) {
        data[i] = static_cast<std::uint8_t>(data[i] - offsets[i] - shift);
    }
}

// The same offset for every key, from which each key's offsets are made: the triangle number
// 1 + ... + j of place j.
const std::array<std::uint8_t, kBlockSize>& triangles() {
    static const std::array<std::uint8_t, kBlockSize> table = [] {
        std::array<std::uint8_t, kBlockSize> made{};
        std::uint8_t triangle = 0;
        for (std::size_t j = 1; j <= kBlockSize; ++j) {
            triangle = static_cast<std::uint8_t>(triangle + j);
            made[j - 1] = triangle;
        }
        return made;
    }();
    return table;
}

// From bodyOffset 29,998 with n 5, the first run is 2 bytes at position 29,998 with shift 0, the
// second 3 bytes at position 0 with shift 24 (450,015,000 modulo 256).
template <typename Offsets, typename Kernel>
void forEachBlockRun(std::uint8_t* data, std::size_t n, std::uint64_t bodyOffset, const Offsets& offsetsUpTo,
                     Kernel kernel) {
    while (n > 0) {
        const std::uint64_t block = bodyOffset / kBlockSize;
        const std::size_t position = static_cast<std::size_t>(bodyOffset % kBlockSize);
        const std::size_t run = std::min(n, kBlockSize - position);
        // Odd and even offsets grow alike from block to block, so one shift serves both; block 11
        // gives 264, kept as 8.
        const auto shift = static_cast<std::uint8_t>(block * kBlockDrift);
        kernel(data, offsetsUpTo(position + run) + position, run, shift);
        data += run;
        n -= run;
        bodyOffset += run;
    }
}

} // namespace

// Counter j of a block is the triangle number 1 + ... + j on top of its start: -a on odd places,
// b on even ones.
BodyCipher::BodyCipher(std::uint8_t a, std::uint8_t b) : m_odd(static_cast<std::uint8_t>(-a)), m_even(b) {}

const std::uint8_t* BodyCipher::offsetsUpTo(std::size_t end) const {
    static_assert(kBlockSize % 2 == 0, "odd and even places come in pairs");
    // m_made stays even, so index i is an odd place: an end of 5 makes 6 offsets, and a later end
    // of 6 makes none.
    if (end > m_made) {
        // In pairs, so that the loop is one vectorised add.
        const std::size_t to = std::min(kBlockSize, (end + 1) & ~std::size_t{1});
        const auto& triangle = triangles();
        for (std::size_t i = m_made; i < to; i += 2) {
            m_offsets[i] = static_cast<std::uint8_t>(triangle[i] + m_odd);
            m_offsets[i + 1] = static_cast<std::uint8_t>(triangle[i + 1] + m_even);
        }
        m_made = to;
    }
    return m_offsets.data();
}

void BodyCipher::encode(std::uint8_t* data, std::size_t n, std::uint64_t bodyOffset) const {
    forEachBlockRun(
        data, n, bodyOffset, [this](std::size_t end) { return offsetsUpTo(end); }, addOffsets);
}

void BodyCipher::decode(std::uint8_t* data, std::size_t n, std::uint64_t bodyOffset) const {
    forEachBlockRun(
        data, n, bodyOffset, [this](std::size_t end) { return offsetsUpTo(end); }, subtractOffsets);
}

// j starts at 1, so a call has to begin at a block's start. With a = 5 and b = 7 the first byte
// loses 4 and the second gains 10, as BodyCipher's 1 - 5 and 3 + 7 do.
void referenceEncodeBlock(std::uint8_t* data, std::size_t n, std::uint8_t& a, std::uint8_t& b) {
    for (std::size_t j = 1; j <= n; ++j) {
        a = static_cast<std::uint8_t>(a - j);
        b = static_cast<std::uint8_t>(b + j);
        std::uint8_t& c = data[j - 1];
        c = (j % 2 == 1) ? static_cast<std::uint8_t>(c - a) : static_cast<std::uint8_t>(c + b);
    }
}

// The counters move as in encoding, whatever the data, so the same starting a and b undo it.
void referenceDecodeBlock(std::uint8_t* data, std::size_t n, std::uint8_t& a, std::uint8_t& b) {
    for (std::size_t j = 1; j <= n; ++j) {
        a = static_cast<std::uint8_t>(a - j);
        b = static_cast<std::uint8_t>(b + j);
        std::uint8_t& c = data[j - 1];
        c = (j % 2 == 1) ? static_cast<std::uint8_t>(c + a) : static_cast<std::uint8_t>(c - b);
    }
}

} // namespace tessel
