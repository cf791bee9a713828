#include "words/Translation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessel {
namespace {

struct FillCase {
    const char* name;
    const char* text;
    std::vector<std::string_view> values;
    const char* filled;
};

// fill() takes its values as a braced list, the way the words are made.
std::string fillWith(const char* text, const std::vector<std::string_view>& values) {
    switch (values.size()) {
    case 0:
        return fill(text, {});
    case 1:
        return fill(text, {values[0]});
    case 2:
        return fill(text, {values[0], values[1]});
    default:
        return fill(text, {values[0], values[1], values[2]});
    }
}

class Fill : public testing::TestWithParam<FillCase> {};

TEST_P(Fill, PutsEachValueAtItsNumberOnce) {
    EXPECT_EQ(fillWith(GetParam().text, GetParam().values), GetParam().filled);
}

// A name is outside input: whatever it holds is copied, never read as a placeholder.
INSTANTIATE_TEST_SUITE_P(
    Translation, Fill,
    testing::Values(FillCase{"InOrder", "%1 %2 failed: %3", {"writing", "'a'", "full"}, "writing 'a' failed: full"},
                    FillCase{
                        "Reordered", "%2: %1 fehlgeschlagen", {"Schreiben", "'a'"}, "'a': Schreiben fehlgeschlagen"},
                    FillCase{"Twice", "%1 and %1", {"x"}, "x and x"},
                    FillCase{"ValueWithPlaceholders", "renaming %1 to %2", {"%2%1", "%"}, "renaming %2%1 to %"},
                    FillCase{"NumberWithoutValue", "%1 of %3", {"one"}, "one of %3"},
                    FillCase{"PercentSigns", "100% done, %", {}, "100% done, %"},
                    FillCase{"ZeroIsNoPlaceholder", "%0%1", {"a"}, "%0a"}),
    [](const testing::TestParamInfo<FillCase>& row) { return std::string(row.param.name); });

TEST(Translation, WithoutALanguageTheEnglishIsTheText) {
    // The tests run in the C locale, where gettext gives back every text as it is, and the empty
    // text stays empty rather than becoming the catalog's header.
    EXPECT_STREQ(_("File not Locked"), "File not Locked");
    EXPECT_STREQ(_(""), "");
    EXPECT_EQ(_(std::string("opened as %1")), "opened as %1");
    EXPECT_STREQ(n_("%1 was typed differently", "%1 were typed differently", 1), "%1 was typed differently");
    EXPECT_STREQ(n_("%1 was typed differently", "%1 were typed differently", 2), "%1 were typed differently");
}

} // namespace
} // namespace tessel
