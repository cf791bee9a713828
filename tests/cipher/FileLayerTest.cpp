#include "FileLayer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tessel {
namespace {

using namespace test;

class FileLayer : public ::testing::Test {
protected:
    ScratchDir dir;
    void TearDown() override { FaultInjection::disarm(); }
};

TEST_F(FileLayer, RenameNeverReplaces) {
    writeAll("a", "new");
    writeAll("b", "old");
    try {
        renameNoReplace("a", "b");
        FAIL() << "rename replaced an existing file";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("File exists"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("\"b\""), std::string::npos) << e.what();
    }
    EXPECT_EQ(readAll("b"), "old");
    renameNoReplace("a", "c");
    EXPECT_EQ(readAll("c"), "new");
    EXPECT_FALSE(fileExists("a"));
}

TEST_F(FileLayer, CopyReplacesWholeAndSurvivesCopyingOntoItself) {
    writeAll("src", randomBytes(3 << 20, 1));
    writeAll("dst", "old contents");
    copyReplace("src", "dst");
    EXPECT_EQ(readAll("dst"), readAll("src"));
    copyReplace("src", "src");
    EXPECT_EQ(readAll("src"), randomBytes(3 << 20, 1));
    EXPECT_EQ(listDir("."), (std::vector<std::string>{"dst", "src"}));
}

TEST_F(FileLayer, ReadOnlyFilesAndDirectoriesCannotBeOpenedForWriting) {
    writeAll("ro", "data");
    ::chmod("ro", 0444);
    EXPECT_THROW(File::openExisting("ro"), FileError);
    EXPECT_NO_THROW(File::openForReading("ro"));
    ::mkdir("sub", 0755);
    EXPECT_THROW(File::openExisting("sub"), FileError);
    EXPECT_THROW(File::openForReading("sub"), FileError);
}

TEST_F(FileLayer, ShortReadNamesTheFile) {
    writeAll("short", "abc");
    File file = File::openExisting("short");
    char buffer[8];
    try {
        file.readExact(buffer, 4);
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), "short");
        EXPECT_NE(std::string(e.what()).find("short"), std::string::npos);
    }
}

TEST_F(FileLayer, InjectionFailsExactlyTheChosenCallOnce) {
    writeAll("a", "x");
    FaultInjection::arm(2);
    EXPECT_NO_THROW(File::openExisting("a"));
    EXPECT_THROW(removeFile("a"), FileError);
    EXPECT_TRUE(FaultInjection::fired());
    EXPECT_NO_THROW(removeFile("a"));
    EXPECT_EQ(FaultInjection::calls(), 3u);
}

TEST_F(FileLayer, MakeDirPathCreatesEveryLevelAndIgnoresWhatExists) {
    RecordingInfoBox box;
    TQuarnel q(box);
    q.MakeDirPath(dir.path() + "/a/b/c/");
    EXPECT_TRUE(isDirectory("a/b/c"));
    q.MakeDirPath("a/b/d");
    EXPECT_TRUE(isDirectory("a/b/d"));
    EXPECT_TRUE(box.texts.empty());
}

} // namespace
} // namespace tessel
