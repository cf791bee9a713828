/*
 * Checks the conversion between UTF-8 and code page 1252 in both directions. Text that is
 * malformed or has a character outside the code page gives no result at all, not a partial one.
 */
#include "Codepage.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

TEST(Codepage, WesternCharactersBecomeOneByteEach) {
    EXPECT_EQ(utf8ToCp1252("abc"), "abc");
    EXPECT_EQ(utf8ToCp1252("\xC3\xA9"), "\xE9");             // é
    EXPECT_EQ(utf8ToCp1252("\xE2\x82\xAC"), "\x80");         // €
    EXPECT_EQ(utf8ToCp1252("\xC5\xB8\xC3\xBF"), "\x9F\xFF"); // Ÿ ÿ
    EXPECT_EQ(cp1252ToUtf8("\x80\xE9\x9F"), "\xE2\x82\xAC\xC3\xA9\xC5\xB8");
}

TEST(Codepage, CharactersWithoutAByteAndBrokenTextAreRefused) {
    EXPECT_FALSE(utf8ToCp1252("\xD0\x96"));         // Cyrillic Zhe
    EXPECT_FALSE(utf8ToCp1252("\xF0\x9F\x94\x91")); // key emoji
    EXPECT_FALSE(utf8ToCp1252("\xC3"));             // cut short
    EXPECT_FALSE(utf8ToCp1252("\xC1\xA9"));         // overlong
    EXPECT_FALSE(utf8ToCp1252("\xE9"));             // Latin-1, not UTF-8
}

TEST(Codepage, EveryByteRoundTrips) {
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all += static_cast<char>(i);
    }
    // The 256 values include zero and the five bytes code page 1252 leaves unassigned, so those
    // too need a character that maps back.
    EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(all)), all);
}

} // namespace
} // namespace tessel
