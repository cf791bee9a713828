// The strong format's header, keys and chunk ciphers in memory, against the known-answer files:
// no file layer, so the same test runs wherever the core is built. AES-256-GCM comes from the
// system's own library, and the known file made with one must be made again with the other.
#include "TestSupport.h"
#include "strong/ChunkCipher.h"
#include "strong/StrongHeader.h"
#include "strong/StrongKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A known-answer file taken apart: its header, its keys and its sealed chunks.
struct KnownFile {
    explicit KnownFile(const std::string& name) {
        const std::string file = test::vectorFile("../strong/" + name);
        bytes.assign(file.begin(), file.end());
        StrongHeader::Bytes start{};
        std::copy_n(bytes.begin(), StrongHeader::Size, start.begin());
        header = StrongHeader(start);
        StrongKeyring keyring(header.cost());
        master = keyring.forDecoding(StrongWords{"first", "second", "off2", "off1"}, header.salt(), header.cost());
        if (master != nullptr) {
            keys = std::make_unique<StrongFileKeys>(*master, header.fileValue());
        }
    }
    std::size_t unit() const { return header.chunkSize() + header.chunkOverhead(); }
    std::size_t chunks() const { return (bytes.size() - StrongHeader::Size + unit() - 1) / unit(); }
    // The sealed chunk at index (from 0), the last one short.
    Bytes chunk(std::size_t index) const {
        const std::size_t at = StrongHeader::Size + index * unit();
        const std::size_t size = std::min(unit(), bytes.size() - at);
        return {bytes.begin() + static_cast<std::ptrdiff_t>(at),
                bytes.begin() + static_cast<std::ptrdiff_t>(at + size)};
    }
    std::span<const std::uint8_t> adOf(std::size_t index) const {
        return index == 0 ? std::span<const std::uint8_t>(header.bytes()) : std::span<const std::uint8_t>();
    }

    Bytes bytes;
    StrongHeader header;
    std::shared_ptr<const sodium::Secret> master;
    std::unique_ptr<StrongFileKeys> keys;
};

struct KnownCase {
    const char* file;
    std::uint8_t cipher;
};

class StrongChunks : public ::testing::TestWithParam<KnownCase> {};

// Every chunk opens in its place into the known plain bytes; one opened elsewhere, marked the
// other way, or with a bit changed does not.
TEST_P(StrongChunks, KnownAnswerFileOpensChunkByChunkAndOnlyInPlace) {
    const KnownFile known(GetParam().file);
    ASSERT_EQ(known.header.problem(), StrongHeader::Problem::None);
    ASSERT_EQ(known.header.cipher(), GetParam().cipher);
    ASSERT_NE(known.master, nullptr);
    ASSERT_TRUE(known.keys->checksHeader(known.header));
    const std::size_t n = known.chunks();
    ASSERT_GE(n, 2U);

    auto opener = ChunkOpener::start(known.header, known.keys->streamKey());
    ASSERT_NE(opener, nullptr);
    Bytes plain;
    for (std::size_t i = 0; i < n; ++i) {
        const Bytes sealed = known.chunk(i);
        Bytes out(sealed.size() - known.header.chunkOverhead());
        ASSERT_EQ(opener->open(out.data(), sealed.data(), sealed.size(), known.adOf(i), i + 1 == n),
                  ChunkOpener::Opened::AsExpected)
            << "chunk " << i;
        plain.insert(plain.end(), out.begin(), out.end());
    }
    const std::string expected = test::vectorPlain(100000);
    EXPECT_EQ(plain, Bytes(expected.begin(), expected.end()));

    // The first chunk again, but changed, or taken for the last, or without its header.
    Bytes first = known.chunk(0);
    Bytes out(first.size());
    auto again = [&] { return ChunkOpener::start(known.header, known.keys->streamKey()); };
    EXPECT_EQ(again()->open(out.data(), first.data(), first.size(), known.adOf(0), true),
              ChunkOpener::Opened::MarkedOtherwise);
    EXPECT_EQ(again()->open(out.data(), first.data(), first.size(), {}, false), ChunkOpener::Opened::Not);
    first[first.size() / 2] ^= 0x10;
    EXPECT_EQ(again()->open(out.data(), first.data(), first.size(), known.adOf(0), false), ChunkOpener::Opened::Not);
}

// An empty file is one chunk of the tag alone: sealed from no bytes at all and opened into none.
TEST_P(StrongChunks, AnEmptyFileIsOneChunkOfItsTagAlone) {
    KnownFile known(GetParam().file);
    ASSERT_NE(known.keys, nullptr);
    StrongHeader header = known.header;
    auto sealer = ChunkSealer::start(header, known.keys->streamKey());
    Bytes sealed(header.chunkOverhead());
    ASSERT_EQ(sealer->seal(sealed.data(), nullptr, 0, header.bytes(), true), header.chunkOverhead());
    auto opener = ChunkOpener::start(header, known.keys->streamKey());
    ASSERT_NE(opener, nullptr);
    std::uint8_t none = 0;
    EXPECT_EQ(opener->open(&none, sealed.data(), sealed.size(), header.bytes(), true), ChunkOpener::Opened::AsExpected);
}

INSTANTIATE_TEST_SUITE_P(Known, StrongChunks,
                         ::testing::Values(KnownCase{"known.locked", StrongHeader::CipherSecretStream},
                                           KnownCase{"known-aes.locked", StrongHeader::CipherAesGcm}),
                         [](const ::testing::TestParamInfo<KnownCase>& known) {
                             return known.param.cipher == StrongHeader::CipherAesGcm ? "AesGcm" : "SecretStream";
                         });

// AES-256-GCM's nonces come from the chunk's place, so its known file is made again byte for
// byte by whichever library seals here; a sealer started at a later chunk agrees with it.
TEST(StrongChunksAesGcm, SealsTheKnownAnswerFileAgainByteForByte) {
    KnownFile known("known-aes.locked");
    ASSERT_NE(known.keys, nullptr);
    const std::string plain = test::vectorPlain(100000);
    const std::size_t chunk = known.header.chunkSize();
    auto sealer = ChunkSealer::start(known.header, known.keys->streamKey());
    Bytes made(known.header.bytes().begin(), known.header.bytes().end());
    for (std::size_t at = 0, i = 0; at < plain.size(); at += chunk, ++i) {
        const std::size_t size = std::min(chunk, plain.size() - at);
        Bytes out(size + known.header.chunkOverhead());
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(plain.data() + at);
        ASSERT_EQ(sealer->seal(out.data(), bytes, size, known.adOf(i), at + size == plain.size()), out.size());
        made.insert(made.end(), out.begin(), out.end());
    }
    EXPECT_EQ(made, known.bytes);

    const std::size_t last = known.chunks() - 1;
    auto beside = sealer->at(last);
    ASSERT_NE(beside, nullptr);
    const std::size_t size = plain.size() - last * chunk;
    Bytes out(size + known.header.chunkOverhead());
    beside->seal(out.data(), reinterpret_cast<const std::uint8_t*>(plain.data() + last * chunk), size, {}, true);
    EXPECT_EQ(out, known.chunk(last));
}

} // namespace
} // namespace tessel
