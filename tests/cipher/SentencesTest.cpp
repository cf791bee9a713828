// The sentences both front ends show, made from the typed result and failure.
#include "words/Sentences.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tessel {
namespace {

// Checks the wording built from results, plans, failures, settings problems and key strengths. The
// typed values are filled in by hand, apart from one test that locks and opens a real file to see
// that the copy's path comes back in the result. Where a sentence has many variants, a table of
// rows feeds a parameterised test; elsewhere the calls stand one after another. The expected text
// is mostly written out in full, so a changed word, comma or quote in a sentence has to be changed
// here too.
struct Case {
    const char* name;
    bool encoding;
    bool strong;
    bool backup;
    bool wiped;
    OperationResult::Integrity integrity;
    const char* line;
};

// Empty on purpose: it ties the row type to TEST_P, and the rows themselves come from the
// instantiation below.
class ResultLineSays : public ::testing::TestWithParam<Case> {};

TEST_P(ResultLineSays, WhatWasDone) {
    const Case& c = GetParam();
    OperationResult result;
    result.kind = OperationResult::Kind::Done;
    // No expected line contains this text, so a sentence that took its name from the result
    // instead of from the argument would fail on every row.
    result.output = "ignored: the front end names the output";
    result.strong = c.strong;
    result.backupMade = c.backup;
    // Rows without a copy leave the path empty, and their lines have no copy clause at all.
    result.backupPath = c.backup ? "/copies/a.txt" : "";
    result.wiped = c.wiped;
    result.integrity = c.integrity;
    // The direction is handed over as an argument here; result.encoding keeps its default, even in
    // the rows that lock.
    EXPECT_EQ(resultLine(c.encoding, "a.txt.Tessel", result), c.line);
}

using I = OperationResult::Integrity;
// Each row's name becomes part of a test name, so it must be unique and hold only letters, digits
// and underscores. The rows also fix the order of the clauses: format first, then the copy, then
// the overwriting, with a remark on the checksum at the end. Recorded, Checked and NotApplicable
// add no such remark, while NotRecorded and Unchecked do.
INSTANTIATE_TEST_SUITE_P(
    ResultLine, ResultLineSays,
    ::testing::Values(
        Case{"Locked", true, false, false, false, I::Recorded, "locked as \"a.txt.Tessel\" with the fixed format"},
        Case{"LockedStrong", true, true, false, false, I::Recorded, "locked as \"a.txt.Tessel\" with the strong lock"},
        Case{"LockedWithCopyAndWipe", true, false, true, true, I::Recorded,
             "locked as \"a.txt.Tessel\" with the fixed format, copy kept as \"/copies/a.txt\", the original "
             "overwritten"},
        Case{"LockedWithoutChecksum", true, false, false, false, I::NotRecorded,
             "locked as \"a.txt.Tessel\" with the fixed format (no checksum stored: the file system keeps no "
             "extended attributes)"},
        Case{"Opened", false, false, false, false, I::Checked,
             "opened as \"a.txt.Tessel\" (fixed format: not authenticated)"},
        Case{"OpenedStrong", false, true, false, false, I::NotApplicable,
             "opened as \"a.txt.Tessel\" (strong lock: every chunk checked)"},
        Case{"OpenedUnchecked", false, false, true, false, I::Unchecked,
             "opened as \"a.txt.Tessel\" (fixed format: not authenticated), copy kept as \"/copies/a.txt\" (not "
             "checked for damage: the locked file carries no checksum)"}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// A box about a file that was made or opened says which kind it was; one about a refusal has
// nothing to say of it.
TEST(ResultBox, NamesTheKindOfWhatWasMadeOrOpened) {
    // Unlike resultLine, detail() takes no arguments, so the direction has to be stored in the
    // result along with the kind and the lock.
    struct BoxCase {
        OperationResult::Kind kind;
        bool encoding;
        bool strong;
        const char* detail;
    };
    using K = OperationResult::Kind;
    // The first four rows pair both directions with both locks under the same kind. The last has
    // the same flags as the first and differs only in being refused, so its empty text can come
    // only from the kind.
    for (const BoxCase& c :
         {BoxCase{K::DoneWithWarning, false, false, "opened from the fixed format, which is not authenticated"},
          BoxCase{K::DoneWithWarning, false, true, "opened from the strong lock, every chunk checked"},
          BoxCase{K::DoneWithWarning, true, false, "locked with the fixed format"},
          BoxCase{K::DoneWithWarning, true, true, "locked with the strong lock"},
          BoxCase{K::Refused, false, false, ""}}) {
        OperationResult result;
        result.kind = c.kind;
        result.encoding = c.encoding;
        result.strong = c.strong;
        EXPECT_EQ(result.detail(), c.detail);
    }
    // Direction and lock are left at their defaults, and the expected text relies on those meaning
    // an opening from the fixed format.
    OperationResult warned;
    warned.kind = K::DoneWithWarning;
    // What was left behind is told before the kind of file, with a semicolon between the two.
    warned.left = {{Left::What::HoldsItsData, "a", {}}};
    EXPECT_EQ(warned.detail(), "\"a\" holds its data; opened from the fixed format, which is not authenticated");
}

// Both names hold a space and the quoting uses single quotes where the default uses double ones,
// so a name that bypassed the function would show in the line.
TEST(ResultLine, NamesGoThroughTheFrontEndsQuoting) {
    OperationResult result;
    result.backupMade = true;
    result.backupPath = "b c";
    const QuoteName shell = [](const std::string& name) { return "'" + name + "'"; };
    EXPECT_EQ(resultLine(true, "a b", result, shell), "locked as 'a b' with the fixed format, copy kept as 'b c'");
}

// The copy's path comes with the result of both operations, so no front end builds it again.
struct PlanCase {
    const char* name;
    // In the order the rows fill it: whether it encodes, the input, the output, the strong lock,
    // overwriting, and the copy's path. An empty path means no copy, and the sentence then leaves
    // that clause out.
    PlannedRun plan;
    const char* line;
};

class PlannedRunSays : public ::testing::TestWithParam<PlanCase> {};

// Told before the press: what becomes of the input, the copy and the original.
TEST_P(PlannedRunSays, WhatPressingWouldDo) {
    EXPECT_EQ(plannedRun(GetParam().plan), GetParam().line);
}

// The second row turns everything on and so fixes the order told to the user: lock, copy, then the
// deletion with its overwriting.
INSTANTIATE_TEST_SUITE_P(
    PlannedRun, PlannedRunSays,
    ::testing::Values(PlanCase{"Encode",
                               {true, "a.txt", "a.txt.Tessel", false, false, ""},
                               "Encode locks \"a.txt\" as \"a.txt.Tessel\", then deletes \"a.txt\""},
                      PlanCase{"EncodeStrongWithCopyAndWipe",
                               {true, "a.txt", "a.txt.Tessel", true, true, "/b/a.txt.Backup"},
                               "Encode locks \"a.txt\" as \"a.txt.Tessel\" with the strong lock, keeps a copy as "
                               "\"/b/a.txt.Backup\", then deletes \"a.txt\", overwriting it with zero bytes first"},
                      // Strong is Encode's choice: Decode opens either kind.
                      PlanCase{"DecodeIgnoresStrong",
                               {false, "a.txt.Tessel", "a.txt", true, false, ""},
                               "Decode opens \"a.txt.Tessel\" as \"a.txt\", then deletes \"a.txt.Tessel\""}),
    [](const ::testing::TestParamInfo<PlanCase>& param) { return std::string(param.param.name); });

// The plural sentences are given a count instead of names, so they describe the naming rule rather
// than quote a file.
TEST(PlannedRun, SeveralRefusedAndTheOriginalsFate) {
    EXPECT_EQ(plannedRuns(true, 3, true, true, true),
              "Encode locks the 3 selected files, each under its own name with .Tessel after it, with the strong "
              "lock, keeps a copy of each in the backup Directory, then overwrites each original with zero bytes "
              "and deletes it");
    // The strong flag is set here as well, yet the sentence does not mention it, as with a single
    // file being decoded.
    EXPECT_EQ(plannedRuns(false, 2, true, false, false),
              "Decode opens the 2 selected files, each under the name it had, then deletes each original");
    EXPECT_EQ(refusedRun(false, "a.txt", "File not Locked"), "Decode would refuse \"a.txt\": File not Locked");
    // With no name to quote, the sentence takes another form: it says nothing is selected and
    // gives the reason as the answer Encode would return.
    EXPECT_EQ(refusedRun(true, "", "File not exist"), "No file is selected: Encode would answer \"File not exist\"");
    const QuoteName shell = [](const std::string& name) { return "'" + name + "'"; };
    EXPECT_EQ(refusedRun(true, "a b", "File Locked", shell), "Encode would refuse 'a b': File Locked");
    EXPECT_EQ(originalFate(false), "The original is then deleted.");
    // The count only switches between singular and plural; the call above leaves it out and gets
    // the singular.
    EXPECT_EQ(originalFate(true, 2), "The originals are then overwritten with zero bytes and deleted.");
}

TEST(UncheckedOpening, SaysTheBytesCouldNotBeChecked) {
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // sentence begins and leaves its ending free.
    EXPECT_EQ(uncheckedOpening("a.txt", I::Unchecked)
                  .rfind("\"a.txt\" was opened, but its bytes could not be "
                         "checked for damage: the locked file carries no checksum",
                         0),
              0u);
    EXPECT_NE(uncheckedOpening("a.txt", I::Unreadable).find("its checksum could not be read"), std::string::npos);
    // An empty string means there is nothing to warn of. That holds for locking too, even where no
    // checksum could be recorded.
    for (const I checked : {I::Checked, I::NotApplicable, I::Recorded, I::NotRecorded}) {
        EXPECT_EQ(uncheckedOpening("a.txt", checked), "");
    }
}

TEST(ResultLine, TheResultCarriesTheCopysPath) {
    test::ScratchDir dir;
    // An assertion rather than an expectation, because both runs below put their copies in this
    // directory.
    ASSERT_EQ(::mkdir("bk", 0700), 0);
    test::writeAll("a.txt", "some plain text");
    test::RecordingInfoBox box;
    TQuarnel quarnel(box);
    test::setKeyWords(quarnel, "first", "second", "off1", "off2");
    quarnel.SetBackup(true);
    quarnel.SetBackupDir("bk/");
    // Sets all three names afresh before each run, so that nothing carries over from the one
    // before. The action 'c' locks and 'd' opens.
    const auto run = [&quarnel](char action, const char* in, const char* out, const char* copy) {
        quarnel.SetBackupFileName(copy);
        quarnel.SetFile_In(in);
        quarnel.SetFile_Out(out);
        return quarnel.Run(action);
    };
    const OperationResult locked = run('c', "a.txt", "a.txt.Tessel", "a.copy");
    // The second run reads the file this one makes, so the test stops here on a failure and prints
    // the reason.
    ASSERT_TRUE(locked.ok()) << locked.detail();
    EXPECT_EQ(locked.backupPath, "bk/a.copy");
    // The copy gets another name than in the first run, so a path left over from that run would be
    // noticed, and the first copy stays in place for the last check.
    const OperationResult opened = run('d', "a.txt.Tessel", "a.txt", "a.lockedcopy");
    ASSERT_TRUE(opened.ok()) << opened.detail();
    EXPECT_EQ(opened.backupPath, "bk/a.lockedcopy");
    // The copy made while locking holds the plain input, not the locked bytes.
    EXPECT_EQ(test::readAll("bk/a.copy"), "some plain text");
}

struct ProblemCase {
    const char* name;
    // In the order the rows fill it: the entry, what is wrong, the character that can't be stored,
    // the length found and the longest allowed. Fields that a kind of problem does not use stay
    // empty or zero.
    SettingsProblem problem;
    // Whether the offending character may be quoted in the sentence.
    bool showText;
    const char* words;
};

class SettingsProblemSays : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(SettingsProblemSays, WhatIsWrongAndWithWhichEntry) {
    const ProblemCase& c = GetParam();
    EXPECT_EQ(describe(c.problem, {}, c.showText), c.words);
}

using P = SettingsProblem::Kind;
// The two length rows show that both numbers come from the problem itself, 7 against 6 and 21
// against 20, and that the ending differs: a part's limit is what is "allowed", the Owner's is
// what fits in a locked file.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsProblemSays,
    ::testing::Values(
        ProblemCase{"EmptyWord",
                    {Entry::OffSetNumber, P::Empty, {}, 0, 0},
                    false,
                    "The OffSet Number is empty: both parts and both offset numbers need at least one character"},
        // A hidden key word gives away nothing of itself, not even the character it can't store.
        ProblemCase{"HiddenCharacter",
                    {Entry::FirstPart, P::NoByte, "\xc5\x91", 0, 0},
                    false,
                    "The First Part holds a character locked files can't store (it has no Windows-1252 byte): use the "
                    "letters, digits and signs of Western European languages"},
        ProblemCase{"ShownCharacter",
                    {Entry::Owner, P::NoByte, "\xc5\x81", 0, 0},
                    true,
                    "The Owner holds \"\xc5\x81\", a character locked files can't store (it has no Windows-1252 "
                    "byte): use the letters, digits and signs of Western European languages"},
        ProblemCase{"LongPart",
                    {Entry::SecondPart, P::TooLong, {}, 7, 6},
                    false,
                    "The Second Part is 7 characters long: at most 6 are allowed"},
        ProblemCase{"LongOwner",
                    {Entry::Owner, P::TooLong, {}, 21, 20},
                    true,
                    "The Owner is 21 characters long: at most 20 fit in a locked file"}),
    [](const ::testing::TestParamInfo<ProblemCase>& param) { return std::string(param.param.name); });

// Every name in a failure goes through the front end's quoting: the file, the second file, and
// a link's target inside the reason, which reads whole on its own all the same.
TEST(Sentences, EveryNameInAFailureGoesThroughTheFrontEndsQuoting) {
    const QuoteName shell = [](const std::string& name) { return "'" + name + "'"; };
    // The second name means different things by case: here it is the link's target and appears
    // inside the reason, while for the rename below it is the new name and appears before the
    // reason.
    const Failure link = failureBetween(Step::Open, "a b", "c d", 0, Reason::LinkTo);
    EXPECT_EQ(describe(link), "opening \"a b\" failed: it is a link to \"c d\"");
    EXPECT_EQ(describe(link, shell), "opening 'a b' failed: it is a link to 'c d'");
    EXPECT_EQ(whyInaccessible(link, shell), "it is a link to 'c d'");
    const Failure rename = failureBetween(Step::Rename, "a b", "c d", EEXIST);
    // The system's own text for the error is asked for instead of written out, since its wording
    // differs between platforms.
    EXPECT_EQ(describe(rename, shell), "renaming 'a b' to 'c d' failed: " + std::string(std::strerror(EEXIST)));
    // A link is explained by its reason alone, but for a failed rename the whole description is
    // given, step and names included.
    EXPECT_EQ(whyInaccessible(rename, shell), describe(rename, shell));
}

// A reason is worded here or nowhere: every one of them has its words, and the numbers and the
// change it carries are in them.
TEST(Sentences, EveryReasonHasItsWords) {
    // Walks the enumerators by number from NoFileChosen up to, but not including, Library. A
    // reason added between the two is covered without a change here; one placed outside them is
    // not. All get the same three numbers, so those that quote some have them.
    for (int value = static_cast<int>(Reason::NoFileChosen); value < static_cast<int>(Reason::Library); ++value) {
        const Failure failure = failureOf(Step::Check, "f", static_cast<Reason>(value), 0, {7, 9, 3});
        EXPECT_FALSE(reasonOf(failure).empty()) << "reason " << value;
    }
    EXPECT_EQ(reasonOf(failureOf(Step::Check, "f", Reason::SizeUnlikeLocked, 0, {7, 9, 0})),
              "it is 7 bytes long, and was 9 when it was locked");
    Failure changed = failureOf(Step::Read, "f", Reason::ChangedWhileRead);
    changed.change = Change::Resized;
    EXPECT_EQ(reasonOf(changed), "its size changed while it was read");
    // A failure can carry a second reason that explains the first. The numbers belong to the inner
    // one here: 3 and 7 come out as "chunk 3 of 7" after the colon.
    Failure notGivenBack = failureOf(Step::ReadBack, "f", Reason::NotGivenBack, 0, {3, 7, 0});
    notGivenBack.because = Reason::ChunkDamaged;
    EXPECT_EQ(describe(notGivenBack), "reading back \"f\" failed: the new file does not give back the input's bytes: "
                                      "chunk 3 of 7 is damaged: it does not open with its key");
}

// Said to the user (a box, a line on stderr) for every outcome but a plain success or a cancel.
TEST(Sentences, WhichOutcomesShowTheirMessage) {
    using K = OperationResult::Kind;
    // Varies just the kind and the message. Both count: a cancel stays silent although it has
    // text, and a failure stays silent when its text is empty.
    const auto withMessage = [](K kind, const char* message) {
        OperationResult result;
        result.kind = kind;
        result.message = message;
        return showsMessage(result);
    };
    EXPECT_FALSE(withMessage(K::Done, ""));
    EXPECT_FALSE(withMessage(K::Cancelled, "stopped"));
    EXPECT_FALSE(withMessage(K::Failed, ""));
    EXPECT_TRUE(withMessage(K::DoneWithWarning, TQuarnel::MsgWipedNotRemoved));
    EXPECT_TRUE(withMessage(K::Refused, TQuarnel::MsgFileNotExist));
    EXPECT_TRUE(withMessage(K::Failed, TQuarnel::MsgInternalProblem));
}

// A batch's summary names the kinds of the files it made or opened.
TEST(BatchKinds, NameWhatWasMadeOrOpened) {
    // The arguments are the direction, then how many files had the strong lock and how many the
    // fixed format. Any text returned starts with a space, so it can follow a summary directly.
    EXPECT_EQ(batchKinds(true, 0, 0), "");
    EXPECT_EQ(batchKinds(true, 3, 0), " with the strong lock");
    EXPECT_EQ(batchKinds(true, 0, 2), " with the fixed format");
    EXPECT_EQ(batchKinds(false, 2, 0), " (strong lock: every chunk checked)");
    EXPECT_EQ(batchKinds(false, 0, 1), " (fixed format: not authenticated)");
    // Counts are spelled out only when both kinds occur; three strong files on their own, as
    // above, give no number.
    EXPECT_EQ(batchKinds(false, 1, 2), " (1 strong lock: every chunk checked; 2 fixed format: not authenticated)");
}

// The verdict on key words for the strong lock, from the estimate; the reuse of words for fixed
// files is warned of beside every verdict, however strong.
TEST(StrengthVerdict, SaysHowHardAndWarnsOfReuse) {
    EXPECT_EQ(strengthVerdict(KeyStrength{3.7}), "these key words are among the first an attacker tries");
    // The exponent is cut down, not rounded: 20.9 bits are told as 2^20, never as 2^21.
    EXPECT_EQ(strengthVerdict(KeyStrength{20.9}), "these key words are easy to guess (about 2^20 tries)");
    EXPECT_EQ(strengthVerdict(KeyStrength{kWeakKeyWordsBelowBits}), "these key words take about 2^50 tries to guess");
    // One value well below the limit for weak words and one well above it, so the reuse warning is
    // seen to close the notice in both cases.
    for (const double bits : {1.0, 90.0}) {
        const std::string notice = strongLockNotice(KeyStrength{bits});
        EXPECT_TRUE(notice.starts_with("strong lock: these key words ")) << notice;
        EXPECT_TRUE(notice.ends_with("; " + reuseWarning())) << notice;
    }
    // Weak words are warned of with what keeps the file safer, in the window and the command line
    // alike; others are not.
    EXPECT_EQ(strengthWarning(KeyStrength{20.9}), "strong lock: these key words are easy to guess (about 2^20 tries); "
                                                  "longer, less common words keep the file safer");
    // The limit itself no longer counts as weak: words exactly on it get no warning.
    EXPECT_EQ(strengthWarning(KeyStrength{kWeakKeyWordsBelowBits}), "");
    // For weak words the full notice is this warning followed by more text, so the two can't drift
    // apart in wording.
    EXPECT_TRUE(strongLockNotice(KeyStrength{20.9}).starts_with(strengthWarning(KeyStrength{20.9}) + "; "));
    EXPECT_NE(reuseWarning().find("also used for a file of the fixed format give the strong lock away"),
              std::string::npos);
}

// The meter's level and words at the edges of each level, weakest first.
TEST(StrengthVerdict, MeterLevelsMeetTheVerdict) {
    // Each limit is tried exactly and, for the lower two, also 0.1 bit below, which shows that a
    // limit belongs to the level above it.
    const struct {
        double bits;
        StrengthLevel level;
        const char* words;
    } cases[] = {{0, StrengthLevel::VeryWeak, "very weak"},
                 {kGuessableKeyWordsBelowBits - 0.1, StrengthLevel::VeryWeak, "very weak"},
                 {kGuessableKeyWordsBelowBits, StrengthLevel::Weak, "weak"},
                 {kWeakKeyWordsBelowBits - 0.1, StrengthLevel::Weak, "weak"},
                 {kWeakKeyWordsBelowBits, StrengthLevel::Good, "good"},
                 {kStrongKeyWordsFromBits, StrengthLevel::Strong, "strong"}};
    for (const auto& c : cases) {
        const KeyStrength strength{c.bits};
        EXPECT_EQ(strength.level(), c.level) << c.bits;
        EXPECT_EQ(strengthWords(strength.level()), c.words) << c.bits;
        // The verdict's first kind is the meter's weakest level, its easy ones the weak levels.
        EXPECT_EQ(strengthVerdict(strength).find("among the first") != std::string::npos,
                  c.level == StrengthLevel::VeryWeak)
            << c.bits;
        // Comparing levels with <= needs the enumerators declared from weakest to strongest;
        // reordering them would change what this checks.
        EXPECT_EQ(!strengthWarning(strength).empty(), c.level <= StrengthLevel::Weak) << c.bits;
    }
}

} // namespace
} // namespace tessel
