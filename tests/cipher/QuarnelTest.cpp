#include "Quarnel.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

using test::RecordingInfoBox;

std::string hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out += digits[(static_cast<unsigned char>(c) >> 4) & 0xF];
        out += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return out;
}

std::string unhex(const std::string& text) {
    std::string out;
    // Comparing i + 1 can't wrap on an empty text, and it drops a lone last digit: "abc" gives the
    // one byte 0xab.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    }
    return out;
}

struct DeriveCase {
    std::string offset; // hex
    std::string part;   // hex
    std::string key;    // hex
    int a;
    int b;
};

class DeriveKeyVectors : public ::testing::TestWithParam<DeriveCase> {};

// From tests/data/vectors/keys.txt, the known-answer list for the format.
TEST_P(DeriveKeyVectors, KeyAndCheckBytes) {
    const DeriveCase c = GetParam();
    SecretText key;
    TQuarnel::DeriveKey(unhex(c.offset), unhex(c.part), key);
    EXPECT_EQ(hex(key), c.key);
    EXPECT_EQ(TQuarnel::KeyCheckA(key), c.a);
    EXPECT_EQ(TQuarnel::KeyCheckB(key), c.b);
}

// The keys fit part + offset + h modulo 256, with h half the offset's length: in the first row
// 0x78 + 0x54 + 2 = 0xce. The check numbers fit sums weighted by position, from the front for a
// and from the back for b: ff7f01 gives 255*1 + 127*2 + 1*3 = 512, so 0, and 255*3 + 127*2 + 1*1 =
// 1020, so 252.
INSTANTIATE_TEST_SUITE_P(
    KnownAnswers, DeriveKeyVectors,
    ::testing::Values(DeriveCase{"546b37517a", "78392161", "cea65ab4", 248, 146}, // offset longer than the part
                      DeriveCase{"61", "62", "c3", 195, 195},
                      DeriveCase{"7a7a7a7a7a7a", "7e7e7e7e7e7e", "fbfbfbfbfbfb", 151, 151},
                      DeriveCase{"4f6666536574576f7264", "50347274", "a49fddcc", 169, 243},
                      DeriveCase{"fffe", "ff8001", "ff7f01", 0, 252})); // sums past 255, offset repeats

TEST(DeriveKey, ShortOffsetRepeatsAndAppendsToTheKey) {
    SecretText key = "x";
    // h = 3 div 2 = 1; offset bytes 1,2,3,1,2 pair with the part.
    TQuarnel::DeriveKey(std::string("\x01\x02\x03", 3), std::string(5, '\x10'), key);
    EXPECT_EQ(hex(key), "78"
                        "12131412"
                        "13");
}

TEST(QuarnelProperties, StartValuesDeriveBothKeys) {
    RecordingInfoBox box;
    TQuarnel q(box);
    EXPECT_EQ(q.OffSet1(), QuarnelDefaults::OffSet);
    EXPECT_EQ(q.Password2(), QuarnelDefaults::Password);
    EXPECT_EQ(q.Owner(), "Self");
    EXPECT_FALSE(q.Backup());
    EXPECT_FALSE(q.Security());
    EXPECT_TRUE(q.KeysDerived());
    SecretText expected;
    TQuarnel::DeriveKey(QuarnelDefaults::OffSet, QuarnelDefaults::Password, expected);
    EXPECT_EQ(q.FKey1(), expected);
    EXPECT_EQ(q.FKey2(), expected);
    EXPECT_TRUE(box.texts.empty());
}

TEST(QuarnelProperties, PartOfSevenCharactersFallsBackWithAMessage) {
    RecordingInfoBox box;
    TQuarnel q(box);
    q.SetPassword1("abcdef");
    EXPECT_EQ(q.Password1(), "abcdef");
    EXPECT_TRUE(box.texts.empty());

    q.SetPassword2("abcdefg");
    EXPECT_EQ(box.texts, std::vector<std::string>{"Max 6 char."});
    EXPECT_EQ(q.Password2(), QuarnelDefaults::FallbackPassword);
    SecretText expected;
    TQuarnel::DeriveKey(q.OffSet2(), QuarnelDefaults::FallbackPassword, expected);
    EXPECT_EQ(q.FKey2(), expected);
}

TEST(QuarnelProperties, OffsetWritesRederiveOnlyWhenChanged) {
    RecordingInfoBox box;
    TQuarnel q(box);
    q.SetPassword1("abc");
    q.SetOffSet1("zz");
    SecretText expected;
    TQuarnel::DeriveKey("zz", "abc", expected);
    EXPECT_EQ(q.FKey1(), expected);

    const SecretText key2 = q.FKey2();
    q.SetOffSet2(q.OffSet2());
    EXPECT_EQ(q.FKey2(), key2);
    EXPECT_TRUE(box.texts.empty());
}

TEST(QuarnelProperties, OwnerIsCutToTwentyAndAboutNeverChanges) {
    RecordingInfoBox box;
    TQuarnel q(box);
    q.SetOwner("ABCDEFGHIJKLMNOPQRSTUVWXY");
    EXPECT_EQ(q.Owner(), "ABCDEFGHIJKLMNOPQRST");
    const std::string banner = q.About();
    q.SetAbout("something else");
    EXPECT_EQ(q.About(), banner);
    EXPECT_NE(banner.find("Tessel"), std::string::npos);
}

TEST(QuarnelProperties, EmptyWordLeavesTheKeyNotDerivedUntilMended) {
    RecordingInfoBox box;
    TQuarnel q(box);
    q.SetPassword1("");
    EXPECT_FALSE(q.KeysDerived());
    EXPECT_TRUE(q.FKey1().empty());
    q.SetPassword1("abc");
    EXPECT_TRUE(q.KeysDerived());
    // FKey1 is whole again by now, so one missing key is enough to make KeysDerived false.
    q.SetOffSet2("");
    EXPECT_FALSE(q.KeysDerived());
    q.SetOffSet2("k");
    EXPECT_TRUE(q.KeysDerived());
    EXPECT_TRUE(box.texts.empty());
}

} // namespace
// The one rule for a locked file's default name, both ways: an ending of its own, in its case.
TEST(LockedNames, TheEndingIsAddedAndTakenOffAsItWasGiven) {
    EXPECT_EQ(lockedNameOf("a.txt"), "a.txt.Tessel");
    EXPECT_EQ(plainNameOf("a.txt.Tessel"), "a.txt");
    EXPECT_EQ(plainNameOf("a.Tessel.Tessel"), "a.Tessel");
    for (const char* without : {".Tessel", "a.tessel", "a.Tessel ", "a", ""}) {
        EXPECT_FALSE(plainNameOf(without).has_value()) << without;
    }
}

} // namespace tessel
