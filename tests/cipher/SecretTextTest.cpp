#include "secure/SecretText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tessel {
namespace {

// A key word grows a byte at a time as it is read, past any first allocation, and copies are
// copies: changing one leaves the other as it was.
TEST(SecretText, GrowsKeepsItsBytesAndCopiesApart) {
    SecretText word;
    EXPECT_TRUE(word.empty());
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        const auto c = static_cast<char>(i % 251);
        word.push_back(c);
        expected.push_back(c);
    }
    EXPECT_EQ(word, expected);
    SecretText copy = word;
    copy.pop_back();
    EXPECT_EQ(copy.size(), expected.size() - 1);
    EXPECT_EQ(word, expected);
    SecretText moved = std::move(copy);
    EXPECT_EQ(moved, std::string_view(expected).substr(0, expected.size() - 1));
    word.clear();
    EXPECT_TRUE(word.empty());
    word.append("again");
    EXPECT_EQ(word, "again");
    const SecretText& same = word;
    word = same;
    EXPECT_EQ(word, "again");
}

// A writer given the text it holds (a part written again) or a piece of it keeps the right bytes;
// one too large for its memory gets more.
TEST(SecretText, AssignsFromItselfAndBeyondItsMemory) {
    SecretText text = "offset word";
    text.assign(text);
    EXPECT_EQ(text, "offset word");
    text.assign(text.view().substr(7));
    EXPECT_EQ(text, "word");
    SecretText none;
    none.assign(SecretText());
    EXPECT_TRUE(none.empty());
    text.assign("");
    EXPECT_TRUE(text.empty());
    const std::string longer(500, 'x');
    text.assign(longer);
    EXPECT_EQ(text, longer);
}

// Copies share their memory until one changes: whichever way either one changes, the other keeps
// its bytes, and a copy of a copy too.
TEST(SecretText, CopiesThatShareStayApartWhenEitherChanges) {
    const std::string word = "second part";
    const std::vector<std::pair<const char*, void (*)(SecretText&)>> changes = {
        {"pop_back", [](SecretText& text) { text.pop_back(); }},
        {"clear", [](SecretText& text) { text.clear(); }},
        {"append", [](SecretText& text) { text.append("!"); }},
        {"assign", [](SecretText& text) { text.assign("other"); }},
        {"assign a piece", [](SecretText& text) { text.assign(text.view().substr(7)); }},
        {"assign a copy", [](SecretText& text) { text = SecretText("x"); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        SecretText original = word;
        SecretText copy = original;
        const SecretText copyOfCopy = copy;
        change(copy);
        EXPECT_EQ(original, word);
        EXPECT_EQ(copyOfCopy, word);
        change(original);
        EXPECT_EQ(original, copy);
        EXPECT_EQ(copyOfCopy, word);
        original.append("more");
        EXPECT_EQ(copy.size() + 4, original.size());
    }
}

} // namespace
} // namespace tessel
