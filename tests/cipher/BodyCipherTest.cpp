/*
 * Checks BodyCipher against a step-by-step transform that serves as the reference. Pseudo-random
 * plain bytes are encoded by the reference, and BodyCipher has to give the same bytes, first in
 * one call and then in ragged pieces. Each call is told where its first byte lies in the body,
 * which is what lets a piece start anywhere. Decoding then has to lead back to the plain bytes.
 */
#include "fixed/BodyCipher.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace tessel {
namespace {

// Runs the step-by-step transform over a whole body the way a pass does: counters carried
// across blocks, position restarting with every block.
std::vector<std::uint8_t> referenceBody(std::vector<std::uint8_t> body, std::uint8_t a, std::uint8_t b, bool encode) {
    for (std::size_t start = 0; start < body.size(); start += kBlockSize) {
        const std::size_t n = std::min(kBlockSize, body.size() - start);
        // a and b are by-value parameters, so what the block calls do to them carries on to the
        // next block but never reaches the caller.
        encode ? referenceEncodeBlock(body.data() + start, n, a, b)
               : referenceDecodeBlock(body.data() + start, n, a, b);
    }
    return body;
}

std::vector<std::uint8_t> bytesOf(std::size_t n, std::uint32_t seed) {
    const std::string s = test::randomBytes(n, seed);
    return {s.begin(), s.end()};
}

struct KernelCase {
    std::size_t length;
    std::uint8_t a;
    std::uint8_t b;
};

class BodyCipherAgainstReference : public ::testing::TestWithParam<KernelCase> {};

TEST_P(BodyCipherAgainstReference, ClosedFormMatchesTheStepByStepLoopInAnyPieces) {
    const KernelCase c = GetParam();
    // The seed comes from the case alone: length 1, a 248 and b 146 give 1 + 1736 + 146 = 1883.
    const auto plain = bytesOf(c.length, static_cast<std::uint32_t>(c.length + std::size_t{c.a} * 7 + c.b));
    const auto expected = referenceBody(plain, c.a, c.b, true);
    const BodyCipher cipher(c.a, c.b);

    // Whole body at once.
    auto whole = plain;
    cipher.encode(whole.data(), whole.size(), 0);
    EXPECT_EQ(whole, expected);

    // Ragged pieces that straddle block boundaries, as large I/O runs would.
    auto pieces = plain;
    std::mt19937 engine(c.a);
    for (std::size_t at = 0; at < pieces.size();) {
        // A piece is 1 to 45000 bytes, cut to what is left, so the loop always moves on and ends
        // exactly at the end.
        const std::size_t n = std::min<std::size_t>(pieces.size() - at, 1 + engine() % 45000);
        cipher.encode(pieces.data() + at, n, at);
        at += n;
    }
    EXPECT_EQ(pieces, expected);

    EXPECT_EQ(referenceBody(expected, c.a, c.b, false), plain);
    // whole still holds the encoded bytes here and is decoded in place.
    cipher.decode(whole.data(), whole.size(), 0);
    EXPECT_EQ(whole, plain);
}

INSTANTIATE_TEST_SUITE_P(Lengths, BodyCipherAgainstReference,
                         ::testing::Values(KernelCase{0, 0, 0}, KernelCase{1, 248, 146}, KernelCase{2, 255, 255},
                                           KernelCase{257, 1, 2}, KernelCase{29999, 169, 243},
                                           KernelCase{30000, 0, 252}, KernelCase{30001, 195, 195},
                                           KernelCase{60001, 77, 200}, KernelCase{30000 * 9 + 513, 13, 31}),
                         [](const auto& row) {
                             return "len" + std::to_string(row.param.length) + "_a" + std::to_string(row.param.a) +
                                    "_b" + std::to_string(row.param.b);
                         });

} // namespace
} // namespace tessel
