// A batch commits many operations in groups; every file keeps the guarantees of a single Run.
#include "batch/Batch.h"
#include "Leftovers.h"
#include "Quarnel.h"
#include "TestSupport.h"
#include "files/FileLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tessel {
namespace {

using namespace test;

// Sizes around the format's block (30000 bytes) and the shortest file that can be locked.
const std::vector<std::size_t> kSizes{100, 5000, 40000, 7};
// Middle-sized files, written ahead on the batch's writers, with a small one among them that is
// written on the thread that adds, in its turn.
const std::vector<std::size_t> kMiddleSizes{70000, 100, 150000, 90000};

std::string plainName(std::size_t i) {
    return "f" + std::to_string(i);
}

std::string lockedName(std::size_t i) {
    return plainName(i) + ".Tessel";
}

class BatchOfFiles : public ::testing::Test {
protected:
    ScratchDir dir;
    RecordingInfoBox box;
    // Every component of the fixture locks with the strong format (and shares one keyring).
    bool strong = false;
    std::shared_ptr<StrongKeyring> keyring = cheapKeyring();
    std::vector<std::size_t> sizes = kSizes;
    std::vector<std::string> plains;
    // Each file as Run locks it (the owner field's filler fixed, so a batch must give the same).
    std::vector<std::string> locked;

    void SetUp() override { lockEachAlone(); }
    void lockEachAlone() {
        plains.clear();
        locked.clear();
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            plains.push_back(randomBytes(sizes[i], static_cast<std::uint32_t>(40 + i)));
            writeAll(plainName(i), plains[i]);
            TQuarnel q = component(false, i);
            ASSERT_TRUE(q.Run('c').ok());
            locked.push_back(readAll(lockedName(i)));
            ::unlink(lockedName(i).c_str());
            writeAll(plainName(i), plains[i]);
        }
    }
    void TearDown() override { FaultInjection::disarm(); }

    std::string inName(bool decoding, std::size_t i) const { return decoding ? lockedName(i) : plainName(i); }
    std::string outName(bool decoding, std::size_t i) const { return decoding ? plainName(i) : lockedName(i); }
    const std::string& original(bool decoding, std::size_t i) const { return decoding ? locked[i] : plains[i]; }
    const std::string& result(bool decoding, std::size_t i) const { return decoding ? plains[i] : locked[i]; }
    /// Whether file i's output holds what Run gives: the same bytes, or for a strong file (whose
    /// salt and nonces differ every time) one that opens to the same plain bytes.
    void expectResult(bool decoding, std::size_t i) {
        if (strong && !decoding) {
            expectStrongUnlocksTo(outName(decoding, i), plains[i]);
        } else {
            EXPECT_EQ(readAll(outName(decoding, i)), result(decoding, i));
        }
    }

    /// Only the inputs in the folder, as they were.
    void resetInputs(bool decoding) {
        for (const std::string& name : listDir(".")) {
            ::unlink(name.c_str());
        }
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            writeAll(inName(decoding, i), original(decoding, i));
        }
    }

    TQuarnel component(bool decoding, std::size_t i) {
        TQuarnel q(box);
        setKeyWords(q, "first", "second", "off1", "off2");
        useZeroFiller(q);
        q.SetStrong(strong);
        q.SetStrongKeyring(keyring);
        q.SetFile_In(inName(decoding, i));
        q.SetFile_Out(outName(decoding, i));
        return q;
    }

    /// Runs every file through one batch. before(i) runs before file i is added, and before(n)
    /// before the rest is committed; adjust sets up a file's component further. Stops adding
    /// once an operation was cancelled, as a front end does.
    std::vector<OperationResult> run(bool decoding, Batch::Limits limits,
                                     const std::function<void(std::size_t, TQuarnel&)>& adjust = {},
                                     const std::function<void(std::size_t)>& before = {}) {
        std::vector<OperationResult> results;
        bool cancelled = false;
        Batch batch(
            [&](std::size_t index, const OperationResult& r) {
                EXPECT_EQ(index, results.size());
                cancelled = cancelled || r.kind == OperationResult::Kind::Cancelled;
                results.push_back(r);
            },
            limits);
        for (std::size_t i = 0; i < sizes.size() && !cancelled; ++i) {
            if (before) {
                before(i);
            }
            TQuarnel q = component(decoding, i);
            if (adjust) {
                adjust(i, q);
            }
            batch.add(q.request(decoding ? Action::Decode : Action::Encode));
        }
        if (before) {
            before(sizes.size());
        }
        batch.finish();
        return results;
    }

    /// Whatever happened, every file is whole as its input, its output or both, and nothing else
    /// is left but inputs under our private names, each beside its output (a stop between moving
    /// the input aside and removing it), overwritten with zeros from the start up to some point
    /// when it was being wiped.
    void expectEveryFileWhole(bool decoding) {
        for (const std::string& name : listDir(".")) {
            if (isScratchName(name)) {
                const std::string kept = readAll(name);
                bool known = false;
                for (std::size_t i = 0; i < sizes.size(); ++i) {
                    if (overwrittenFromStart(kept, original(decoding, i))) {
                        known = true;
                        SCOPED_TRACE(name);
                        expectResult(decoding, i);
                    }
                }
                EXPECT_TRUE(known) << name << " is not an input";
                ::unlink(name.c_str());
                continue;
            }
            bool ours = false;
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                ours = ours || name == inName(decoding, i) || name == outName(decoding, i);
            }
            EXPECT_TRUE(ours) << name << " was left behind";
        }
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            SCOPED_TRACE(inName(decoding, i));
            const bool in = fileExists(inName(decoding, i));
            const bool out = fileExists(outName(decoding, i));
            EXPECT_TRUE(in || out) << "neither input nor output is left";
            if (in) {
                EXPECT_EQ(readAll(inName(decoding, i)), original(decoding, i));
            }
            if (out) {
                expectResult(decoding, i);
            }
        }
    }

    /// Each file's output is what Run gives it alone, whatever the groups.
    void expectWhatRunGives(std::size_t groupSize) {
        Batch::Limits limits;
        limits.files = groupSize;
        for (const bool decoding : {false, true}) {
            SCOPED_TRACE(decoding ? "decode" : "encode");
            const auto results = run(decoding, limits);
            ASSERT_EQ(results.size(), sizes.size());
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                EXPECT_EQ(results[i].kind, OperationResult::Kind::Done) << results[i].detail();
                EXPECT_EQ(results[i].output, outName(decoding, i));
                EXPECT_EQ(results[i].strong, strong);
                expectResult(decoding, i);
            }
            EXPECT_EQ(listDir("."), namesWhen(decoding, std::vector<bool>(sizes.size(), true)));
            if (!decoding && strong) {
                // Decoding starts from the files this batch locked.
                for (std::size_t i = 0; i < sizes.size(); ++i) {
                    locked[i] = readAll(lockedName(i));
                }
            }
        }
        EXPECT_TRUE(box.texts.empty());
    }
    /// Ends the process at every call of the file layer in turn, over a batch of two groups with
    /// the inputs wiped: whatever the moment, every file is on the disk whole and nothing of ours
    /// is left.
    void crashAtEveryStep() {
        Batch::Limits limits;
        limits.files = 3;
        for (const bool decoding : {false, true}) {
            crashEachCallInTurn(
                decoding ? "decode, crash at call " : "encode, crash at call ", 3000,
                [&](std::uint64_t n) {
                    resetInputs(decoding);
                    FaultInjection::armCrash(n);
                    const auto results = run(decoding, limits, [](std::size_t, TQuarnel& q) { q.SetSecurity(true); });
                    for (const OperationResult& r : results) {
                        if (r.kind != OperationResult::Kind::Done || !r.wiped) {
                            return 1;
                        }
                    }
                    return 0;
                },
                [&](std::uint64_t n, bool crashed) {
                    expectEveryFileWhole(decoding);
                    if (!crashed) {
                        EXPECT_EQ(listDir("."), namesWhen(decoding, std::vector<bool>(sizes.size(), true)));
                        EXPECT_GT(n, 40u);
                    }
                });
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
        }
    }

    /// The disk fills up at call n of those made from file `from` on, for every n in turn: every
    /// file is whole and one left as it was, without a new file, is told why; every file is done
    /// where the call was never made, or was one of the first allDoneUpTo (met while the files
    /// before were pending, it is tried again once they are committed, and a full disk that
    /// cleared does not fail it again).
    void diskFullAtEveryCallFrom(std::size_t from, std::uint64_t allDoneUpTo) {
        std::vector<OperationResult> results;
        failEachCallInTurn(
            "disk full at call ", 1000,
            [&](std::uint64_t n) {
                resetInputs(false);
                results = run(false, Batch::Limits{}, {}, [&](std::size_t i) {
                    if (i == from) {
                        FaultInjection::arm(n, ENOSPC);
                    }
                });
            },
            [&](std::uint64_t n, bool fired) {
                ASSERT_EQ(results.size(), sizes.size());
                expectEveryFileWhole(false);
                for (std::size_t i = 0; i < sizes.size(); ++i) {
                    if (fileExists(plainName(i)) && !fileExists(lockedName(i))) {
                        EXPECT_FALSE(results[i].ok()) << i;
                        EXPECT_NE(results[i].detail().find("No space left on device"), std::string::npos)
                            << results[i].detail();
                    }
                    EXPECT_TRUE(fired || results[i].kind == OperationResult::Kind::Done) << i;
                    EXPECT_TRUE(n > allDoneUpTo || results[i].ok()) << i << ": " << results[i].detail();
                }
                if (!fired || n <= allDoneUpTo) {
                    EXPECT_EQ(listDir("."), namesWhen(false, std::vector<bool>(sizes.size(), true)));
                }
            });
    }

    /// Files in the folder: for each file, its output where `done`, its input otherwise.
    std::vector<std::string> namesWhen(bool decoding, const std::vector<bool>& done) const {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            names.push_back(done[i] ? outName(decoding, i) : inName(decoding, i));
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The same batches with the strong format.
class StrongBatchOfFiles : public BatchOfFiles {
protected:
    void SetUp() override {
        strong = true;
        lockEachAlone();
    }
};

class BatchGroups : public BatchOfFiles, public ::testing::WithParamInterface<std::size_t> {};
class StrongBatchGroups : public StrongBatchOfFiles, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(BatchGroups, GiveEveryFileWhatRunGives) {
    expectWhatRunGives(GetParam());
}

TEST_P(StrongBatchGroups, GiveEveryFileWhatRunGives) {
    expectWhatRunGives(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchGroups, ::testing::Values(1, 3, 64),
                         [](const auto& row) { return "groups_of_" + std::to_string(row.param); });
INSTANTIATE_TEST_SUITE_P(Batch, StrongBatchGroups, ::testing::Values(1, 3, 64),
                         [](const auto& row) { return "groups_of_" + std::to_string(row.param); });

TEST_F(BatchOfFiles, ACrashAtAnyStepLosesNothingAndLeavesNothing) {
    crashAtEveryStep();
}

TEST_F(StrongBatchOfFiles, ACrashAtAnyStepLosesNothingAndLeavesNothing) {
    crashAtEveryStep();
}

// A file written to after it was read is kept beside its output, which holds what was read;
// the rest of its group goes on.
struct ChangeCase {
    const char* name;
    std::size_t changed;
    // The file during whose operation it is changed, and when.
    std::size_t by;
    bool whileRemoving;
};

class BatchChange : public BatchOfFiles, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(BatchChange, AFileChangedMidBatchIsKeptWithWhatWasRead) {
    const ChangeCase c = GetParam();
    bool changedOnce = false;
    const auto change = [&] {
        if (!changedOnce) {
            changedOnce = true;
            writeAll(plainName(c.changed), plains[c.changed] + "more");
        }
    };
    const auto results = run(false, Batch::Limits{}, [&](std::size_t i, TQuarnel& q) {
        if (i == c.by && c.whileRemoving) {
            q.SetBeforeDestroyHook(change);
        } else if (i == c.by) {
            q.SetProgress([&](std::uint64_t, std::uint64_t) { change(); });
        }
    });
    ASSERT_TRUE(changedOnce);
    ASSERT_EQ(results.size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(plainName(i));
        EXPECT_EQ(readAll(lockedName(i)), locked[i]);
        if (i == c.changed) {
            EXPECT_EQ(results[i].kind, OperationResult::Kind::Failed);
            EXPECT_EQ(results[i].message, TQuarnel::MsgChangedWhileEncoding);
            EXPECT_EQ(readAll(plainName(i)), plains[i] + "more");
        } else {
            EXPECT_EQ(results[i].kind, OperationResult::Kind::Done) << results[i].detail();
            EXPECT_FALSE(fileExists(plainName(i)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchChange,
                         ::testing::Values(ChangeCase{"while_a_later_file_is_read", 0, 2, false},
                                           ChangeCase{"while_an_earlier_input_is_removed", 2, 1, true}),
                         [](const auto& row) { return std::string(row.param.name); });

// The third of four flushes of a group fails: that file keeps its input and gets no new file;
// the files before and after it in the group are done.
TEST_F(BatchOfFiles, AFailedFlushInAGroupAffectsThatFileAlone) {
    const auto results = run(false, Batch::Limits{}, {}, [this](std::size_t i) {
        if (i == sizes.size()) {
            // Nothing is flushed before the group is committed: the flushes are its first calls.
            FaultInjection::arm(3);
        }
    });
    ASSERT_EQ(results.size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (i == 2) {
            EXPECT_EQ(results[i].kind, OperationResult::Kind::Failed);
            EXPECT_EQ(results[i].message, TQuarnel::MsgInternalProblem);
            ASSERT_TRUE(results[i].failure.has_value());
            EXPECT_EQ(results[i].failure->step, Step::Flush);
            EXPECT_EQ(results[i].failure->errorNumber, EIO);
        } else {
            EXPECT_EQ(results[i].kind, OperationResult::Kind::Done) << results[i].detail();
        }
    }
    EXPECT_EQ(listDir("."), namesWhen(false, {true, true, false, true}));
    EXPECT_EQ(readAll(plainName(2)), plains[2]);
    expectEveryFileWhole(false);
}

// The disk fills up at every call in turn from the third file of a group on. A file whose writing
// meets it while the files before it are pending is tried again once they are committed (which
// frees what they hold), and done; one that meets it later keeps its input and is told why; the
// others are done.
TEST_F(BatchOfFiles, ADiskFullMidGroupKeepsEveryFileWhole) {
    // The calls the third and the fourth file make before the group is committed.
    std::uint64_t third = 0;
    std::uint64_t fourth = 0;
    resetInputs(false);
    run(false, Batch::Limits{}, {}, [&](std::size_t i) {
        if (i == 2) {
            FaultInjection::disarm();
        } else if (i == 3) {
            third = FaultInjection::calls();
        } else if (i == 4) {
            fourth = FaultInjection::calls() - third;
        }
    });
    ASSERT_GT(third, 5u);
    ASSERT_GT(fourth, 5u);

    diskFullAtEveryCallFrom(2, third + fourth);
}

// No space to name a new file in, or to move an input aside in: the file is tried again alone
// once its group's removed inputs are closed, and the batch completes. Where the space is not
// found then either, the file is left as it was and told why.
TEST_F(BatchOfFiles, AFileWithoutSpaceToBeNamedIsTriedAgainAlone) {
    struct Case {
        const char* name;
        Step step;
        // Names looked at by that step: file 1's new file, or its input.
        std::string path;
        int times;
    };
    const Case cases[] = {
        {"naming", Step::Name, lockedName(1), 1},
        {"moving aside", Step::Remove, plainName(1), 1},
        {"naming, twice", Step::Name, lockedName(1), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetInputs(false);
        int failed = 0;
        FaultInjection::observe([&](Step step, const std::string& path) {
            if (step == c.step && path == c.path && failed < c.times) {
                ++failed;
                throw FileError(step, path, ENOSPC);
            }
        });
        Batch::Limits limits;
        limits.files = 2;
        const auto results = run(false, limits, [](std::size_t, TQuarnel& q) { q.SetSecurity(true); });
        FaultInjection::observe(nullptr);
        ASSERT_EQ(failed, c.times);
        ASSERT_EQ(results.size(), sizes.size());
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            if (i == 1 && c.times > 1) {
                EXPECT_EQ(results[i].kind, OperationResult::Kind::Failed);
                ASSERT_TRUE(results[i].failure.has_value());
                EXPECT_EQ(results[i].failure->errorNumber, ENOSPC);
            } else {
                EXPECT_EQ(results[i].kind, OperationResult::Kind::Done) << i << ": " << results[i].detail();
            }
        }
        EXPECT_EQ(listDir("."), namesWhen(false, {true, c.times == 1, true, true}));
        expectEveryFileWhole(false);
    }
}

// Without anonymous files (FUSE, vfat, exfat) every new file stands under a hidden name of its own
// until it is named: groups stay small there, so a kill in the middle of a large batch leaves only
// the few files of the groups under way under such names, not hundreds.
TEST(BatchWithoutAnonymousFiles, AKillLeavesOnlyAFewHiddenNames) {
    const ScratchDir dir;
    RecordingInfoBox box;
    constexpr std::size_t kFiles = 120;
    // The groups being written, flushed and destroyed at once, each of at most this many.
    constexpr std::size_t kFewest = 8;
    for (const std::uint64_t killedAt : {600u, 1500u, 2400u, 3300u}) {
        SCOPED_TRACE("killed at call " + std::to_string(killedAt));
        for (const std::string& name : listDir(".")) {
            ::unlink(name.c_str());
        }
        for (std::size_t i = 0; i < kFiles; ++i) {
            writeAll(plainName(i), randomBytes(300, static_cast<std::uint32_t>(i)));
        }
        const int status = inChild([&] {
            NewFile::useOwnNamesOnly(true);
            FaultInjection::armCrash(killedAt);
            Batch batch([](std::size_t, const OperationResult&) {});
            for (std::size_t i = 0; i < kFiles; ++i) {
                TQuarnel q(box);
                setKeyWords(q, "first", "second", "off1", "off2");
                q.SetFile_In(plainName(i));
                q.SetFile_Out(lockedName(i));
                batch.add(q.request(Action::Encode));
            }
            batch.finish();
            return 0;
        });
        ASSERT_EQ(status, FaultInjection::CrashExitStatus);
        const std::vector<std::string> names = listDir(".");
        const auto hidden =
            std::count_if(names.begin(), names.end(), [](const std::string& name) { return isScratchName(name); });
        EXPECT_LE(static_cast<std::size_t>(hidden), 3 * kFewest);
        // The next run cleans up what the record of the killed one lists: nothing hidden is left,
        // and every file is whole under its own name or locked.
        const auto cleaned = cleanAfterDeadRuns(Folder::current(), names);
        EXPECT_EQ(cleaned.size(), static_cast<std::size_t>(hidden));
        for (const std::string& name : listDir(".")) {
            EXPECT_FALSE(isScratchName(name) || isRunRecord(name)) << name;
        }
        for (std::size_t i = 0; i < kFiles; ++i) {
            if (fileExists(plainName(i))) {
                EXPECT_EQ(readAll(plainName(i)), randomBytes(300, static_cast<std::uint32_t>(i))) << i;
            } else {
                EXPECT_TRUE(fileExists(lockedName(i))) << i;
            }
        }
    }
}

// A record whose run is alive (its lock is held) is left alone with all it lists, and so is a name
// of ours that no record lists, even one carrying a gone run's ID; once the run is gone, what its
// record lists goes where a whole copy is beside it, and so does the record.
TEST(BatchWithoutAnonymousFiles, OnlyWhatTheRecordOfAGoneRunListsIsCleanedUp) {
    const ScratchDir dir;
    writeAll("a", "plain words");
    int ready[2];
    int hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t run = ::fork();
    ASSERT_GE(run, 0);
    if (run == 0) {
        ::close(hold[1]);
        NewFile::useOwnNamesOnly(true);
        NewFile file = NewFile::createIn(Folder::current(), "a.Tessel");
        char byte = 1;
        (void)!::write(ready[1], &byte, 1);
        // Alive until the test lets go; then gone as a kill leaves it, the new file unnamed.
        (void)!::read(hold[0], &byte, 1);
        ::_exit(0);
    }
    ::close(hold[0]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    const auto names = listDir(".");
    ASSERT_EQ(names.size(), 3u);
    const auto record = std::find_if(names.begin(), names.end(), [](const auto& name) { return isRunRecord(name); });
    ASSERT_NE(record, names.end());
    EXPECT_TRUE(cleanAfterDeadRuns(Folder::current(), names).empty());
    EXPECT_EQ(listDir("."), names) << "a live run's record and files are its own";

    ::close(hold[1]);
    ::waitpid(run, nullptr, 0);
    // The gone run's ID, on a name its record never listed.
    const std::string unlisted = scratchName("a.Tessel", record->substr(record->size() - 8) + "ffffffff");
    writeAll(unlisted, "not listed");
    const auto cleaned = cleanAfterDeadRuns(Folder::current(), listDir("."));
    ASSERT_EQ(cleaned.size(), 1u);
    EXPECT_EQ(cleaned[0].what, Cleaned::What::PlainCopyWiped);
    EXPECT_EQ(cleaned[0].whole, "a");
    std::vector<std::string> left{"a", unlisted};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(listDir("."), left);
    EXPECT_EQ(readAll(unlisted), "not listed");
    EXPECT_EQ(readAll("a"), "plain words");
    ::close(ready[0]);
    ::close(ready[1]);
}

// A stop leaves every file whose new file is not named yet as it was, with no new file: the
// group being written and the one being flushed meanwhile. The groups named before are done.
struct CancelCase {
    const char* name;
    // Stopped while this file is read; before the last group is named when it is the count.
    std::size_t at;
    std::size_t groupOf;
    // The files committed before the stop.
    std::size_t done;
};

class BatchCancel : public BatchOfFiles, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(BatchCancel, LeavesTheFilesNotYetCommittedAsTheyWere) {
    const CancelCase c = GetParam();
    bool stop = false;
    Batch::Limits limits;
    limits.files = c.groupOf;
    const auto results = run(
        false, limits,
        [&](std::size_t i, TQuarnel& q) {
            q.SetCancelCheck([&] { return stop; });
            if (i == c.at) {
                q.SetProgress([&](std::uint64_t, std::uint64_t) { stop = true; });
            }
        },
        [&](std::size_t i) { stop = stop || (i == sizes.size() && i == c.at); });
    ASSERT_EQ(results.size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(results[i].kind, i < c.done ? OperationResult::Kind::Done : OperationResult::Kind::Cancelled) << i;
        EXPECT_FALSE(results[i].kind == OperationResult::Kind::Cancelled && !results[i].message.empty());
    }
    std::vector<bool> done(sizes.size(), false);
    std::fill_n(done.begin(), c.done, true);
    EXPECT_EQ(listDir("."), namesWhen(false, done));
    expectEveryFileWhole(false);
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchCancel,
                         ::testing::Values(CancelCase{"while_the_last_file_is_read", 3, 1, 2},
                                           CancelCase{"before_the_last_group_is_named", 4, 2, 2}),
                         [](const auto& row) { return std::string(row.param.name); });

// Middle-sized files, written ahead on the batch's writers while the next ones are opened, in
// the fixed format and the strong one.
class BatchOfMiddleFiles : public BatchOfFiles, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        strong = GetParam();
        sizes = kMiddleSizes;
        lockEachAlone();
    }
};

// Written ahead or in their turn, every file gets what Run gives it, told in the order added,
// whatever the groups; a kill at any call, on whichever thread, loses nothing and leaves nothing.
TEST_P(BatchOfMiddleFiles, GiveEveryFileWhatRunGives) {
    for (const std::size_t groupSize : {1, 3, 64}) {
        SCOPED_TRACE("groups of " + std::to_string(groupSize));
        expectWhatRunGives(groupSize);
    }
}

TEST_P(BatchOfMiddleFiles, ACrashAtAnyStepLosesNothingAndLeavesNothing) {
    crashAtEveryStep();
}

// The disk fills up at any one call from the second file on, on whichever thread makes it: a
// file that meets it while others are pending, or ahead of it, is tried again once they are
// committed; every file is whole, and one left as it was is told why.
TEST_P(BatchOfMiddleFiles, ADiskFullAtAnyCallKeepsEveryFileWhole) {
    diskFullAtEveryCallFrom(1, 0);
}

// A stop asked while a file is written ahead ends it and every file after it Cancelled, with
// those before it not named yet; what was named before is done. A front end stops adding once it
// is told of the stop, which may come before the last file was added.
TEST_P(BatchOfMiddleFiles, AStopWhileAFileIsWrittenAheadLeavesTheRestAsItWas) {
    const auto adder = std::this_thread::get_id();
    std::atomic<bool> stop{false};
    Batch::Limits limits;
    limits.files = 1;
    const auto results = run(false, limits, [&](std::size_t i, TQuarnel& q) {
        q.SetCancelCheck([&stop, &adder, i] {
            if (i == 2 && std::this_thread::get_id() != adder) {
                stop = true;
            }
            return stop.load();
        });
    });
    ASSERT_TRUE(stop);
    ASSERT_GE(results.size(), 3u);
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].kind, i == 0 ? OperationResult::Kind::Done : OperationResult::Kind::Cancelled) << i;
    }
    EXPECT_EQ(listDir("."), namesWhen(false, {true, false, false, false}));
    expectEveryFileWhole(false);
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchOfMiddleFiles, ::testing::Bool(),
                         [](const auto& row) { return row.param ? "strong" : "fixed"; });

// The kernel grows the descriptor table as descriptors are opened, and with the batch's threads
// running each growth waits for them all to pass through the scheduler (a few milliseconds on a
// virtual machine): for a thousand small files that was a quarter of the batch. The batch grows it
// for its groups before its threads start.
TEST(BatchThreads, StartWithTheDescriptorTableGrownForTheGroups) {
    const auto tableSize = [] {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("FDSize:", 0) == 0) {
                return std::stoul(line.substr(7));
            }
        }
        return 0ul;
    };
    struct rlimit open {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &open), 0);
    const Batch::Limits limits;
    const auto wanted = std::min<rlim_t>(open.rlim_cur, limits.files * 12 / 2);
    ASSERT_LT(tableSize(), wanted) << "this process's table is large already: nothing to see";
    const Batch batch([](std::size_t, const OperationResult&) {}, limits);
    EXPECT_GE(tableSize(), wanted);
}

} // namespace
} // namespace tessel
