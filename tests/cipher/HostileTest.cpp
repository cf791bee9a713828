// What another user or program can do to a file while Tessel works on it, and what Tessel does
// with files it can't trust: each name is looked up once, and a damaged locked file is never
// taken for a whole one.
#include "Quarnel.h"
#include "TestSupport.h"
#include "files/FileLayer.h"
#include "fixed/Integrity.h"
#include "words/Sentences.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tessel {
namespace {

using namespace test;
using Kind = OperationResult::Kind;

class Hostile : public ::testing::Test {
protected:
    ScratchDir dir;
    RecordingInfoBox box;
    TQuarnel q{box};

    void SetUp() override { setKeyWords(q, "first", "second", "off1", "off2"); }

    OperationResult run(char action, const std::string& in, const std::string& out) {
        q.SetFile_In(in);
        q.SetFile_Out(out);
        return q.Run(action);
    }
};

// An editor's save renames a new file onto the input's name just before it is removed: that file
// is put back, not deleted, and both it and the new output are kept.
TEST_F(Hostile, AFileRenamedOntoTheInputAtItsRemovalIsKept) {
    writeAll("doc", "what was read");
    writeAll("saved", "what the editor saved");
    q.SetBeforeDestroyHook([] { ASSERT_EQ(::rename("saved", "doc"), 0); });
    const OperationResult result = run('c', "doc", "doc.Tessel");
    EXPECT_EQ(result.kind, Kind::Failed);
    EXPECT_EQ(result.message, TQuarnel::MsgChangedWhileEncoding);
    EXPECT_EQ(readAll("doc"), "what the editor saved");
    EXPECT_TRUE(fileExists("doc.Tessel"));
    EXPECT_EQ(listDir("."), (std::vector<std::string>{"doc", "doc.Tessel"}));
}

// A log writer that keeps its descriptor appends while the input is destroyed: what it wrote is
// in no output, so it is kept (its own name given back where nothing was overwritten, a name that
// says so where zeros were), or, written as the name went, at least said; never "done".
TEST_F(Hostile, AWriterAppendingWhileTheInputIsDestroyedLosesNothingUntold) {
    struct Case {
        const char* name;
        bool security;
        // Appends at the first call about the input after its move aside, or at its removal; or
        // writes over its first bytes (zeros already) at the wipe's second write.
        bool atRemoval;
        std::vector<std::string> left;
        bool inPlace = false;
    };
    const std::string read = randomBytes(3 * kBlockSize + 11, 5);
    const std::string record = "a record written meanwhile\n";
    const Case cases[] = {
        {"before its removal", false, false, {"doc", "doc.Tessel"}},
        {"while it is overwritten", true, false, {"doc.Tessel", "doc.changed"}},
        {"as it is removed", true, true, {"doc.Tessel"}},
        {"in place while it is overwritten", true, false, {"doc.Tessel", "doc.changed"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll("doc", read);
        const int writer = ::open("doc", c.inPlace ? O_WRONLY : O_WRONLY | O_APPEND);
        ASSERT_GE(writer, 0);
        bool movedAside = false;
        bool appended = false;
        int wipeWrites = 0;
        FaultInjection::observe([&](Step step, const std::string& path) {
            const bool aside = isScratchName(path);
            if (appended || !(movedAside || (step == Step::Remove && path == "doc"))) {
                return;
            }
            if (!movedAside) {
                movedAside = true;
            } else if (c.inPlace     ? step == Step::Write && path == "doc" && ++wipeWrites == 2
                       : c.atRemoval ? step == Step::Remove && aside
                                     : path == "doc") {
                appended = ::write(writer, record.data(), record.size()) == static_cast<ssize_t>(record.size());
            }
        });
        q.SetSecurity(c.security);
        const OperationResult result = run('c', "doc", "doc.Tessel");
        FaultInjection::observe(nullptr);
        ::close(writer);
        ASSERT_TRUE(appended);
        EXPECT_EQ(result.kind, Kind::Failed);
        EXPECT_EQ(result.message, TQuarnel::MsgChangedWhileEncoding);
        EXPECT_EQ(listDir("."), c.left) << result.detail();
        if (c.inPlace) {
            EXPECT_EQ(readAll("doc.changed"), record + std::string(read.size() - record.size(), '\0'));
        } else if (c.left.back() == "doc.changed") {
            EXPECT_EQ(readAll("doc.changed"), std::string(read.size(), '\0') + record);
        } else if (c.left.front() == "doc") {
            EXPECT_EQ(readAll("doc"), read + record);
        } else {
            EXPECT_NE(result.detail().find("went with it"), std::string::npos) << result.detail();
        }
        q.SetSecurity(false);
        EXPECT_EQ(run('d', "doc.Tessel", "opened").kind, Kind::Done);
        EXPECT_EQ(readAll("opened"), read);
        for (const std::string& name : listDir(".")) {
            ::unlink(name.c_str());
        }
    }
}

// Removed by someone else before our removal: the finished output is all there is, and stays.
TEST_F(Hostile, AnInputRemovedBySomeoneElseLeavesTheOutput) {
    writeAll("doc", "the words");
    q.SetBeforeDestroyHook([] { ASSERT_EQ(::unlink("doc"), 0); });
    const OperationResult result = run('c', "doc", "doc.Tessel");
    EXPECT_EQ(result.kind, Kind::DoneWithWarning);
    EXPECT_EQ(result.message, TQuarnel::MsgInputGone);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->errorNumber, ENOENT);
    EXPECT_EQ(listDir("."), std::vector<std::string>{"doc.Tessel"});
}

// A sub-folder swapped for a link after the folder was opened: the operation still works in the
// folder it holds, and nothing outside it is touched.
TEST_F(Hostile, AFolderSwappedForALinkAfterItWasOpenedRedirectsNothing) {
    ::mkdir("tree", 0755);
    ::mkdir("tree/sub", 0755);
    ::mkdir("elsewhere", 0755);
    writeAll("tree/sub/f.txt", "inside the tree");
    writeAll("elsewhere/f.txt", "outside the tree");
    const Folder tree = Folder::current().child("tree");
    auto sub = std::make_shared<const Folder>(tree.child("sub"));
    ASSERT_EQ(::rename("tree/sub", "tree/moved"), 0);
    ASSERT_EQ(::symlink("../elsewhere", "tree/sub"), 0);
    q.SetFolder(sub);
    const OperationResult result = run('c', "f.txt", "f.txt.Tessel");
    EXPECT_EQ(result.kind, Kind::Done);
    EXPECT_EQ(readAll("elsewhere/f.txt"), "outside the tree");
    EXPECT_EQ(listDir("elsewhere"), std::vector<std::string>{"f.txt"});
    EXPECT_EQ(listDir("tree/moved"), std::vector<std::string>{"f.txt.Tessel"});
}

// The new file keeps the input's dates, both ways.
TEST_F(Hostile, DatesSurviveLockAndOpen) {
    writeAll("doc", "dated words");
    const struct timespec times[2] = {{1000000000, 123}, {1200000000, 456}};
    ASSERT_EQ(::utimensat(AT_FDCWD, "doc", times, 0), 0);
    const OperationResult locked = run('c', "doc", "doc.Tessel");
    ASSERT_EQ(locked.kind, Kind::Done) << locked.message << locked.detail();
    const OperationResult opened = run('d', "doc.Tessel", "doc");
    ASSERT_EQ(opened.kind, Kind::Done) << opened.message << opened.detail();
    struct stat info {};
    ASSERT_EQ(::stat("doc", &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(info.st_mtim.tv_nsec, 456);
    EXPECT_EQ(info.st_atim.tv_sec, 1000000000);
}

// Root locking a user's set-id program keeps it the user's; a file it can't give back to its
// owner loses its set-id bits, as cp does.
TEST_F(Hostile, OwnersAreKeptAndSetIdBitsOnlyWithThem) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root: only root can give a file to another user";
    }
    const uid_t nobody = 65534;
    ::chmod(dir.path().c_str(), 0777);
    writeAll("prog", "#!/bin/sh\necho hi\n");
    ASSERT_EQ(::chown("prog", nobody, nobody), 0);
    ASSERT_EQ(::chmod("prog", 04755), 0);
    ASSERT_EQ(run('c', "prog", "prog.Tessel").kind, Kind::Done);
    ASSERT_EQ(run('d', "prog.Tessel", "prog").kind, Kind::Done);
    struct stat info {};
    ASSERT_EQ(::stat("prog", &info), 0);
    EXPECT_EQ(info.st_uid, nobody);
    EXPECT_EQ(info.st_gid, nobody);
    EXPECT_EQ(info.st_mode & 07777, 04755u);

    // Root's set-id file locked by nobody (who may write it and its folder) can't stay root's:
    // the lock is nobody's, without the bit.
    writeAll("rootprog", "#!/bin/sh\n");
    ASSERT_EQ(::chmod("rootprog", 04777), 0);
    const int status = inChild([&] {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            return 2;
        }
        RecordingInfoBox childBox;
        TQuarnel child(childBox);
        setKeyWords(child, "first", "second", "off1", "off2");
        child.SetFile_In("rootprog");
        child.SetFile_Out("rootprog.Tessel");
        return child.Run('c').kind == Kind::Done ? 0 : 1;
    });
    ASSERT_EQ(status, 0);
    ASSERT_EQ(::stat("rootprog.Tessel", &info), 0);
    EXPECT_EQ(info.st_uid, nobody);
    EXPECT_EQ(info.st_mode & 07777, 0777u);
}

// chattr +i / +a on the file or its folder: refused before anything is written, with the reason.
TEST_F(Hostile, ImmutableAndAppendOnlyAreRefusedBeforeAnything) {
    writeAll("doc", "kept as it was");
    ::mkdir("folder", 0755);
    writeAll("folder/doc", "kept as it was");
    const auto setFlags = [](const char* path, sys::Protection protection) {
        const Descriptor fd(::open(path, O_RDONLY | O_CLOEXEC));
        return fd.get() >= 0 && sys::setProtection(fd.get(), protection);
    };
    if (!setFlags("folder", sys::Protection::AppendOnly)) {
        GTEST_SKIP() << "this file system or user can't set inode flags (needs root on ext4, xfs, btrfs)";
    }
    const OperationResult inFolder = run('c', "folder/doc", "folder/doc.Tessel");
    setFlags("folder", sys::Protection::None);
    EXPECT_EQ(inFolder.kind, Kind::Refused);
    EXPECT_EQ(inFolder.message, TQuarnel::MsgNotRemovable) << inFolder.detail();
    EXPECT_NE(inFolder.detail().find("append-only"), std::string::npos) << inFolder.detail();

    ASSERT_TRUE(setFlags("doc", sys::Protection::Immutable));
    const OperationResult immutable = run('c', "doc", "doc.Tessel");
    setFlags("doc", sys::Protection::None);
    EXPECT_EQ(immutable.kind, Kind::Refused);
    EXPECT_EQ(immutable.message, TQuarnel::MsgFileNotExist);
    EXPECT_NE(immutable.detail().find("immutable"), std::string::npos) << immutable.detail();
    EXPECT_EQ(listDir("."), (std::vector<std::string>{"doc", "folder"}));
    EXPECT_EQ(listDir("folder"), std::vector<std::string>{"doc"});
}

// "File not exist" says why.
TEST_F(Hostile, AnUnusableInputSaysWhy) {
    writeAll("tiny", "abc");
    ::mkdir("folder", 0755);
    ::mkfifo("pipe", 0600);
    struct Case {
        const char* name;
        const char* why;
    };
    for (const Case& c : {Case{"missing", "no such file"}, Case{"tiny", "shorter than 6 bytes"},
                          Case{"folder", "a folder"}, Case{"pipe", "not a regular file"}, Case{"", "no file"}}) {
        const OperationResult result = run('c', c.name, "out");
        EXPECT_EQ(result.message, TQuarnel::MsgFileNotExist) << c.name;
        EXPECT_NE(result.detail().find(c.why), std::string::npos) << c.name << ": " << result.detail();
    }
}

// A locked file damaged after it was locked is refused as damaged, kept, and nothing is written,
// wherever the damage is: its key-check bytes and marker are judged only after its length and
// checksum. One that carries no checksum opens as before and says it could not be checked; one
// whose checksum can't be read opens with a warning saying so.
TEST_F(Hostile, ADamagedLockedFileIsNeverOpenedAsWhole) {
    const std::string plain = randomBytes(70000, 3);
    writeAll("doc", plain);
    ASSERT_EQ(run('c', "doc", "doc.Tessel").integrity, OperationResult::Integrity::Recorded);
    const std::string locked = readAll("doc.Tessel");
    char record[256] = {};
    const ssize_t recordSize = ::getxattr("doc.Tessel", kIntegrityAttribute, record, sizeof record);
    ASSERT_GT(recordSize, 0);
    const std::string kept(record, static_cast<std::size_t>(recordSize));

    struct Case {
        const char* name;
        std::function<std::string(std::string)> damage;
        /// The attribute stored beside it; empty: none.
        std::string record;
        Kind kind;
        const char* message;
    };
    const auto flip = [](std::size_t at) {
        return [at](std::string bytes) {
            bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
            return bytes;
        };
    };
    const auto cut = [](std::size_t size) { return [size](const std::string& b) { return b.substr(0, size); }; };
    const auto whole = [](const std::string& b) { return b; };
    const std::vector<Case> cases{
        {"marker", flip(0), kept, Kind::Refused, TQuarnel::MsgDamaged},
        {"owner field", flip(10), kept, Kind::Refused, TQuarnel::MsgDamaged},
        {"outer key check A", flip(27), kept, Kind::Refused, TQuarnel::MsgDamaged},
        {"outer key check B", flip(28), kept, Kind::Refused, TQuarnel::MsgDamaged},
        {"inner key check A", flip(56), kept, Kind::Refused, TQuarnel::MsgDamaged},
        {"inner key check B", flip(57), kept, Kind::Refused, TQuarnel::MsgDamaged},
        {"body", flip(40000), kept, Kind::Refused, TQuarnel::MsgDamaged},
        {"last byte", flip(locked.size() - 1), kept, Kind::Refused, TQuarnel::MsgDamaged},
        {"cut by one", cut(locked.size() - 1), kept, Kind::Refused, TQuarnel::MsgDamaged},
        {"cut inside the headers", cut(40), kept, Kind::Refused, TQuarnel::MsgDamaged},
        {"cut inside the marker", cut(3), kept, Kind::Refused, TQuarnel::MsgDamaged},
        {"appended", [](const std::string& b) { return b + "x"; }, kept, Kind::Refused, TQuarnel::MsgDamaged},
        // Without a record nothing tells damage from wrong key words or a file never locked.
        {"key check without a record", flip(27), "", Kind::Refused, TQuarnel::MsgPasswordIncorrect},
        {"marker without a record", flip(0), "", Kind::Refused, TQuarnel::MsgFileNotLocked},
        {"no record", whole, "", Kind::Done, ""},
        {"record of a later version", whole, "v2 xxh3-128 " + kept.substr(12), Kind::DoneWithWarning,
         TQuarnel::MsgChecksumUnreadable},
        {"record of an unknown algorithm", whole, "v1 sha-256 " + kept.substr(12), Kind::DoneWithWarning,
         TQuarnel::MsgChecksumUnreadable},
        {"malformed record", whole, "v1 xxh3-128 zz", Kind::DoneWithWarning, TQuarnel::MsgChecksumUnreadable},
        {"oversized record", whole, kept + std::string(1000, ' '), Kind::DoneWithWarning,
         TQuarnel::MsgChecksumUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll("doc.Tessel", c.damage(locked));
        if (!c.record.empty()) {
            ASSERT_EQ(::setxattr("doc.Tessel", kIntegrityAttribute, c.record.data(), c.record.size(), 0), 0);
        } else {
            ::removexattr("doc.Tessel", kIntegrityAttribute);
        }
        const OperationResult result = run('d', "doc.Tessel", "doc");
        EXPECT_EQ(result.kind, c.kind) << result.message << ": " << result.detail();
        EXPECT_EQ(result.message, c.message) << result.detail();
        if (c.kind == Kind::Refused) {
            EXPECT_EQ(readAll("doc.Tessel"), c.damage(locked));
            EXPECT_EQ(listDir("."), std::vector<std::string>{"doc.Tessel"});
        } else {
            EXPECT_EQ(result.integrity, c.record.empty() ? OperationResult::Integrity::Unchecked
                                                         : OperationResult::Integrity::Unreadable);
            EXPECT_EQ(readAll("doc"), plain);
            ::unlink("doc");
        }
    }
}

// Cancelled while the stream runs: the input is as it was and no other file is there, for both
// directions; the check is no longer asked once the input is being destroyed.
TEST_F(Hostile, CancellingLeavesEverythingAsItWas) {
    const std::string plain = randomBytes(std::size_t{3} * 1050000, 4);
    writeAll("doc", plain);
    ASSERT_EQ(run('c', "doc", "doc.Tessel").kind, Kind::Done);
    const std::string locked = readAll("doc.Tessel");
    int asked = 0;
    q.SetCancelCheck([&asked] { return ++asked > 1; });
    q.SetSecurity(true);
    const OperationResult result = run('d', "doc.Tessel", "doc");
    EXPECT_EQ(result.kind, Kind::Cancelled);
    EXPECT_EQ(readAll("doc.Tessel"), locked);
    EXPECT_EQ(listDir("."), std::vector<std::string>{"doc.Tessel"});
}

struct BackupCancel {
    const char* name;
    char action;
    // The cancel is asked for once this file is there ("" at once): the copy is under way, or
    // was made before the cancel.
    const char* askedOnce;
    bool copyStays;
};

class HostileBackupCancel : public Hostile, public ::testing::WithParamInterface<BackupCancel> {};

// The backup copy is a phase of the operation: a cancel while it is written leaves no copy, and
// one after it leaves the copy, which the outcome says was made.
TEST_P(HostileBackupCancel, LeavesExactlyWhatItSays) {
    const BackupCancel& c = GetParam();
    const std::string plain = randomBytes(std::size_t{3} * 1050000, 9);
    writeAll("doc", plain);
    ASSERT_EQ(::mkdir("copies", 0755), 0);
    if (c.action == 'd') {
        ASSERT_EQ(run('c', "doc", "doc.Tessel").kind, Kind::Done);
    }
    const std::string input = c.action == 'c' ? "doc" : "doc.Tessel";
    const std::string before = readAll(input);
    q.SetBackup(true);
    q.SetBackupDir("copies/");
    q.SetBackupFileName("kept");
    std::uint64_t lastDone = 0;
    std::uint64_t lastTotal = 0;
    q.SetProgress([&](std::uint64_t done, std::uint64_t total) {
        EXPECT_GE(done, lastDone) << "progress never goes back";
        lastDone = done;
        lastTotal = total;
    });
    q.SetCancelCheck([&c] { return *c.askedOnce == '\0' || fileExists(c.askedOnce); });
    const OperationResult result = run(c.action, input, c.action == 'c' ? "doc.Tessel" : "doc");
    EXPECT_EQ(result.kind, Kind::Cancelled);
    EXPECT_EQ(result.backupMade, c.copyStays);
    EXPECT_EQ(readAll(input), before);
    EXPECT_EQ(listDir("."), (std::vector<std::string>{"copies", input}));
    EXPECT_EQ(listDir("copies"), c.copyStays ? std::vector<std::string>{"kept"} : std::vector<std::string>{});
    if (c.copyStays) {
        EXPECT_EQ(readAll("copies/kept"), before);
        EXPECT_EQ(cancelledLine("doc", result),
                  "\"doc\" is as it was; its copy \"" + result.backupPath + "\" made before the cancel stays");
    } else {
        EXPECT_EQ(cancelledLine("doc", result), "nothing was changed");
    }
    // The copy is counted: the progress reached the size of the file before the cancel came.
    EXPECT_GE(lastTotal, plain.size());
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileBackupCancel,
                         ::testing::Values(BackupCancel{"EncodeWhileCopying", 'c', "", false},
                                           BackupCancel{"EncodeAfterTheCopy", 'c', "copies/kept", true},
                                           // The new file is named before Decode copies the locked one; it goes again.
                                           BackupCancel{"DecodeWhileCopying", 'd', "doc", false}),
                         [](const ::testing::TestParamInfo<BackupCancel>& row) { return std::string(row.param.name); });

} // namespace
} // namespace tessel
