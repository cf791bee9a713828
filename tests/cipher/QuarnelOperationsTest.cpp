/*
 * Runs whole encodes and decodes on real files in a scratch folder and checks what is left on the
 * disk and which messages were shown. The plain tests set the properties of a TQuarnel, call
 * Execute() or Run(), then compare listings and contents. The sweeps repeat one operation, failing
 * or ending the process at a later call of the file layer each time, until a run gets through
 * untouched. One rule runs through them: the input goes away only once a complete output exists.
 * Some cases need root or certain file system features and skip themselves without them.
 */
#include "Quarnel.h"
#include "TestSupport.h"
#include "files/FileLayer.h"
#include "files/RunRecord.h"
#include "fixed/Integrity.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tessel {
namespace {

using namespace test;

// Shown for failures that have no words of their own; the cause is then found in the details.
const std::string kInternal = TQuarnel::MsgInternalProblem;

// Names in the tests are relative to the scratch folder. The order of the members matters: q
// refers to box, so box has to be built before it and destroyed after it.
class Operations : public ::testing::Test {
protected:
    ScratchDir dir;
    RecordingInfoBox box;
    TQuarnel q{box};

    void SetUp() override {
        setKeyWords(q, "first", "second", "off1", "off2");
        q.SetStrongKeyring(cheapKeyring());
    }
    // Both settings are static and so outlive the test. They are reset here because this also runs
    // after a fatal assertion, and a fault left armed would hit the next test.
    void TearDown() override {
        FaultInjection::disarm();
        NewFile::useOwnNamesOnly(false);
    }

    // Sets the two names only. Backup, Security and the key words stay as the test last left them,
    // also from one call to the next.
    void encode(const std::string& in, const std::string& out) {
        q.SetFile_In(in);
        q.SetFile_Out(out);
        q.Execute('c');
    }
    void decode(const std::string& in, const std::string& out) {
        q.SetFile_In(in);
        q.SetFile_Out(out);
        q.Execute('d');
    }
    // Hands over the messages and empties the list, so each check sees only what came since the
    // last one. The details are not emptied, which is why tests look at their last entry.
    std::vector<std::string> shown() { return std::exchange(box.texts, {}); }
};

TEST_F(Operations, EncodeThenDecodeRestoresTheBytesWithBackupAndWipe) {
    const std::string plain = randomBytes(100000, 5);
    writeAll("doc", plain);
    ::chmod("doc", 0640);
    q.SetBackup(true);
    // Neither folder exists yet, so the operation has to make both levels.
    q.SetBackupDir(dir.path() + "/keep/deeper/");
    q.SetBackupFileName("doc.Backup");
    q.SetSecurity(true);
    encode("doc", "doc.Tessel");
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(listDir("."), (std::vector<std::string>{"doc.Tessel", "keep"}));
    EXPECT_EQ(readAll("keep/deeper/doc.Backup"), plain);
    struct stat info {};
    ::stat("doc.Tessel", &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the output takes the input's permission bits";

    q.SetBackupFileName("doc.Tessel.Backup");
    // Read now because the decode removes this file; its backup is compared with these bytes
    // afterwards.
    const std::string locked = readAll("doc.Tessel");
    decode("doc.Tessel", "doc");
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(readAll("doc"), plain);
    EXPECT_EQ(readAll("keep/deeper/doc.Tessel.Backup"), locked);
    EXPECT_EQ(listDir("."), (std::vector<std::string>{"doc", "keep"}));
}

// The user's own extended attributes go with the data both ways, as cp -a takes them; the
// checksum belongs to the locked file alone.
TEST_F(Operations, UserAttributesAreCarriedAcross) {
    writeAll("doc", "with attributes");
    const std::string note = "keep this";
    if (::setxattr("doc", "user.note", note.data(), note.size(), 0) != 0) {
        GTEST_SKIP() << "this file system keeps no user attributes";
    }
    // An error of any sort reads as "(none)", and so would a value of more than 64 bytes. A
    // checksum record stays below that here: 45 characters and then the digits of the length.
    const auto attribute = [](const char* file, const char* name) {
        char value[64] = {};
        const ssize_t n = ::getxattr(file, name, value, sizeof value);
        return n < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(n));
    };
    encode("doc", "doc.Tessel");
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(attribute("doc.Tessel", "user.note"), note);
    EXPECT_NE(attribute("doc.Tessel", kIntegrityAttribute), "(none)");
    decode("doc.Tessel", "doc");
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(readAll("doc"), "with attributes");
    EXPECT_EQ(attribute("doc", "user.note"), note);
    // The record describes the locked bytes, so on the plain file it would be a checksum of
    // something else.
    EXPECT_EQ(attribute("doc", kIntegrityAttribute), "(none)");
}

// A new name longer than any file system holds is refused before anything is written, not found
// out when the finished file is named.
TEST_F(Operations, ANameTooLongIsRefusedBeforeAnyWork) {
    // The input's 250 bytes are within the 255 that Linux allows a name; with the 7 of ".Tessel"
    // the output's name comes to 257.
    const std::string name(250, 'n');
    writeAll(name, "a long name");
    q.SetBackup(true);
    q.SetBackupDir(dir.path() + "/keep/");
    q.SetBackupFileName("copy");
    encode(name, name + ".Tessel");
    EXPECT_EQ(shown(), std::vector<std::string>{TQuarnel::MsgNameTooLong});
    EXPECT_NE(box.details.back().find("257 bytes"), std::string::npos) << box.details.back();
    // The listing also shows that the backup folder was not made: the name is judged before the
    // backup.
    EXPECT_EQ(listDir("."), std::vector<std::string>{name});
}

TEST_F(Operations, RefusalsShowTheirMessageAndLeaveTheFilesAlone) {
    writeAll("tiny", "12345");
    writeAll("free", "plain text here");
    writeAll("locked", "LOCKED but not really ours");
    struct Case {
        char action;
        const char* input;
        const char* message;
    };
    // The 5-byte file gets the same words as a missing one. The listing is compared after every
    // case, so a refusal that left an output behind would be caught at the case that did it.
    for (const Case& c : {Case{'c', "tiny", "File not exist"}, Case{'c', "missing", "File not exist"},
                          Case{'c', "locked", "File Locked"}, Case{'d', "free", "File not Locked"},
                          Case{'d', "missing", "File not exist"}, Case{'c', "", "File not exist"},
                          // A note that starts with the marker: too short, said as such by the run itself.
                          Case{'d', "locked", TQuarnel::MsgTooShortToOpen}}) {
        SCOPED_TRACE(c.input);
        q.SetFile_In(c.input);
        q.SetFile_Out("out");
        q.Execute(c.action);
        EXPECT_EQ(shown(), std::vector<std::string>{c.message});
        EXPECT_EQ(listDir("."), (std::vector<std::string>{"free", "locked", "tiny"}));
    }
    // An action that is neither 'c' nor 'd' shows no message at all.
    q.Execute('x');
    EXPECT_TRUE(shown().empty());
}

// Judged by the folder itself and the final name: through a link to the folder, or spelt with
// "./", it is still the output's (or the input's) own name, and refused before anything is written.
TEST_F(Operations, ABackupAimedAtTheOutputOrTheInputIsRefusedBeforeAnything) {
    writeAll("doc", "the plain text");
    encode("doc", "doc.Tessel");
    const std::string locked = readAll("doc.Tessel");
    ::mkdir("sub", 0755);
    // The link leads back to the scratch folder itself, so "sub/here/doc" and "doc" are one file
    // although their texts have nothing in common.
    ASSERT_EQ(::symlink(dir.path().c_str(), "sub/here"), 0);
    struct Case {
        std::string backupDir;
        std::string name;
        const char* message;
    };
    for (const Case& c :
         {Case{dir.path() + "/", "doc", TQuarnel::MsgBackupIsOutput}, Case{"./", "doc", TQuarnel::MsgBackupIsOutput},
          Case{"sub/here/", "doc", TQuarnel::MsgBackupIsOutput},
          Case{"sub/here/", "doc.Tessel", TQuarnel::MsgBackupIsInput}}) {
        SCOPED_TRACE(c.backupDir + c.name);
        box.texts.clear();
        q.SetBackup(true);
        q.SetBackupDir(c.backupDir);
        q.SetBackupFileName(c.name);
        q.SetFile_In("doc.Tessel");
        q.SetFile_Out("doc");
        const OperationResult result = q.Run('d');
        EXPECT_EQ(result.kind, OperationResult::Kind::Refused);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(readAll("doc.Tessel"), locked);
        // The encode above took "doc" away, so if it were listed now, either the backup or the
        // output would have been written.
        EXPECT_EQ(listDir("."), (std::vector<std::string>{"doc.Tessel", "sub"}));
    }
}

// The look for the marker comes after the backup when encoding, unlike the refusals that leave no
// trace. The copy is therefore there although the operation ends without an output.
TEST_F(Operations, EncodeOfALockedFileStillMakesTheBackupFirst) {
    writeAll("locked", "LOCKED and more");
    q.SetBackup(true);
    q.SetBackupDir(dir.path() + "/");
    q.SetBackupFileName("locked.Backup");
    encode("locked", "out");
    EXPECT_EQ(shown(), std::vector<std::string>{"File Locked"});
    EXPECT_EQ(readAll("locked.Backup"), "LOCKED and more");
}

// The two attempts fail at different layers, one at the outer check and one only under an outer
// layer that opened, yet show the same words. Neither may leave a half-decoded file or touch the
// locked one, so it is compared after both.
TEST_F(Operations, WrongKeysLeaveTheLockedFileAndNoOtherFile) {
    const std::string plain = randomBytes(70001, 9);
    writeAll("doc", plain);
    encode("doc", "doc.Tessel");
    const std::string locked = readAll("doc.Tessel");

    setKeyWords(q, "second", "first", "off1", "off2"); // parts swapped: the outer check fails
    decode("doc.Tessel", "doc");
    EXPECT_EQ(shown(), std::vector<std::string>{"Password incorrect"});
    EXPECT_EQ(listDir("."), std::vector<std::string>{"doc.Tessel"});

    setKeyWords(q, "wrong", "second", "off1", "off2"); // outer right, inner wrong
    decode("doc.Tessel", "doc");
    EXPECT_EQ(shown(), std::vector<std::string>{"Password incorrect"});
    EXPECT_EQ(listDir("."), std::vector<std::string>{"doc.Tessel"});
    EXPECT_EQ(readAll("doc.Tessel"), locked);
}

// Both directions are tried against a name already taken. The input has to survive too: without an
// output of its own, removing it would lose the data.
TEST_F(Operations, ExistingOutputIsNeverReplaced) {
    writeAll("doc", "the input text");
    writeAll("doc.Tessel", "somebody's file");
    encode("doc", "doc.Tessel");
    EXPECT_EQ(shown(), std::vector<std::string>{kInternal});
    EXPECT_EQ(readAll("doc"), "the input text");
    EXPECT_EQ(readAll("doc.Tessel"), "somebody's file");
    EXPECT_EQ(listDir("."), (std::vector<std::string>{"doc", "doc.Tessel"}));

    // This encode succeeds and removes "doc", so the decode that follows has only "doc.locked" as
    // its source, and that must still be there at the end.
    encode("doc", "doc.locked");
    decode("doc.locked", "doc.Tessel");
    EXPECT_EQ(shown(), std::vector<std::string>{kInternal});
    EXPECT_EQ(readAll("doc.Tessel"), "somebody's file");
    EXPECT_EQ(listDir("."), (std::vector<std::string>{"doc.Tessel", "doc.locked"}));
}

// Tessel names no scratch files, so no name beside the output is reserved for it.
TEST_F(Operations, FilesNamedTemporOrDummyGhostAreOrdinaryFiles) {
    writeAll("Tempor.ghost", "a user's file");
    writeAll("dummy.ghost", "another user's file");
    writeAll("doc", "contents of doc");
    encode("doc", "doc.Tessel");
    encode("dummy.ghost", "dummy.ghost.Tessel");
    decode("doc.Tessel", "doc");
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(listDir("."), (std::vector<std::string>{"Tempor.ghost", "doc", "dummy.ghost.Tessel"}));
    EXPECT_EQ(readAll("Tempor.ghost"), "a user's file");
    EXPECT_EQ(readAll("doc"), "contents of doc");
}

// One empty word out of the four is enough. The backup is switched on to show that not even its
// folder is made.
TEST_F(Operations, EmptyKeyWordsAreRefusedBeforeAnything) {
    writeAll("doc", "contents of doc");
    q.SetBackup(true);
    q.SetBackupDir(dir.path() + "/b/");
    q.SetBackupFileName("doc.Backup");
    q.SetOffSet2("");
    encode("doc", "doc.Tessel");
    EXPECT_EQ(shown(), std::vector<std::string>{TQuarnel::MsgKeyWordsMissing});
    EXPECT_EQ(listDir("."), std::vector<std::string>{"doc"});
}

// The key words and names must outlast a run, so that the same object can be used again without
// setting them anew.
TEST_F(Operations, ExecuteChangesNoProperty) {
    writeAll("doc", "contents of doc");
    q.SetOwner("Owner");
    q.SetSecurity(true);
    encode("doc", "doc.Tessel");
    EXPECT_EQ(q.File_In(), "doc");
    EXPECT_EQ(q.File_Out(), "doc.Tessel");
    EXPECT_EQ(q.Owner(), "Owner");
    EXPECT_EQ(q.Password1(), "first");
    EXPECT_EQ(q.OffSet2(), "off2");
    EXPECT_TRUE(q.Security());
    EXPECT_FALSE(q.Backup());
}

// Here the file keeps its name: the wipe alone is under test, not the removal. The inode shows
// that no new file took its place, and the odd size of 70001 makes sure the last, partial stretch
// is covered as well.
TEST_F(Operations, WipeOverwritesEveryByteInPlace) {
    writeAll("big", randomBytes(70001, 4));
    struct stat before {};
    ::stat("big", &before);
    q.WipeFile("big");
    struct stat after {};
    ::stat("big", &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same blocks, not a new file";
    EXPECT_EQ(readAll("big"), std::string(70001, '\0'));
}

// A file of 1 GiB that holds a few hundred bytes: only those are overwritten, the holes stay
// holes (zeros written there would fill a small disk).
TEST_F(Operations, WipeOverwritesOnlyTheDataOfASparseFile) {
    constexpr off_t kSize = off_t{1} << 30;
    constexpr off_t kMiddle = kSize / 2;
    {
        // Closed at the end of this block, before the wipe opens the file. Data is put at the
        // start and at 512 MiB, with a hole after each piece.
        const Descriptor fd(::open("sparse", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        ASSERT_GE(fd.get(), 0);
        ASSERT_EQ(::ftruncate(fd.get(), kSize), 0);
        const std::string words(300, 'w');
        ASSERT_EQ(::pwrite(fd.get(), words.data(), words.size(), 0), 300);
        ASSERT_EQ(::pwrite(fd.get(), words.data(), words.size(), kMiddle), 300);
    }
    struct stat before {};
    ASSERT_EQ(::stat("sparse", &before), 0);
    // st_blocks counts units of 512 bytes, so 1 GiB without holes is 2097152 of them. With that
    // many already in use there is nothing sparse to test.
    if (before.st_blocks * 512 >= kSize) {
        GTEST_SKIP() << "this file system keeps no holes";
    }
    q.WipeFile("sparse");
    struct stat after {};
    ASSERT_EQ(::stat("sparse", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, kSize);
    EXPECT_LE(after.st_blocks, before.st_blocks) << "the holes were filled";
    const Descriptor fd(::open("sparse", O_RDONLY | O_CLOEXEC));
    // Filled with 'x' so that zeros found later must have come from the file. The descriptor is a
    // new one, opened after the wipe.
    std::string read(300, 'x');
    for (const off_t at : {off_t{0}, kMiddle}) {
        ASSERT_EQ(::pread(fd.get(), read.data(), read.size(), at), 300);
        EXPECT_EQ(read, std::string(300, '\0')) << "at " << at;
    }
}

TEST_F(Operations, LinksAreRefusedBeforeAnythingIsWritten) {
    ASSERT_EQ(::mkdir("elsewhere", 0700), 0);
    writeAll("elsewhere/secret", "the plain secret");
    ASSERT_EQ(::symlink("elsewhere/secret", "link"), 0);
    writeAll("a", "shared plain data");
    ASSERT_EQ(::link("a", "b"), 0);
    q.SetSecurity(true);
    q.SetBackup(true);
    q.SetBackupDir(dir.path() + "/backup/");
    q.SetBackupFileName("copy");
    // Taken before the first attempt; comparing with it later shows that no output, backup folder
    // or scratch file was added.
    const std::vector<std::string> before = listDir(".");

    encode("link", "link.Tessel");
    EXPECT_EQ(shown(), std::vector<std::string>{TQuarnel::MsgSymbolicLink});
    EXPECT_NE(box.details.back().find("elsewhere/secret"), std::string::npos) << "names the target";
    encode("a", "a.Tessel");
    EXPECT_EQ(shown(), std::vector<std::string>{TQuarnel::MsgHardLinks});
    EXPECT_EQ(listDir("."), before);
    EXPECT_EQ(readAll("elsewhere/secret"), "the plain secret");
    EXPECT_EQ(readAll("b"), "shared plain data");

    // A locked file with another name: wiping it would wipe that name's data too.
    writeAll("plain", "plain text");
    q.SetBackup(false);
    // With the backup off and Security still on, this goes through and gives a locked file, which
    // then gets a second name.
    encode("plain", "plain.Tessel");
    ASSERT_EQ(::link("plain.Tessel", "also.Tessel"), 0);
    decode("plain.Tessel", "plain");
    EXPECT_EQ(shown(), (std::vector<std::string>{TQuarnel::MsgHardLinks}));
    EXPECT_FALSE(fileExists("plain"));
    EXPECT_EQ(readAll("also.Tessel"), readAll("plain.Tessel"));
}

TEST_F(Operations, ABackupThatCanNotBeMadeStopsTheOperation) {
    writeAll("doc", "the plain text");
    // A plain file stands where a folder is needed, so the folder can be neither made nor entered,
    // for root either.
    writeAll("blocker", "a file where the backup folder should be");
    q.SetBackup(true);
    q.SetBackupDir(dir.path() + "/blocker/");
    q.SetBackupFileName("copy");
    q.SetSecurity(true);
    encode("doc", "doc.Tessel");
    EXPECT_EQ(shown(), std::vector<std::string>{TQuarnel::MsgBackupFailedEncode});
    EXPECT_EQ(listDir("."), (std::vector<std::string>{"blocker", "doc"}));

    // The decode needs a locked file, and with the backup failing none could be made, so it is
    // switched off for this one encode.
    q.SetBackup(false);
    encode("doc", "doc.Tessel");
    const std::string locked = readAll("doc.Tessel");
    q.SetBackup(true);
    decode("doc.Tessel", "doc");
    EXPECT_EQ(shown(), std::vector<std::string>{TQuarnel::MsgBackupFailedDecode});
    EXPECT_EQ(listDir("."), (std::vector<std::string>{"blocker", "doc.Tessel"}));
    EXPECT_EQ(readAll("doc.Tessel"), locked);
}

// The change is made from the hook, when the output is finished and the input about to go.
// Destroying the input then would lose bytes that the output does not hold, so both files stay and
// the message says so.
TEST_F(Operations, AnInputChangedBeforeItIsDestroyedIsKeptWithTheOutput) {
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"appended", [] { std::ofstream("doc", std::ios::app) << "a line written meanwhile"; }},
        {"replaced",
         [] {
             writeAll("other", "a new file under the old name");
             ::rename("other", "doc");
         }},
    };
    // Removed instead: see Hostile.AnInputRemovedBySomeoneElseLeavesTheOutput.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll("doc", "the text as it was read");
        q.SetSecurity(true);
        q.SetBeforeDestroyHook(c.change);
        encode("doc", "doc.Tessel");
        // Cleared at once, since the decode below runs on the same object and would otherwise call
        // it again.
        q.SetBeforeDestroyHook(nullptr);
        EXPECT_EQ(shown(), std::vector<std::string>{TQuarnel::MsgChangedWhileEncoding});
        EXPECT_NE(box.details.back().find("both were kept"), std::string::npos);
        EXPECT_NE(readAll("doc").find(c.name == std::string("appended") ? "meanwhile" : "new file"), std::string::npos);
        // The output holds what was read.
        q.SetSecurity(false);
        // Besides proving the output, this removes "doc.Tessel", which the next case needs: an
        // existing output is never replaced.
        decode("doc.Tessel", "read");
        EXPECT_EQ(readAll("read"), "the text as it was read");
        ::unlink("read");
        ::unlink("doc");
    }
}

TEST_F(Operations, AnInputWrittenToWhileItIsReadIsKeptAndNothingIsWritten) {
    const std::string plain = randomBytes(std::size_t{3} * 1050000, 8);
    writeAll("doc", plain);
    // The progress function can be called many times; the flag keeps it to one added line, which
    // the last comparison expects. It is captured by reference and ends with this test body, so q
    // must run nothing after that.
    bool appended = false;
    q.SetProgress([&appended](std::uint64_t, std::uint64_t) {
        if (!appended) {
            appended = true;
            std::ofstream("doc", std::ios::app) << "a line written meanwhile";
        }
    });
    encode("doc", "doc.Tessel");
    EXPECT_EQ(shown(), std::vector<std::string>{TQuarnel::MsgChangedWhileEncoding});
    EXPECT_NE(box.details.back().find("nothing was written"), std::string::npos) << box.details.back();
    // Unlike a change found just before the input is destroyed, one found during reading leaves no
    // output: what was read may be a mixture of old and new bytes.
    EXPECT_EQ(listDir("."), std::vector<std::string>{"doc"});
    EXPECT_EQ(readAll("doc"), plain + "a line written meanwhile");
}

// The descriptor opened beforehand keeps the file's data reachable after its name is gone. Reading
// through it shows what the wipe left in place, which no look at the folder could.
TEST_F(Operations, SecurityOverwritesTheInputThroughItsDescriptorAfterTheName) {
    writeAll("doc", randomBytes(70001, 3));
    const int watcher = ::open("doc", O_RDONLY);
    ASSERT_GE(watcher, 0);
    q.SetSecurity(true);
    encode("doc", "doc.Tessel");
    EXPECT_TRUE(shown().empty());
    EXPECT_FALSE(fileExists("doc"));
    std::string seen(70001, 'x');
    EXPECT_EQ(::pread(watcher, seen.data(), seen.size(), 0), 70001);
    ::close(watcher);
    EXPECT_EQ(seen, std::string(70001, '\0'));
}

// The wipe fails: before its first zero (looking for the file's data) the input is whole and is
// given back, nothing done; from its first write on, which may have put zeros on it, the input
// goes and the words say its bytes may still be on the disk.
TEST_F(Operations, AWipeThatFailsSaysWhatIsLeft) {
    const std::string plain = randomBytes(3 * kBlockSize + 1, 4);
    q.SetSecurity(true);
    // The calls of the wipe's writes, counted in a run that fails none.
    std::vector<std::uint64_t> writes;
    bool movedAside = false;
    // A write to "doc" counts only once its removal has been seen, because only then does it
    // belong to the wipe. The observer holds references to locals here and is taken off again
    // after the run.
    FaultInjection::observe([&](Step step, const std::string& path) {
        movedAside = movedAside || (step == Step::Remove && path == "doc");
        if (movedAside && step == Step::Write && path == "doc") {
            writes.push_back(FaultInjection::calls());
        }
    });
    writeAll("doc", plain);
    // No call has number 0, so nothing fails, but the calls are still counted.
    FaultInjection::arm(0);
    encode("doc", "doc.Tessel");
    FaultInjection::observe(nullptr);
    ASSERT_GE(writes.size(), 2u);
    for (const bool beforeTheFirst : {true, false}) {
        SCOPED_TRACE(beforeTheFirst ? "before the first zero" : "at the first zero");
        ::unlink("doc.Tessel");
        writeAll("doc", plain);
        // Relies on the second run making the same calls in the same order as the counted one. If
        // the first zero was call 40, say, the two cases fail calls 39 and 40: the last moment at
        // which the input can be given back, and the first at which it can't.
        FaultInjection::arm(beforeTheFirst ? writes[0] - 1 : writes[0]);
        encode("doc", "doc.Tessel");
        FaultInjection::disarm();
        if (beforeTheFirst) {
            EXPECT_EQ(shown(), std::vector<std::string>{kInternal});
            EXPECT_EQ(listDir("."), std::vector<std::string>{"doc"});
            EXPECT_EQ(readAll("doc"), plain);
        } else {
            EXPECT_EQ(shown(), std::vector<std::string>{TQuarnel::MsgWipeFailed});
            EXPECT_EQ(listDir("."), std::vector<std::string>{"doc.Tessel"});
            expectUnlocksTo("doc.Tessel", plain);
        }
    }
}

// A folder that does not let the user remove the input: refused before anything is written.
// Run as another user, so that it holds for root too.
TEST_F(Operations, AnInputItsFolderWillNotLetGoIsRefusedAtOnce) {
    // The child runs as another user and has to be able to pass through the scratch folder to
    // reach the file.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    struct Case {
        const char* name;
        mode_t folderMode;
        bool ownFile;
    };
    // In a read-only folder even the file's owner can't remove a name. In a sticky one the folder
    // is writable for all, but a name can be removed only by the owner of the file or of the
    // folder, or by root.
    for (const Case& c : {Case{"read_only_folder", 0555, true}, Case{"sticky_folder_of_another", 01777, false}}) {
        for (const bool security : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (security ? " with Security" : ""));
            ASSERT_EQ(::mkdir("folder", 0755), 0);
            writeAll("folder/doc", "the plain text");
            ::chmod("folder/doc", 0666);
            // Root would be stopped by neither folder, so under root the child takes an ordinary
            // user's number. The file is open to all for reading and writing, which leaves the
            // folder as the only obstacle.
            const uid_t other = ::geteuid() == 0 ? 65534 : ::geteuid();
            if (c.ownFile && ::geteuid() == 0) {
                ASSERT_EQ(::chown("folder/doc", other, other), 0);
            }
            ::chmod("folder", c.folderMode);
            if (::geteuid() != 0 && !c.ownFile) {
                GTEST_SKIP() << "needs root to give the file to another user";
            }
            const int status = inChild([&] {
                // The group goes first: after setuid() the process no longer has the right to
                // change it.
                if (::geteuid() == 0 && (::setgid(other) != 0 || ::setuid(other) != 0)) {
                    return 77;
                }
                RecordingInfoBox childBox;
                TQuarnel child(childBox);
                setKeyWords(child, "first", "second", "off1", "off2");
                child.SetSecurity(security);
                child.SetFile_In("folder/doc");
                child.SetFile_Out("doc.Tessel");
                ::chdir(dir.path().c_str());
                child.Execute('c');
                return childBox.texts == std::vector<std::string>{TQuarnel::MsgNotRemovable} ? 0 : 1;
            });
            ::chmod("folder", 0755);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(readAll("folder/doc"), "the plain text");
            EXPECT_EQ(listDir("."), std::vector<std::string>{"folder"});
            // The folder's mode was put back before this, as its contents can't be removed while
            // it is read-only. The next round makes it anew.
            std::filesystem::remove_all("folder");
        }
    }
}

// Ends the process at every call of the file layer in turn, as a kill or a power cut would.
// Whatever the moment, the user's data is on the disk, whole, and nothing of ours is left.
TEST_F(Operations, ACrashAtAnyStepLosesNothingAndLeavesNothing) {
    const std::string plain = randomBytes(2 * kBlockSize + 5, 21);
    for (const bool decoding : {false, true}) {
        const std::string in = decoding ? "doc.Tessel" : "doc";
        const std::string out = decoding ? "doc" : "doc.Tessel";
        // Locks the file once without faults, to have a locked original for the decoding round.
        // The encode removes "doc", and the new file is unlinked, so the sweep starts without
        // either.
        writeAll("doc", plain);
        encode("doc", "doc.Tessel");
        const std::string locked = readAll("doc.Tessel");
        ::unlink("doc.Tessel");
        const std::string original = decoding ? locked : plain;
        // The first function prepares the folder and runs the operation that ends at call n; the
        // second inspects what is left. It has to hold for every n, up to the run in which no
        // crash comes.
        crashEachCallInTurn(
            decoding ? "decode, crash at call " : "encode, crash at call ", 500,
            [&](std::uint64_t n) {
                ::unlink(out.c_str());
                std::filesystem::remove_all("backup");
                writeAll(in, original);
                q.SetBackup(true);
                q.SetBackupDir(dir.path() + "/backup/");
                q.SetBackupFileName("copy");
                q.SetSecurity(true);
                // Armed last, so that the count begins with the operation and not with the
                // preparation.
                FaultInjection::armCrash(n);
                decoding ? decode(in, out) : encode(in, out);
                return 0;
            },
            [&](std::uint64_t n, bool crashed) {
                for (const std::string& name : listDir(".")) {
                    // Killed between moving the input's name aside and removing it: the input is
                    // kept under our hidden name, beside the complete output, whole or overwritten
                    // from its start as far as the wipe came.
                    if (isScratchName(name)) {
                        // Zeros up to some point and the original from there on, which is how a
                        // wipe cut short leaves the file. It is acceptable only because the
                        // complete output is already there.
                        EXPECT_TRUE(overwrittenFromStart(readAll(name), original)) << name;
                        EXPECT_TRUE(fileExists(out)) << name;
                        ::unlink(name.c_str());
                        continue;
                    }
                    EXPECT_TRUE(name == in || name == out || name == "backup") << name;
                }
                // The folder may be there and still be empty. A copy that has its name must be
                // whole, whatever the moment of the crash.
                if (fileExists("backup")) {
                    for (const std::string& name : listDir("backup")) {
                        EXPECT_EQ(name, "copy");
                        EXPECT_EQ(readAll("backup/copy"), original);
                    }
                }
                // The wipe begins only after the name was moved aside, so a file still under the
                // input's own name has not lost a byte.
                if (fileExists(in)) {
                    EXPECT_EQ(readAll(in), original);
                } else {
                    ASSERT_TRUE(fileExists(out)) << "neither input nor output is left";
                }
                if (fileExists(out) && decoding) {
                    EXPECT_EQ(readAll(out), plain);
                } else if (fileExists(out)) {
                    expectUnlocksTo(out, plain);
                }
                if (!crashed) {
                    // Keeps the sweep from passing without testing much: a run that got through
                    // this early would mean that hardly any call was ever made to crash.
                    EXPECT_GT(n, 10u);
                }
            });
        // A fatal assertion inside a lambda returns from that lambda only, so the test has to stop
        // itself here.
        ASSERT_FALSE(HasFatalFailure());
    }
}

// Five operations at once in one folder never disturb each other.
TEST_F(Operations, OperationsAtOnceInOneFolderAllSucceed) {
    constexpr int kRuns = 5;
    for (int i = 0; i < kRuns; ++i) {
        // Sizes and contents differ from file to file, so data that ended up in another
        // operation's output would show. The same arguments give the same bytes again, which is
        // what the last loop compares with.
        writeAll("doc" + std::to_string(i),
                 randomBytes(300000 + static_cast<std::size_t>(i), static_cast<std::uint32_t>(i)));
    }
    for (const char action : {'c', 'd'}) {
        std::vector<pid_t> children;
        for (int i = 0; i < kRuns; ++i) {
            // Empties the output buffers before the fork; otherwise both processes would hold the
            // same pending text and it could be printed twice.
            std::fflush(nullptr);
            const pid_t child = ::fork();
            // The child works on its own copy of q and box. It leaves through _exit(), which runs
            // no destructors, so it doesn't clear away the scratch folder that the others are
            // still using.
            if (child == 0) {
                const std::string name = "doc" + std::to_string(i);
                q.SetFile_In(action == 'c' ? name : name + ".Tessel");
                q.SetFile_Out(action == 'c' ? name + ".Tessel" : name);
                q.Execute(action);
                ::_exit(box.texts.empty() ? 0 : 1);
            }
            children.push_back(child);
        }
        for (const pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }
    // After both rounds just the five plain files may be left: no locked file and no scratch file.
    ASSERT_EQ(listDir(".").size(), static_cast<std::size_t>(kRuns));
    for (int i = 0; i < kRuns; ++i) {
        EXPECT_EQ(readAll("doc" + std::to_string(i)),
                  randomBytes(300000 + static_cast<std::size_t>(i), static_cast<std::uint32_t>(i)));
    }
}

// Fails every call of the file layer in turn, until a run makes none fail. Whatever failed, the
// user's data must be whole: the input as it was, or a complete output that gives it back.
struct FaultCase {
    const char* name;
    bool decode;
    bool backup;
    bool security;
    // As on a file system without anonymous files: new files take a name of their own first.
    bool ownNames = false;
    bool strong = false;
};

// WithParamInterface adds the parameter alone. Operations is already a gtest fixture, and
// TestWithParam would bring in a second Test base.
class FaultInjectionSweep : public Operations, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultInjectionSweep, EveryFailureKeepsTheDataWhole) {
    const FaultCase c = GetParam();
    // Static, so it also governs the preparing encode below; TearDown() switches it off again.
    NewFile::useOwnNamesOnly(c.ownNames);
    q.SetStrong(c.strong);
    const std::string plain = randomBytes(2 * kBlockSize + 77, 11);
    const std::string in = c.decode ? "doc.Tessel" : "doc";
    const std::string out = c.decode ? "doc" : "doc.Tessel";
    std::string original = plain;
    // The locked input is made with no fault armed and before backup and Security are set. The
    // strong setting is already on, so a strong case decodes a strong file.
    if (c.decode) {
        writeAll("doc", plain);
        encode("doc", "doc.Tessel");
        ASSERT_TRUE(shown().empty());
        original = readAll("doc.Tessel");
    }
    q.SetBackup(c.backup);
    q.SetBackupDir(dir.path() + "/backup/");
    q.SetBackupFileName("copy");
    q.SetSecurity(c.security);

    // n goes up until a run ends without the fault having fired, which means the operation makes
    // fewer than n calls. Every run starts from the original input and no output, and is judged by
    // the same checks.
    failEachCallInTurn(
        "failing call ", 500,
        [&](std::uint64_t n) {
            writeAll(in, original);
            ::unlink(out.c_str());
            FaultInjection::arm(n);
            c.decode ? decode(in, out) : encode(in, out);
        },
        [&](std::uint64_t n, bool fired) {
            // Taken out first, so that the checks see this run's messages and the next run begins
            // with an empty list.
            const std::vector<std::string> messages = shown();
            // The run ends here: its records go.
            runRecord::endRun();

            // Nothing of ours is left: no unnamed file got a name, no partial backup. Only an input
            // overwritten already that could not be removed stays, under our name, and is said.
            for (const std::string& name : listDir(".")) {
                if (runRecord::isRecordName(name) &&
                    messages == std::vector<std::string>{TQuarnel::MsgWipedNotRemoved}) {
                    // Kept while a name it lists is left, for a later run to clean up.
                    ::unlink(name.c_str());
                    continue;
                }
                if (isScratchName(name) && messages == std::vector<std::string>{TQuarnel::MsgWipedNotRemoved}) {
                    // Only a wholly overwritten input may stay under a scratch name. If it still
                    // held data, the message that it was wiped would be untrue.
                    EXPECT_EQ(readAll(name), std::string(original.size(), '\0')) << name;
                    ::unlink(name.c_str());
                    continue;
                }
                EXPECT_TRUE(name == in || name == out || name == "backup") << name;
            }
            if (fileExists("backup")) {
                for (const std::string& name : listDir("backup")) {
                    EXPECT_EQ(name, "copy");
                }
            }
            // There is no allowance for a partial output: whenever its name exists, it must give
            // back everything, even after a failure.
            if (fileExists(out)) {
                // The output is complete: decoding (or encoding) it back must give what we started from.
                if (c.decode) {
                    EXPECT_EQ(readAll(out), plain);
                } else if (c.strong) {
                    expectStrongUnlocksTo(out, plain);
                } else {
                    expectUnlocksTo(out, plain);
                }
            } else {
                // Fatal, as there would be no file to read on the next line.
                ASSERT_TRUE(fileExists(in)) << "neither input nor output is left";
                EXPECT_EQ(readAll(in), original);
            }
            // The run that met no fault has to show plain success: no message, the input gone and
            // the backup whole. It returns here because the checks below are about failures.
            if (!fired) {
                EXPECT_TRUE(messages.empty());
                EXPECT_FALSE(fileExists(in));
                if (c.backup) {
                    EXPECT_EQ(readAll("backup/copy"), original);
                }
                EXPECT_GT(n, 10u);
                return;
            }
            // A failure before the input was touched leaves things as they were: no output.
            if (fired && fileExists(in)) {
                EXPECT_FALSE(fileExists(out)) << (messages.empty() ? "" : messages.back()) << " / "
                                              << (box.details.empty() ? "" : box.details.back());
            }
            // Every failure that leaves the input as it was is reported; a backup asked for exists
            // whenever the input is gone.
            if (fileExists(in) && readAll(in) == original && !fileExists(out)) {
                // Some faults do no harm and may pass without a word, but then the output is
                // there. The input unchanged and no output means the work was not done, and that
                // must be said.
                EXPECT_FALSE(messages.empty());
            }
            if (c.backup && !fileExists(in)) {
                EXPECT_EQ(readAll("backup/copy"), original);
            }
        });
}

// After the name the values follow the order of the fields: decode, backup, security, ownNames,
// strong. So "encode_strong" locks with backup, wipe and strong but with anonymous new files. A
// field inserted among them would shift the meaning of every row.
INSTANTIATE_TEST_SUITE_P(Operations, FaultInjectionSweep,
                         ::testing::Values(FaultCase{"encode", false, false, false},
                                           FaultCase{"encode_backup_wipe", false, true, true},
                                           FaultCase{"decode", true, false, false},
                                           FaultCase{"decode_backup_wipe", true, true, true},
                                           FaultCase{"encode_own_names", false, true, true, true},
                                           FaultCase{"decode_own_names", true, true, true, true},
                                           FaultCase{"encode_strong", false, true, true, false, true},
                                           FaultCase{"decode_strong", true, true, true, false, true},
                                           FaultCase{"decode_strong_own_names", true, true, true, true, true}),
                         [](const auto& row) { return std::string(row.param.name); });

// A disk that holds the input but not a locked copy beside it: the encode must fail cleanly and
// say why.
TEST(OperationsDiskFull, NothingIsLostAndNoNewFileIsLeft) {
    ScratchDir scratch;
    // A separate process, because leaving the mount namespace changes the whole process and can't
    // simply be undone for the tests that follow.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // In a private mount namespace, so the small file system is seen by this child only.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tessel-test", scratch.path().c_str(), "tmpfs", 0, "size=256k") != 0) {
            ::_exit(77);
        }
        // gtest assertions made in the child would not reach the parent, so failed checks are
        // counted and handed back as the exit status.
        int failures = 0;
        // The folder is entered again after the mount: a working directory set earlier goes on
        // meaning the folder underneath.
        try {
            ::chdir(scratch.path().c_str());
            // 150 KiB fits into the 256 KiB file system, but at most 106 KiB remain, too little
            // for an output that is at least as long as its input.
            const std::string plain = randomBytes(std::size_t{150} * 1024, 2);
            writeAll("doc", plain);
            RecordingInfoBox box;
            TQuarnel q(box);
            q.SetFile_In("doc");
            q.SetFile_Out("doc.Tessel");
            q.Execute('c');
            failures += box.texts != std::vector<std::string>{kInternal};
            // The size is tested first, so the entry is read only if there is exactly one. The
            // system's own words for a full disk have to be among the details.
            failures += box.details.size() != 1 || box.details[0].find("No space left") == std::string::npos;
            failures += readAll("doc") != plain;
            failures += listDir(".") != std::vector<std::string>{"doc"};
        } catch (...) {
            // Far above the four checks that can be counted, so an exception can be told from
            // failed checks.
            failures = 100;
        }
        ::_exit(failures);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The status the child uses when it could not set up its file system, which usually takes
    // root. Nothing was tested then, so the result is a skip and not a pass.
    if (WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "mounting a small file system is not allowed here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks in the child";
}

} // namespace
} // namespace tessel
