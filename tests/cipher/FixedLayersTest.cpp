// The fixed format's known-answer files taken apart in memory, layer by layer, with the header
// and the body cipher alone: no file layer, so the same test runs wherever the core is built.
// The keys are the derived keys of tests/data/vectors/keys.txt.
#include "TestSupport.h"
#include "fixed/BodyCipher.h"
#include "fixed/LockedHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tessel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// DeriveKey("Tk7Qz", "x9!a") and DeriveKey("OffSetWord", "P4rt").
const std::string kInnerKey = "\xCE\xA6\x5A\xB4";
const std::string kOuterKey = "\xA4\x9F\xDD\xCC";

Bytes bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// Checks one layer's header against key and gives back its body decoded.
Bytes peel(const Bytes& layer, const std::string& key, const std::string& owner) {
    EXPECT_GE(layer.size(), LockedHeader::Size);
    if (layer.size() < LockedHeader::Size) {
        return {};
    }
    LockedHeader::Bytes start{};
    std::copy_n(layer.begin(), LockedHeader::Size, start.begin());
    const LockedHeader header(start);
    EXPECT_TRUE(header.hasMarker());
    EXPECT_EQ(header.owner(), owner);
    EXPECT_TRUE(header.checksKey(key));
    Bytes body(layer.begin() + LockedHeader::Size, layer.end());
    BodyCipher(header.storedA(), header.storedB()).decode(body.data(), body.size(), 0);
    return body;
}

// The layer the format makes of body under key, with the known files' zero filler.
Bytes layerOf(const Bytes& body, const std::string& key, const std::string& owner) {
    std::string field = owner + LockedHeader::OwnerSeparator;
    field.resize(LockedHeader::OwnerFieldSize, '\0');
    const LockedHeader header = LockedHeader::compose(field, key);
    Bytes layer(header.bytes().begin(), header.bytes().end());
    Bytes sealed = body;
    BodyCipher(header.storedA(), header.storedB()).encode(sealed.data(), sealed.size(), 0);
    layer.insert(layer.end(), sealed.begin(), sealed.end());
    return layer;
}

class FixedOnePass : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FixedOnePass, KnownFileOpensAndIsMadeAgainByteForByte) {
    const std::size_t n = GetParam();
    const Bytes known = bytesOf(test::vectorFile("pass_" + std::to_string(n) + ".locked"));
    const Bytes plain = bytesOf(test::vectorPlain(n));
    EXPECT_EQ(peel(known, kInnerKey, "Accounts Dept"), plain);
    EXPECT_EQ(layerOf(plain, kInnerKey, "Accounts Dept"), known);
}

// Around the block size, where the body cipher's position restarts.
INSTANTIATE_TEST_SUITE_P(KnownAnswers, FixedOnePass, ::testing::Values(0, 1, 300, 30000, 30001, 60123));

TEST(FixedTwoLayers, KnownFileOpensLayerByLayer) {
    for (const std::size_t n : {std::size_t{6}, std::size_t{30001}}) {
        SCOPED_TRACE(n);
        const Bytes known = bytesOf(test::vectorFile("encode_" + std::to_string(n) + ".locked"));
        const Bytes inner = peel(known, kOuterKey, "Self");
        EXPECT_EQ(peel(inner, kInnerKey, "Self"), bytesOf(test::vectorPlain(n)));
    }
}

TEST(FixedLayers, TheKeyChecksAreTheKnownOnes) {
    EXPECT_EQ(LockedHeader::checkA(kInnerKey), 248);
    EXPECT_EQ(LockedHeader::checkB(kInnerKey), 146);
    EXPECT_EQ(LockedHeader::checkA(kOuterKey), 169);
    EXPECT_EQ(LockedHeader::checkB(kOuterKey), 243);
}

} // namespace
} // namespace tessel
