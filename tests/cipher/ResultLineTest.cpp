// The line both front ends show for an operation that was done.
#include "ResultLine.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tessel {
namespace {

// One row: what the operation did and the full line expected for it. The name becomes part of the
// test's name, so it has to be unique and hold only letters, digits and underscores.
struct Case {
    const char* name;
    bool encoding;
    bool backup;
    bool wiped;
    OperationResult::Integrity integrity;
    const char* line;
};

class ResultLineSays : public ::testing::TestWithParam<Case> {};

TEST_P(ResultLineSays, WhatWasDone) {
    const Case& c = GetParam();
    OperationResult result;
    result.kind = OperationResult::Kind::Done;
    // If resultLine took the name from the result instead of from its argument, this text would
    // turn up in the line.
    result.output = "ignored: the front end names the output";
    result.backupMade = c.backup;
    result.backupPath = c.backup ? "/copies/a.txt" : "";
    result.wiped = c.wiped;
    result.integrity = c.integrity;
    EXPECT_EQ(resultLine(c.encoding, "a.txt.Tessel", result), c.line);
}

using I = OperationResult::Integrity;
INSTANTIATE_TEST_SUITE_P(
    ResultLine, ResultLineSays,
    ::testing::Values(
        Case{"Locked", true, false, false, I::Recorded, "locked as \"a.txt.Tessel\""},
        Case{"LockedWithCopyAndWipe", true, true, true, I::Recorded,
             "locked as \"a.txt.Tessel\", copy kept as \"/copies/a.txt\", the original overwritten"},
        Case{"LockedWithoutChecksum", true, false, false, I::NotRecorded,
             "locked as \"a.txt.Tessel\" (no checksum stored: the file system keeps no extended attributes)"},
        Case{"Opened", false, false, false, I::Checked, "opened as \"a.txt.Tessel\""},
        Case{"OpenedUnchecked", false, true, false, I::Unchecked,
             "opened as \"a.txt.Tessel\", copy kept as \"/copies/a.txt\" (not checked for damage: the locked file "
             "carries no checksum)"}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(ResultLine, NamesGoThroughTheFrontEndsQuoting) {
    // Kind and integrity keep their start values, for which the expected line carries no remark in
    // brackets.
    OperationResult result;
    result.backupMade = true;
    result.backupPath = "b c";
    // Replaces the double quotes used when no quoting function is passed; the output's name and
    // the copy's path must both go through it.
    const QuoteName shell = [](const std::string& name) { return "'" + name + "'"; };
    EXPECT_EQ(resultLine(true, "a b", result, shell), "locked as 'a b', copy kept as 'b c'");
}

// The copy's path comes with the result of both operations, so no front end builds it again.
TEST(ResultLine, TheResultCarriesTheCopysPath) {
    test::ScratchDir dir;
    ASSERT_EQ(::mkdir("bk", 0700), 0);
    test::writeAll("a.txt", "some plain text");
    test::RecordingInfoBox box;
    TQuarnel quarnel(box);
    test::setKeyWords(quarnel, "first", "second", "off1", "off2");
    quarnel.SetBackup(true);
    // The slash belongs to the setting: directory and file name are expected back joined as
    // bk/a.copy.
    quarnel.SetBackupDir("bk/");
    // All three names are set before each Run because one object serves both operations; c locks
    // and d opens.
    const auto run = [&quarnel](char action, const char* in, const char* out, const char* copy) {
        quarnel.SetBackupFileName(copy);
        quarnel.SetFile_In(in);
        quarnel.SetFile_Out(out);
        return quarnel.Run(action);
    };
    const OperationResult locked = run('c', "a.txt", "a.txt.Tessel", "a.copy");
    ASSERT_TRUE(locked.ok()) << locked.detail();
    EXPECT_EQ(locked.backupPath, "bk/a.copy");
    // The second copy gets a name of its own, so bk/a.copy still holds the plain text for the
    // check at the end.
    const OperationResult opened = run('d', "a.txt.Tessel", "a.txt", "a.lockedcopy");
    ASSERT_TRUE(opened.ok()) << opened.detail();
    EXPECT_EQ(opened.backupPath, "bk/a.lockedcopy");
    EXPECT_EQ(test::readAll("bk/a.copy"), "some plain text");
}

} // namespace
} // namespace tessel
