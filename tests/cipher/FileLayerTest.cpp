/*
 * Runs the file layer on real files in a scratch folder, then checks the helpers that split, join
 * and name paths and the sentences made from failures. Where a call must throw, the test calls
 * FAIL() right after it and catches FileError to look at its error number, step, path or reason.
 * Fault injection and the choice between anonymous and privately named new files are static
 * settings, so the fixture puts both back after each test.
 */
#include "files/FileLayer.h"
#include "TestSupport.h"
#include "files/RunRecord.h"
#include "words/Sentences.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {
namespace {

using namespace test;

class FileLayer : public ::testing::Test {
protected:
    // The tests use bare names such as "a" and rely on this object to make its folder the working
    // one for as long as the test lives.
    ScratchDir dir;
    // Runs even when a test stopped half way, so an armed fault or the own-names mode cannot leak
    // into the next test of the same process.
    void TearDown() override {
        FaultInjection::disarm();
        NewFile::useOwnNamesOnly(false);
    }
};

TEST_F(FileLayer, RenameNeverReplaces) {
    writeAll("a", "new");
    writeAll("b", "old");
    const Folder here = Folder::current();
    try {
        here.renameNoReplace("a", "b");
        // FAIL() returns from the test, so the checks in the catch block are reached only when the
        // rename threw.
        FAIL() << "rename replaced an existing file";
    } catch (const FileError& e) {
        EXPECT_EQ(e.errorNumber(), EEXIST);
        EXPECT_EQ(e.step(), Step::Rename);
        EXPECT_EQ(e.failure().otherPath, "b");
    }
    EXPECT_EQ(readAll("b"), "old");
    // This also shows that the refused rename left "a" in place, since "c" then holds its bytes.
    here.renameNoReplace("a", "c");
    EXPECT_EQ(readAll("c"), "new");
    EXPECT_FALSE(fileExists("a"));
}

TEST_F(FileLayer, MoveAsideTakesAPrivateNameAndLeavesTheOldOneFree) {
    writeAll("a", "data");
    const Folder here = Folder::current();
    // The new name holds a random tag, so the returned string is the caller's way to find the file
    // again.
    const std::string aside = here.moveAside("a");
    EXPECT_TRUE(isScratchName(aside)) << aside;
    EXPECT_FALSE(fileExists("a"));
    EXPECT_EQ(readAll(aside), "data");
    try {
        here.moveAside("a");
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.errorNumber(), ENOENT);
    }
}

TEST_F(FileLayer, FolderChildNeverFollowsALink) {
    ::mkdir("real", 0755);
    ASSERT_EQ(::symlink("real", "link"), 0);
    const Folder here = Folder::current();
    EXPECT_NO_THROW(here.child("real"));
    try {
        here.child("link");
        FAIL() << "opened a folder through a link";
    } catch (const FileError& e) {
        // Systems differ in the error they give for a link opened as a folder without following
        // it, so either one counts.
        EXPECT_TRUE(e.errorNumber() == ELOOP || e.errorNumber() == ENOTDIR) << e.errorNumber();
    }
    EXPECT_EQ(here.child("real").shown("f"), "real/f");
}

TEST_F(FileLayer, NewFileIsInvisibleUntilPublishedAndNeverReplaces) {
    // Both ways of making a new file must behave alike. Each round writes "taken" afresh and
    // unlinks it at the end, so the second starts from an empty folder.
    for (const bool ownNames : {false, true}) {
        SCOPED_TRACE(ownNames ? "own names" : "anonymous");
        NewFile::useOwnNamesOnly(ownNames);
        writeAll("taken", "user's");
        const Folder here = Folder::current();
        {
            // The inner block ends this object's life while it is still unpublished, before the
            // folder is listed below. Without it the listing could still show a private name.
            NewFile file = NewFile::createIn(here, "taken");
            file.file().writeAll("ours", 4);
            try {
                file.publish();
                FAIL();
            } catch (const FileError& e) {
                EXPECT_EQ(e.errorNumber(), EEXIST);
            }
        }
        EXPECT_EQ(readAll("taken"), "user's");
        // The run's record goes as it ends.
        runRecord::endRun();
        EXPECT_EQ(listDir("."), std::vector<std::string>{"taken"}) << "nothing of ours is left";
        ::unlink("taken");
    }
}

TEST_F(FileLayer, LongNamesWorkWithOwnNames) {
    NewFile::useOwnNamesOnly(true);
    // 250 characters fit the usual limit of 255 for one name, but not with the 25 a scratch name
    // adds, 8 in front and 17 behind. A private name made from this one therefore has to shorten
    // it.
    const std::string name(250, 'n');
    const Folder here = Folder::current();
    NewFile file = NewFile::createIn(here, name);
    file.file().writeAll("x", 1);
    file.publish();
    EXPECT_EQ(readAll(name), "x");
    EXPECT_TRUE(file.unpublish());
    EXPECT_FALSE(fileExists(name));
}

TEST_F(FileLayer, ReadOnlyFilesFoldersAndPipesAreRefusedWithTheirReason) {
    writeAll("ro", "data");
    ::chmod("ro", 0444);
    ::mkdir("sub", 0755);
    // Nobody holds the other end of this pipe, so an open that waited for a partner would hang the
    // test instead of failing it.
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    struct Case {
        const char* name;
        Reason reason;
        const char* words;
    };
    for (const Case& c : {Case{"ro", Reason::ReadOnly, "read-only"}, Case{"sub", Reason::IsFolder, "folder"},
                          Case{"pipe", Reason::NotRegularFile, "not a regular file"}}) {
        try {
            File::openExisting(c.name);
            FAIL() << c.name;
        } catch (const FileError& e) {
            EXPECT_EQ(e.failure().reason, c.reason) << c.name;
            EXPECT_NE(describe(e.failure()).find(c.words), std::string::npos)
                << c.name << ": " << describe(e.failure());
        }
    }
    // The same file opens for reading, so the refusal above is about writing to it.
    EXPECT_NO_THROW(File::openForReading("ro"));
}

TEST_F(FileLayer, ShortReadNamesTheFile) {
    writeAll("short", "abc");
    File file = File::openExisting("short");
    char buffer[8];
    try {
        // Asks for one byte more than the file's three. The buffer has room for eight, so only the
        // file can run short.
        file.readExact(buffer, 4);
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), "short");
        EXPECT_EQ(e.step(), Step::Read);
    }
}

TEST_F(FileLayer, InjectionFailsExactlyTheChosenCallOnceWithTheChosenError) {
    writeAll("a", "x");
    const Folder here = Folder::current();
    // Calls count from here: openExisting is the first and passes, the first remove is the second
    // and gets ENOSPC, and the second remove is the third and passes.
    FaultInjection::arm(2, ENOSPC);
    EXPECT_NO_THROW(File::openExisting("a"));
    try {
        here.remove("a");
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.errorNumber(), ENOSPC);
        EXPECT_EQ(e.step(), Step::Remove);
    }
    EXPECT_TRUE(FaultInjection::fired());
    // Succeeds only because the injected error came instead of the removal and left "a" where it
    // was.
    EXPECT_NO_THROW(here.remove("a"));
    EXPECT_EQ(FaultInjection::calls(), 3u);
}

TEST_F(FileLayer, MakeDirPathCreatesEveryLevelAndIgnoresWhatExists) {
    RecordingInfoBox box;
    TQuarnel q(box);
    // The result is the failure, if there was one, so false means success. This path is absolute
    // and ends in a slash; the next is relative, has no slash at the end and finds "a/b" already
    // made.
    EXPECT_FALSE(q.MakeDirPath(dir.path() + "/a/b/c/"));
    EXPECT_TRUE(isDirectory("a/b/c"));
    EXPECT_FALSE(q.MakeDirPath("a/b/d"));
    EXPECT_TRUE(isDirectory("a/b/d"));
    EXPECT_TRUE(box.texts.empty());
}

// A file where a folder should be: its own level says only "exists", the first level beneath it
// is the failure that counts, and the levels after it fail alike without replacing it.
TEST_F(FileLayer, MakeDirPathKeepsTheFirstFailureThatIsNotExists) {
    RecordingInfoBox box;
    TQuarnel q(box);
    writeAll("a", "a file, not a folder");
    const std::optional<Failure> failed = q.MakeDirPath("a/b/c");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->errorNumber, ENOTDIR);
    // The path is that of the level that failed, with its slash, not the whole path asked for.
    EXPECT_EQ(failed->path, "a/b/");
    EXPECT_EQ(readAll("a"), "a file, not a folder");
}

struct PathCase {
    const char* path;
    const char* directory;
    const char* name;
};

class PathParts : public ::testing::TestWithParam<PathCase> {};

// The separator belongs to neither part, except that the root stays "/". A path without one lies
// in ".", and one that ends in a separator has an empty name.
TEST_P(PathParts, SplitAtTheLastSeparator) {
    EXPECT_EQ(directoryPart(GetParam().path), GetParam().directory);
    EXPECT_EQ(fileNamePart(GetParam().path), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathParts,
                         ::testing::Values(PathCase{"a", ".", "a"}, PathCase{"d/a", "d", "a"}, PathCase{"/a", "/", "a"},
                                           PathCase{"/x/y/a.Tessel", "/x/y", "a.Tessel"}, PathCase{"d/", "d", ""},
                                           PathCase{"../a", "..", "a"}));

TEST(Paths, JoinAndScratchNames) {
    EXPECT_EQ(joinPath("", "a"), "a");
    EXPECT_EQ(joinPath(".", "a"), "a");
    EXPECT_EQ(joinPath("d", "a"), "d/a");
    EXPECT_EQ(joinPath("d/", "a"), "d/a");
    EXPECT_EQ(joinPath("/", "a"), "/a");
    // The ".." stays as written: folding it away as text would name another file where "a" is a
    // link.
    EXPECT_EQ(absolutePath("a/../b", "/w"), "/w/a/../b");
    EXPECT_EQ(absolutePath("/x", "/w"), "/x");
    EXPECT_EQ(absolutePath("x", "/"), "/x");
    EXPECT_EQ(withSlash("d"), "d/");
    EXPECT_EQ(withSlash("d/"), "d/");
    const std::string longName(255, 'x');
    EXPECT_LE(scratchName(longName, "0123456789abcdef").size(), 100u);
    // Only the first 64 characters of a long name survive, so the full name cannot be recovered
    // from its scratch name.
    EXPECT_EQ(scratchNameSource(scratchName(longName, randomTag())), longName.substr(0, 64));
    EXPECT_EQ(scratchNameSource(scratchName("a", randomTag())), "a");
}

struct ScratchCase {
    const char* name;
    bool ours;
};

class ScratchNames : public ::testing::TestWithParam<ScratchCase> {};

// Only the exact shape counts: a user's file that merely starts alike is an ordinary file.
TEST_P(ScratchNames, OnlyTheExactShapeIsOurs) {
    EXPECT_EQ(isScratchName(GetParam().name), GetParam().ours) << GetParam().name;
}

// The shape is ".tessel-", a source name of at least one character, a dot and exactly 16 lowercase
// hex digits at the very end. The source may hold dots itself: in ".tessel-.x.0000000000000000" it
// is ".x".
INSTANTIATE_TEST_SUITE_P(
    Paths, ScratchNames,
    ::testing::Values(
        ScratchCase{".tessel-a.txt.0123456789abcdef", true}, ScratchCase{".tessel-a.Tessel.ffffffffffffffff", true},
        ScratchCase{".tessel-.x.0000000000000000", true}, ScratchCase{".tessel-config", false},
        ScratchCase{".tessel-", false}, ScratchCase{"tessel-a.0123456789abcdef", false},
        ScratchCase{".tessel-.0123456789abcdef", false}, ScratchCase{".tessel-a.0123456789ABCDEF", false},
        ScratchCase{".tessel-a.0123456789abcde", false}, ScratchCase{".tessel-a.0123456789abcdef0", false},
        ScratchCase{".tessel-a-0123456789abcdef", false}, ScratchCase{".tessel-a.0123456789abcdeg", false},
        ScratchCase{".Tessel-a.0123456789abcdef", false}, ScratchCase{".tessel-a.0123456789abcdef.Tessel", false}));

TEST(Paths, ScratchNamesLongerThanOursAreNotOurs) {
    EXPECT_TRUE(isScratchName(".tessel-" + std::string(64, 'x') + ".0123456789abcdef"));
    EXPECT_FALSE(isScratchName(".tessel-" + std::string(65, 'x') + ".0123456789abcdef"));
}

TEST(Failures, DescribeNamesStepFileAndCause) {
    EXPECT_EQ(describe(failureOf(Step::Write, "a.Tessel", Reason::None, ENOSPC)),
              "writing \"a.Tessel\" failed: No space left on device");
    // The 6 in the braces is the number the sentence quotes; the error number is 0, so no system
    // text follows.
    EXPECT_EQ(describe(failureOf(Step::Open, "f", Reason::ShorterThan, 0, {6, 0, 0})),
              "opening \"f\" failed: it is shorter than 6 bytes");
    EXPECT_EQ(describe(failureBetween(Step::Rename, "a", "b", EEXIST)), "renaming \"a\" to \"b\" failed: File exists");
}

// Names in what a result left are quoted as the front end quotes names, whatever bytes they hold.
TEST(Failures, NotesQuoteTheirNamesAsTheFrontEndDoes) {
    OperationResult result;
    result.failure = failureOf(Step::Remove, "a b", Reason::None, EACCES);
    // The control bytes in the name have to come through unchanged, since quoting is left to the
    // function handed to detail().
    result.left = {{Left::What::Kept, "odd\x1e\x1fname", {}}, {Left::What::RemovedAgain, "a.Tessel", {}}};
    EXPECT_EQ(result.detail(), "removing \"a b\" failed: Permission denied; \"odd\x1e\x1fname\" was kept, and "
                               "\"a.Tessel\" was removed again");
    const auto brackets = [](const std::string& name) { return "[" + name + "]"; };
    // The given function quotes the names in the failure as well as those in what was left.
    EXPECT_EQ(result.detail(brackets),
              "removing [a b] failed: Permission denied; [odd\x1e\x1fname] was kept, and [a.Tessel] was removed again");
}

} // namespace
// What is left where reads as one line: each thing joined to the one before, "both are there"
// after a colon.
TEST(Failures, WhatIsLeftJoinsIntoOneLine) {
    using W = Left::What;
    OperationResult result;
    // KeptAs needs both names, NotRemovedAgain one and BothThere none. No failure is set, so the
    // cause below stays empty.
    result.left = {{W::KeptAs, "a", ".tessel-a"}, {W::NotRemovedAgain, "a.Tessel", {}}, {W::BothThere, {}, {}}};
    EXPECT_EQ(result.words().left,
              "\"a\" was kept as \".tessel-a\", and \"a.Tessel\" could not be removed again: both are there");
    EXPECT_EQ(result.words().cause, "");
}

} // namespace tessel
