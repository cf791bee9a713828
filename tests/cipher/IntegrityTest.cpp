/*
 * Holds a 128-bit stream checksum, its one-line text record and the comparison of two records to
 * fixed expectations. Bytes go in through update(), in one run or many, and come out as digest(),
 * length() or record(). encode() turns a record into text and decode() reads it back, with a
 * status that tells malformed text from a version or an algorithm it does not know. The damage
 * tests join the steps: a record goes through its text and is then compared with the record of
 * changed bytes. The known digests are literals, so those tests do not take their expected value
 * from the class they check.
 */
#include "fixed/Integrity.h"
#include "TestSupport.h"
#include "fixed/LockedHeader.h"
#include "pipeline/Stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace tessel {
namespace {

using namespace test;
using Status = IntegrityRecordStatus;

// The high half of a byte comes first, so 0xa9 gives "a9", and bytes keep the order of the array.
// The digits are lower case, the form the expected literals have and the only one decode() takes.
std::string hex(const IntegrityDigest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

// The reference for the other tests: everything in a single update(). The length comes from the
// string itself, so zero bytes inside the data count like any others.
IntegrityRecord recordOf(const std::string& bytes) {
    Integrity integrity;
    integrity.update(bytes.data(), bytes.size());
    return integrity.record();
}

// Known answers: each digest was printed by `xxhsum -H2` (XXH128) of Debian's xxhash 0.8.1 package,
// for the literal bytes (`printf '...' | xxhsum -H2`) or the file of tests/data/vectors (`head -c N`
// for a prefix). The lengths cover each of the hash's paths: 0, 1-3, 4-8, 9-16, 17-128, 129-240,
// and the long path over many 1024-byte blocks.
struct KnownAnswer {
    // Becomes part of the test's name, where gtest takes only letters, digits and underscores and
    // wants no duplicates within the suite.
    const char* name;
    // A string and not a char pointer, because it carries its own length: file contents may
    // include zero bytes.
    std::string bytes;
    const char* digest;
};

class IntegrityKnownAnswers : public ::testing::TestWithParam<KnownAnswer> {};

// The length is checked beside the digest because a record is made of both, and compareIntegrity()
// looks at both.
TEST_P(IntegrityKnownAnswers, DigestIsXxh3With128Bits) {
    const KnownAnswer& c = GetParam();
    Integrity integrity;
    integrity.update(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(hex(integrity.digest()), c.digest);
    EXPECT_EQ(integrity.length(), c.bytes.size());
}

// The rows reach the short paths with lengths 0, 1, 3, 6 and 16; "TwoLayers" is 64 bytes long and
// so falls in 17-128, and "Prefix200" cuts a longer file to land in 129-240.
INSTANTIATE_TEST_SUITE_P(
    Xxhsum, IntegrityKnownAnswers,
    ::testing::Values(KnownAnswer{"Empty", "", "99aa06d3014798d86001c324468d497f"},
                      KnownAnswer{"OneByte", "a", "a96faf705af16834e6c632b61e964e1f"},
                      KnownAnswer{"ThreeBytes", "abc", "06b05ab6733a618578af5f94892f3950"},
                      KnownAnswer{"Marker", "LOCKED", "04b22db912d1f4f64fd0d4f9eb63b9d4"},
                      KnownAnswer{"SixteenBytes", "0123456789abcdef", "ccba8085a0434e9e0befb4873dbe58f8"},
                      KnownAnswer{"HeaderAlone", vectorFile("pass_0.locked"), "60fa5b24b310b548e886d9c178450b5f"},
                      KnownAnswer{"TwoLayers", vectorFile("encode_6.locked"), "902bfafd4e9d0203339bd41f2a4ea5d0"},
                      KnownAnswer{"Prefix200", vectorFile("pass_300.locked").substr(0, 200),
                                  "af7ba641434da2b07b30fa64edd0585b"},
                      KnownAnswer{"Pass300", vectorFile("pass_300.locked"), "e85d401f759e35eb1269cdca9d2852ed"},
                      KnownAnswer{"Pass30001", vectorFile("pass_30001.locked"), "9579bce06d4a6bcb830acafde60dc486"},
                      KnownAnswer{"Pass60123", vectorFile("pass_60123.locked"), "0365cfd5115dbcb4425680fbc5c61555"}),
    [](const auto& row) { return std::string(row.param.name); });

// Feeding the same bytes in runs of a repeating pattern of sizes: the split must never show.
struct ChunkCase {
    const char* name;
    // Used in turn and then from the start again. The list needs at least one entry, as the index
    // is taken modulo its size, and at least one size above zero, or the loop would never reach
    // the end of the data.
    std::vector<std::size_t> sizes;
};

class IntegrityStreaming : public ::testing::TestWithParam<ChunkCase> {};

// The one-shot record is taken first, then the same bytes go through a second object run by run;
// only the final records are compared, but the length is followed all the way.
TEST_P(IntegrityStreaming, UnevenRunsGiveTheOneShotDigest) {
    const std::string bytes = randomBytes(3 * kIoChunk + 12345, 7);
    const IntegrityRecord whole = recordOf(bytes);

    Integrity integrity;
    std::size_t at = 0;
    for (std::size_t i = 0; at < bytes.size(); ++i) {
        // The last run is cut to what is left, so no read goes past the data. With {3, 0, 7, 1,
        // 250}, i = 5 gives index 0 and so 3 bytes again, and each full round moves on by 261
        // bytes.
        const std::size_t n = std::min(GetParam().sizes[i % GetParam().sizes.size()], bytes.size() - at);
        integrity.update(bytes.data() + at, n);
        at += n;
        // Checked after empty runs too: an update() of 0 bytes must leave the length where it was.
        EXPECT_EQ(integrity.length(), at);
    }
    EXPECT_EQ(integrity.record(), whole);
}

// 255, 256 and 257 add up to 768, so each round ends on a multiple of 256 after stopping one byte
// short of it twice (255, 511). 1023, 1024, 1025 and 17 add up to 3 * 1024 + 17, so each round
// starts 17 bytes further into a 1024-byte block. The last row fills one whole chunk in two parts,
// then shifts what follows by the size of both headers.
INSTANTIATE_TEST_SUITE_P(Runs, IntegrityStreaming,
                         ::testing::Values(ChunkCase{"OneByte", {1}}, ChunkCase{"OddSmall", {3, 0, 7, 1, 250}},
                                           ChunkCase{"AroundTheBuffer", {255, 256, 257}},
                                           ChunkCase{"AroundABlock", {1023, 1024, 1025, 17}},
                                           ChunkCase{"IoRuns", {kIoChunk}},
                                           ChunkCase{"HeaderThenIoRuns",
                                                     {LockedHeader::Size, kIoChunk - LockedHeader::Size,
                                                      LockedHeader::BothHeaders, kIoChunk}}),
                         [](const auto& row) { return std::string(row.param.name); });

// Reading a record after 1000 bytes must neither finish nor reset the state: the rest is fed
// afterwards, and the end result is the literal already known for the whole file.
TEST(Integrity, DigestPartWayLeavesTheStreamAsItWas) {
    const std::string bytes = vectorFile("pass_60123.locked");
    Integrity integrity;
    integrity.update(bytes.data(), 1000);
    EXPECT_EQ(integrity.record(), recordOf(bytes.substr(0, 1000)));
    integrity.update(bytes.data() + 1000, bytes.size() - 1000);
    EXPECT_EQ(hex(integrity.digest()), "0365cfd5115dbcb4425680fbc5c61555");
}

// The 100 bytes fed before the move have to travel with the state. Were they lost, the second
// object would give the digest of the tail alone and a length 100 too small.
TEST(Integrity, MovedStateCarriesOn) {
    const std::string bytes = vectorFile("pass_30001.locked");
    Integrity first;
    first.update(bytes.data(), 100);
    Integrity second = std::move(first);
    second.update(bytes.data() + 100, bytes.size() - 100);
    EXPECT_EQ(second.record(), recordOf(bytes));
}

// The text and the attribute's name are a stored format, so they are compared with literals: a
// change to either would no longer fit the records that locked files already carry.
TEST(IntegrityRecord, EncodesAsVersionAlgorithmDigestAndLength) {
    const IntegrityRecord record = recordOf(vectorFile("encode_6.locked"));
    EXPECT_EQ(record.encode(), "v1 xxh3-128 902bfafd4e9d0203339bd41f2a4ea5d0 64");
    EXPECT_EQ(recordOf("").encode(), "v1 xxh3-128 99aa06d3014798d86001c324468d497f 0");
    EXPECT_STREQ(kIntegrityAttribute, "user.tessel.checksum");
}

TEST(IntegrityRecord, RoundTripsThroughItsText) {
    IntegrityRecord largest = recordOf("abc");
    // Set by hand, as no test can feed that many bytes. It has 20 digits, which makes the longest
    // text of this version: 2 + 1 + 8 + 1 + 32 + 1 + 20 = 65 characters, and kIntegrityValueMax
    // has to leave room for it.
    largest.length = std::numeric_limits<std::uint64_t>::max();
    for (const IntegrityRecord& record : {recordOf(""), recordOf(vectorFile("pass_60123.locked")), largest}) {
        const std::string value = record.encode();
        EXPECT_LE(value.size(), kIntegrityValueMax);
        const DecodedIntegrityRecord decoded = IntegrityRecord::decode(value);
        // Fatal on purpose: the decoded record is worth comparing only when the status is Valid.
        ASSERT_EQ(decoded.status, Status::Valid) << value;
        EXPECT_EQ(decoded.record, record) << value;
    }
}

struct ValueCase {
    const char* name;
    std::string value;
    Status status;
};

class IntegrityRecordDecode : public ::testing::TestWithParam<ValueCase> {};

TEST_P(IntegrityRecordDecode, SaysWhatTheValueIs) {
    EXPECT_EQ(IntegrityRecord::decode(GetParam().value).status, GetParam().status) << GetParam().value;
}

// Any 32 lower-case hex digits would do here, since decode() sees the text alone and no file to
// hold it against.
const std::string kDigest = "902bfafd4e9d0203339bd41f2a4ea5d0";

// The rows also fix the order of judgement. A well-formed later version is UnknownVersion even
// with nothing after it ("v17"), and an unknown algorithm is reported although its digest "00ff"
// is far too short. Each number has one spelling: no sign, no leading zero, no hex.
// 18446744073709551615 is 2^64 - 1 and still valid; one more must be refused and not wrap round to
// 0.
INSTANTIATE_TEST_SUITE_P(
    Values, IntegrityRecordDecode,
    ::testing::Values(
        ValueCase{"Written", "v1 xxh3-128 " + kDigest + " 64", Status::Valid},
        ValueCase{"LengthZero", "v1 xxh3-128 " + kDigest + " 0", Status::Valid},
        ValueCase{"Empty", "", Status::Malformed},
        ValueCase{"NoVersion", "xxh3-128 " + kDigest + " 64", Status::Malformed},
        ValueCase{"VersionWithoutNumber", "v xxh3-128 " + kDigest + " 64", Status::Malformed},
        ValueCase{"VersionLeadingZero", "v01 xxh3-128 " + kDigest + " 64", Status::Malformed},
        ValueCase{"UpperCaseVersion", "V1 xxh3-128 " + kDigest + " 64", Status::Malformed},
        ValueCase{"LaterVersion", "v2 xxh3-128 " + kDigest + " 64", Status::UnknownVersion},
        ValueCase{"LaterVersionOtherLayout", "v2;sha256=00", Status::Malformed},
        ValueCase{"LaterVersionAlone", "v17", Status::UnknownVersion},
        ValueCase{"OtherAlgorithm", "v1 sha-256 00ff 64", Status::UnknownAlgorithm},
        ValueCase{"AlgorithmInCapitals", "v1 XXH3-128 " + kDigest + " 64", Status::Malformed},
        ValueCase{"AlgorithmMissing", "v1 " + kDigest + " 64", Status::Malformed},
        ValueCase{"LengthMissing", "v1 xxh3-128 " + kDigest, Status::Malformed},
        ValueCase{"FieldAfterLength", "v1 xxh3-128 " + kDigest + " 64 x", Status::Malformed},
        ValueCase{"TrailingNewline", "v1 xxh3-128 " + kDigest + " 64\n", Status::Malformed},
        ValueCase{"TrailingNul", "v1 xxh3-128 " + kDigest + " 64" + std::string(1, '\0'), Status::Malformed},
        ValueCase{"TwoSpaces", "v1  xxh3-128 " + kDigest + " 64", Status::Malformed},
        ValueCase{"LeadingSpace", " v1 xxh3-128 " + kDigest + " 64", Status::Malformed},
        ValueCase{"TabForSpace", "v1\txxh3-128 " + kDigest + " 64", Status::Malformed},
        ValueCase{"DigestShort", "v1 xxh3-128 " + kDigest.substr(1) + " 64", Status::Malformed},
        ValueCase{"DigestLong", "v1 xxh3-128 " + kDigest + "0 64", Status::Malformed},
        ValueCase{"DigestUpperCase", "v1 xxh3-128 902BFAFD4E9D0203339BD41F2A4EA5D0 64", Status::Malformed},
        ValueCase{"DigestNotHex", "v1 xxh3-128 902bfafd4e9d0203339bd41f2a4ea5dg 64", Status::Malformed},
        ValueCase{"LengthNegative", "v1 xxh3-128 " + kDigest + " -64", Status::Malformed},
        ValueCase{"LengthSigned", "v1 xxh3-128 " + kDigest + " +64", Status::Malformed},
        ValueCase{"LengthLeadingZero", "v1 xxh3-128 " + kDigest + " 064", Status::Malformed},
        ValueCase{"LengthHex", "v1 xxh3-128 " + kDigest + " 0x40", Status::Malformed},
        ValueCase{"LengthLargest", "v1 xxh3-128 " + kDigest + " 18446744073709551615", Status::Valid},
        ValueCase{"LengthOverflows", "v1 xxh3-128 " + kDigest + " 18446744073709551616", Status::Malformed},
        ValueCase{"TooLong", "v1 xxh3-128 " + kDigest + " 64" + std::string(kIntegrityValueMax, ' '),
                  Status::Malformed}),
    [](const auto& row) { return std::string(row.param.name); });

// The damage a stored file can come to, against the record made when it was written.
struct DamageCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can capture nothing; each one edits
    // the copy it is given in place.
    void (*damage)(std::string& bytes);
    IntegrityVerdict verdict;
};

// Bits count from 0, the lowest, to 7: bit 5 turns 'L' (0x4c) into 'l' (0x6c). An offset past the
// end throws from at() and does not pass unnoticed.
void flipBit(std::string& bytes, std::size_t at, int bit) {
    bytes.at(at) = static_cast<char>(bytes.at(at) ^ (1 << bit));
}

class IntegrityDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(IntegrityDamage, GivesTheVerdict) {
    const std::string locked = vectorFile("encode_30001.locked");
    // Sent through its text and back, as a record read from a stored file would be, so a loss in
    // encode() or decode() shows up here as a wrong verdict.
    const IntegrityRecord stored = IntegrityRecord::decode(recordOf(locked).encode()).record;
    std::string damaged = locked;
    GetParam().damage(damaged);
    EXPECT_EQ(compareIntegrity(recordOf(damaged), stored), GetParam().verdict);
}

// Damage that keeps the size can show only in the digest; damage that changes it is reported as a
// length. "CutAtABlock" ends exactly where a block ends, so the cut leaves no partial block.
// "TwoBytesSwapped" relies on bytes 100 and 101 of that file being different.
INSTANTIATE_TEST_SUITE_P(
    Files, IntegrityDamage,
    ::testing::Values(
        DamageCase{"Whole", [](std::string&) {}, IntegrityVerdict::Match},
        DamageCase{"MarkerBit", [](std::string& b) { flipBit(b, 0, 5); }, IntegrityVerdict::DifferentChecksum},
        DamageCase{"CheckByte", [](std::string& b) { flipBit(b, 27, 0); }, IntegrityVerdict::DifferentChecksum},
        DamageCase{"BodyBit", [](std::string& b) { flipBit(b, 15000, 3); }, IntegrityVerdict::DifferentChecksum},
        DamageCase{"LastByte", [](std::string& b) { flipBit(b, b.size() - 1, 7); },
                   IntegrityVerdict::DifferentChecksum},
        DamageCase{"TwoBytesSwapped", [](std::string& b) { std::swap(b.at(100), b.at(101)); },
                   IntegrityVerdict::DifferentChecksum},
        DamageCase{"CutByOne", [](std::string& b) { b.pop_back(); }, IntegrityVerdict::DifferentLength},
        DamageCase{"CutAtABlock", [](std::string& b) { b.resize(LockedHeader::BothHeaders + kBlockSize); },
                   IntegrityVerdict::DifferentLength},
        DamageCase{"AppendedZero", [](std::string& b) { b += '\0'; }, IntegrityVerdict::DifferentLength},
        DamageCase{"Emptied", [](std::string& b) { b.clear(); }, IntegrityVerdict::DifferentLength}),
    [](const auto& row) { return std::string(row.param.name); });

// The three steps differ in length alone, in digest alone, and in both. The last one settles the
// order: with 99 against 3 bytes and another digest, the length is what gets reported.
TEST(IntegrityVerdict, LengthIsJudgedBeforeTheChecksum) {
    const IntegrityRecord stored = recordOf("abc");
    IntegrityRecord longer = stored;
    longer.length += 1;
    EXPECT_EQ(compareIntegrity(longer, stored), IntegrityVerdict::DifferentLength);
    IntegrityRecord otherBytes = recordOf("abd");
    EXPECT_EQ(compareIntegrity(otherBytes, stored), IntegrityVerdict::DifferentChecksum);
    otherBytes.length = 99;
    EXPECT_EQ(compareIntegrity(otherBytes, stored), IntegrityVerdict::DifferentLength);
}

} // namespace
} // namespace tessel
