// The body transform of a locked file, in closed form.
//
// Within a block the counters move by j at step j, so after j steps they have moved by
// T(j) = j(j+1)/2 (mod 256). Byte j of block k therefore gets one offset that depends only on A, B,
// j and k: encode adds  T(j) - A + k*T(30000)  to odd positions and  T(j) + B + k*T(30000)  to even
// ones, and decode subtracts the same. One table of 30000 offsets per key makes a block a plain
// byte add that the compiler vectorises.
#pragma once

#include "fixed/LockedHeader.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessel {

class BodyCipher {
public:
    BodyCipher(std::uint8_t a, std::uint8_t b);
    BodyCipher(const BodyCipher&) = delete;
    BodyCipher& operator=(const BodyCipher&) = delete;

    /// Encodes n body bytes in place that start at the given offset of the body.
    void encode(std::uint8_t* data, std::size_t n, std::uint64_t bodyOffset) const;
    /// Decodes n body bytes in place that start at the given offset of the body.
    void decode(std::uint8_t* data, std::size_t n, std::uint64_t bodyOffset) const;

private:
    // The offsets are made as far as a file reaches into its first block: a small file needs
    // a few thousand of them, not all 30000.
    const std::uint8_t* offsetsUpTo(std::size_t end) const;

    std::uint8_t m_odd;
    std::uint8_t m_even;
    mutable std::size_t m_made = 0;
    mutable std::array<std::uint8_t, kBlockSize> m_offsets;
};

/// The transform of one block step by step, as the format defines it. Kept as the reference the
/// closed form is tested against; a and b carry over to the next block.
void referenceEncodeBlock(std::uint8_t* data, std::size_t n, std::uint8_t& a, std::uint8_t& b);
void referenceDecodeBlock(std::uint8_t* data, std::size_t n, std::uint8_t& a, std::uint8_t& b);

} // namespace tessel
