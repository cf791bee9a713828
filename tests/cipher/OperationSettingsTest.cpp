/*
 * Checks how the entries of the settings are validated and then handed to a TQuarnel.
 * checkSettings() gives either nothing or one problem, with its entry, its kind and, where it
 * applies, the character at fault. applySettings() fills the properties and derives both keys,
 * which are compared with keys derived here by hand.
 */
#include "OperationSettings.h"
#include "Quarnel.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

// Every entry is acceptable, so a test that spoils one of them knows which problem to expect. The
// accented letters make the conversion from UTF-8 to single bytes visible.
OperationSettings filled() {
    OperationSettings settings;
    settings[Entry::FirstPart] = "abc";
    settings[Entry::SecondPart] = "déf";
    settings[Entry::SOffSetNumber] = "ghi";
    settings[Entry::OffSetNumber] = "jkl";
    settings[Entry::Owner] = "Zoë";
    return settings;
}

struct ProblemCase {
    const char* name;
    Entry entry;
    std::string text;
    // Empty: accepted.
    std::optional<SettingsProblem::Kind> kind;
    // Filled for NoByte alone: the whole UTF-8 character, or the raw byte when the text is not
    // valid UTF-8.
    std::string character;
};

class SettingsCheck : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(SettingsCheck, NamesTheEntryAndWhatIsWrong) {
    const ProblemCase& c = GetParam();
    OperationSettings settings = filled();
    settings[c.entry] = c.text;
    const std::optional<SettingsProblem> problem = checkSettings(settings);
    // Fatal, because the kind is read from its optional below without another check.
    ASSERT_EQ(problem.has_value(), c.kind.has_value());
    if (problem) {
        EXPECT_EQ(problem->entry, c.entry);
        EXPECT_EQ(problem->kind, *c.kind);
        EXPECT_EQ(problem->character, c.character);
    }
}

using Kind = SettingsProblem::Kind;
// Length is counted in characters: six euro signs are 18 bytes of UTF-8 and pass, while seven
// plain letters do not.
INSTANTIATE_TEST_SUITE_P(
    Entries, SettingsCheck,
    ::testing::Values(ProblemCase{"EmptyPart", Entry::SecondPart, "", Kind::Empty, ""},
                      ProblemCase{"EmptyOffset", Entry::OffSetNumber, "", Kind::Empty, ""},
                      ProblemCase{"EmptyOwner", Entry::Owner, "", std::nullopt, ""},
                      ProblemCase{"SixEuroSigns", Entry::FirstPart, "€€€€€€", std::nullopt, ""},
                      ProblemCase{"SevenCharacterPart", Entry::FirstPart, "abcdefg", Kind::TooLong, ""},
                      ProblemCase{"LongOffset", Entry::SOffSetNumber, "OffSetWord", std::nullopt, ""},
                      ProblemCase{"TwentyOneCharacterOwner", Entry::Owner, std::string(21, 'o'), Kind::TooLong, ""},
                      ProblemCase{"NoByte", Entry::OffSetNumber, "aőb", Kind::NoByte, "ő"},
                      ProblemCase{"NotUtf8", Entry::Owner, "a\xFF", Kind::NoByte, "\xFF"}),
    [](const auto& row) { return std::string(row.param.name); });

// Both offsets are empty, and the one reported does not depend on which was set first.
TEST(SettingsCheck, ReportsTheFirstProblemInTheWindowsOrder) {
    OperationSettings settings = filled();
    settings[Entry::OffSetNumber] = "";
    settings[Entry::SOffSetNumber] = "";
    EXPECT_EQ(checkSettings(settings)->entry, Entry::SOffSetNumber);
}

TEST(ApplySettings, DerivesEachKeyFromItsFinalOffsetAndPart) {
    test::RecordingInfoBox box;
    TQuarnel quarnel(box);
    OperationSettings settings = filled();
    settings.input = "in";
    settings.output = "out";
    settings.backup = true;
    settings.backupDir = "/b/";
    settings.backupFileName = "copy";
    settings.wipe = true;
    applySettings(settings, quarnel);

    // The pairing is easy to cross: the first key takes OffSetNumber with FirstPart, the second
    // SOffSetNumber with SecondPart.
    SecretText key1;
    SecretText key2;
    TQuarnel::DeriveKey("jkl", "abc", key1);
    // Split in two because a hex escape takes every hex digit after it: written together, the 'f'
    // would become part of the number.
    TQuarnel::DeriveKey("ghi",
                        "d\xE9"
                        "f",
                        key2);
    EXPECT_EQ(quarnel.FKey1(), key1);
    EXPECT_EQ(quarnel.FKey2(), key2);
    EXPECT_EQ(quarnel.Owner(), "Zo\xEB");
    EXPECT_EQ(quarnel.File_In(), "in");
    EXPECT_EQ(quarnel.File_Out(), "out");
    EXPECT_EQ(quarnel.BackupDir() + quarnel.BackupFileName(), "/b/copy");
    EXPECT_TRUE(quarnel.Backup());
    EXPECT_TRUE(quarnel.Security());
    EXPECT_TRUE(box.texts.empty());
}

} // namespace
} // namespace tessel
