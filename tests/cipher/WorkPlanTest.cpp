// The one plan every front end takes its files through: the names it proposes, what it refuses
// before the work, the order it tells outcomes in and how it sums them up.
#include "WorkPlan.h"

#include "TestSupport.h"
#include "files/Folder.h"
#include "words/Sentences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace tessel {
namespace {

using test::RecordingInfoBox;
using test::ScratchDir;
using test::writeAll;

struct NameCase {
    const char* name;
    std::string file;
    bool locked;
    std::vector<std::string> taken;
    std::string proposed;
};

class ProposedName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProposedName, IsFreeAndKeepsTheType) {
    const NameCase& c = GetParam();
    const auto taken = [&c](const std::string& n) {
        return std::find(c.taken.begin(), c.taken.end(), n) != c.taken.end();
    };
    EXPECT_EQ(proposedOutputName(c.file, c.locked, taken), c.proposed);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ProposedName,
    ::testing::Values(
        NameCase{"FreeFile", "letter.txt", false, {}, "letter.txt.Tessel"},
        NameCase{"FreeFileNamedLikeALockedOne", "letter.txt.Tessel", false, {}, "letter.txt.Tessel.Tessel"},
        NameCase{"ItsLockedNameIsTaken", "plan.txt", false, {"plan.txt.Tessel"}, "plan (2).txt.Tessel"},
        NameCase{"AndTheNext", "plan.txt", false, {"plan.txt.Tessel", "plan (2).txt.Tessel"}, "plan (3).txt.Tessel"},
        NameCase{"TakenWithoutAnEnding", "notes", false, {"notes.Tessel"}, "notes (2).Tessel"},
        NameCase{"TakenAHiddenFile", ".profile", false, {".profile.Tessel"}, ".profile (2).Tessel"},
        NameCase{"NothingSelected", "", false, {}, ""}, NameCase{"NothingSelectedLocked", "", true, {}, ""},
        NameCase{"LockedFile", "letter.txt.Tessel", true, {}, "letter.txt"},
        NameCase{"ItsNameIsTaken", "letter.txt.Tessel", true, {"letter.txt"}, "letter (opened).txt"},
        NameCase{"AndTheNextOpened",
                 "letter.txt.Tessel",
                 true,
                 {"letter.txt", "letter (opened).txt"},
                 "letter (opened 2).txt"},
        NameCase{"NoEndingUnderTheSuffix", "notes.Tessel", true, {"notes"}, "notes (opened)"},
        NameCase{"AHiddenFilesDotIsNoEnding", ".profile.Tessel", true, {".profile"}, ".profile (opened)"},
        NameCase{"LockedUnderAnotherName", "report.lck", true, {}, "report.lck (opened)"},
        NameCase{"TheSuffixAlone", ".Tessel", true, {}, ".Tessel (opened)"},
        NameCase{"TheSuffixInAnotherCase", "letter.txt.tessel", true, {}, "letter.txt.tessel (opened)"},
        NameCase{"AnEightBitName", "\xe9t\xe9.txt", false, {"\xe9t\xe9.txt.Tessel"}, "\xe9t\xe9 (2).txt.Tessel"}),
    [](const ::testing::TestParamInfo<NameCase>& param) { return std::string(param.param.name); });

TEST(Seriousness, RanksCancelOverFailureOverRefusalOverWarning) {
    using Kind = OperationResult::Kind;
    const std::vector<Kind> rising{Kind::Done, Kind::DoneWithWarning, Kind::Refused, Kind::Failed, Kind::Cancelled};
    for (std::size_t a = 0; a < rising.size(); ++a) {
        for (std::size_t b = 0; b < rising.size(); ++b) {
            EXPECT_EQ(moreSerious(rising[a], rising[b]), rising[std::max(a, b)]) << a << " " << b;
        }
    }
}

// Three files chosen, the middle one refused before the work: the two others go through a batch,
// each outcome told under its own index, and the summing up counts all three.
TEST(WorkPlan, RefusesBeforeTheWorkAndTellsEachFileUnderItsIndex) {
    const ScratchDir dir;
    writeAll("a.txt", "first file");
    writeAll("b.txt", "second file");
    writeAll("b.txt.Tessel", "somebody's file");
    writeAll("c.txt", "third file");
    const auto folder = std::make_shared<const Folder>(Folder::open(nullptr, ".", ""));
    std::map<std::size_t, OperationResult> told;
    WorkPlan plan('c', true, [&told](std::size_t index, const OperationResult& result) {
        EXPECT_EQ(told.count(index), 0U) << index;
        told[index] = result;
    });
    RecordingInfoBox box;
    std::vector<TQuarnel> planned;
    std::map<std::string, std::size_t> indexOf;
    for (const std::string name : {"a.txt", "b.txt", "c.txt"}) {
        TQuarnel quarnel(box);
        test::setKeyWords(quarnel, "first", "second", "off1", "off2");
        quarnel.SetFolder(folder);
        quarnel.SetFile_In(name);
        // The plain name for b's output is taken: a front end that types it is refused.
        quarnel.SetFile_Out(lockedNameOf(name));
        if (auto refusal = WorkPlan::refusal('c', quarnel, folder.get(), false)) {
            indexOf[name] = plan.refuse(*refusal);
        } else {
            planned.push_back(quarnel);
        }
    }
    ASSERT_EQ(planned.size(), 2U);
    for (TQuarnel& quarnel : planned) {
        indexOf[quarnel.File_In()] = plan.run(quarnel);
    }
    plan.finish();

    ASSERT_EQ(told.size(), 3U);
    EXPECT_EQ(told[indexOf["b.txt"]].kind, OperationResult::Kind::Refused);
    EXPECT_EQ(told[indexOf["a.txt"]].kind, OperationResult::Kind::Done);
    EXPECT_EQ(told[indexOf["c.txt"]].kind, OperationResult::Kind::Done);
    test::expectUnlocksTo("a.txt.Tessel", "first file");
    test::expectUnlocksTo("c.txt.Tessel", "third file");
    EXPECT_EQ(test::readAll("b.txt.Tessel"), "somebody's file");
    EXPECT_EQ(plan.tally().worst, OperationResult::Kind::Refused);
    EXPECT_EQ(batchSummary(true, plan.tally()), "2 locked with the fixed format, 1 refused");
}

TEST(WorkPlan, AFileAloneIsToldAtOnce) {
    const ScratchDir dir;
    writeAll("a.txt", "only file");
    std::vector<std::size_t> told;
    WorkPlan plan('c', false, [&told](std::size_t index, const OperationResult&) { told.push_back(index); });
    RecordingInfoBox box;
    TQuarnel quarnel(box);
    test::setKeyWords(quarnel, "first", "second", "off1", "off2");
    quarnel.SetFile_In("a.txt");
    quarnel.SetFile_Out("a.txt.Tessel");
    EXPECT_EQ(plan.run(quarnel), 0U);
    EXPECT_EQ(told, std::vector<std::size_t>{0});
    EXPECT_EQ(plan.tally().worst, OperationResult::Kind::Done);
    test::expectUnlocksTo("a.txt.Tessel", "only file");
}

} // namespace
} // namespace tessel
