// An operation's phases run only in their order, whoever drives them; driven by hand with the
// flushes told from outside, they come to what Run comes to.
#include "operation/Operation.h"

#include "TestSupport.h"
#include "files/FileLayer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>

namespace tessel {
namespace {

using namespace test;

class OperationPhases : public ::testing::Test {
protected:
    ScratchDir dir;
    RecordingInfoBox box;
    TQuarnel quarnel{box};
    const std::string plain = randomBytes(5000, 7);

    void SetUp() override {
        setKeyWords(quarnel, "first", "second", "off1", "off2");
        useZeroFiller(quarnel);
        writeAll("f", plain);
        quarnel.SetFile_In("f");
        quarnel.SetFile_Out("f.Tessel");
    }
};

struct PhaseCall {
    const char* name;
    std::function<void(Operation&)> call;
};

const std::vector<PhaseCall> kPhases{
    {"hold", [](Operation& o) { o.hold(); }},
    {"stage", [](Operation& o) { o.stage(); }},
    {"flushed", [](Operation& o) { o.flushed(std::nullopt); }},
    {"name", [](Operation& o) { o.name(); }},
    {"folderFlushed", [](Operation& o) { o.folderFlushed(std::nullopt); }},
    {"keepBackup", [](Operation& o) { o.keepBackup(); }},
    {"moveInputAside", [](Operation& o) { o.moveInputAside(); }},
    {"asideFlushed", [](Operation& o) { o.asideFlushed(std::nullopt); }},
    {"removeInput", [](Operation& o) { o.removeInput(); }},
    {"finish", [](Operation& o) { o.finish(std::nullopt); }},
    {"closeInput", [](Operation& o) { o.closeInput(); }},
};

// After each phase, every phase but the next refuses, and the files are as that phase leaves
// them: the input untouched until it is removed, the new file named only by name().
TEST_F(OperationPhases, EachPhaseRefusesToRunBeforeItsPredecessor) {
    Operation operation(quarnel.request(Action::Encode));
    for (std::size_t done = 0; done < kPhases.size(); ++done) {
        SCOPED_TRACE(std::string("next: ") + kPhases[done].name);
        for (std::size_t other = 0; other < kPhases.size(); ++other) {
            if (other != done) {
                EXPECT_THROW(kPhases[other].call(operation), std::logic_error) << kPhases[other].name;
            }
        }
        EXPECT_THROW(operation.result(), std::logic_error) << "no outcome before the operation ends";
        if (done <= 6) {
            EXPECT_EQ(readAll("f"), plain) << "untouched until moveInputAside()";
        } else {
            EXPECT_FALSE(fileExists("f"));
        }
        EXPECT_EQ(fileExists("f.Tessel"), done >= 4) << "named by name() and not before";
        kPhases[done].call(operation);
    }
    EXPECT_TRUE(operation.ended());
    EXPECT_EQ(operation.result().kind, OperationResult::Kind::Done);
    expectUnlocksTo("f.Tessel", plain);
    for (const PhaseCall& phase : kPhases) {
        EXPECT_THROW(phase.call(operation), std::logic_error) << phase.name << " after the end";
    }
}

// A phase that ends the operation ends it for good: no later phase runs on what it let go of.
TEST_F(OperationPhases, AnEndedOperationRunsNoFurtherPhase) {
    quarnel.SetFile_In("missing");
    Operation operation(quarnel.request(Action::Encode));
    EXPECT_FALSE(operation.hold());
    EXPECT_EQ(operation.result().kind, OperationResult::Kind::Refused);
    EXPECT_EQ(operation.result().message, TQuarnel::MsgFileNotExist);
    EXPECT_THROW(operation.stage(), std::logic_error);
    EXPECT_THROW(operation.cancel(), std::logic_error);
}

// A flush that failed elsewhere (a batch flushes many at once) abandons the new file alone; the
// flush of the input's folder after its move aside (before a zero is written) gives the input its
// name back too.
TEST_F(OperationPhases, AFlushToldFailedAbandonsTheNewFile) {
    for (const char* flush : {"the file's flush", "the folder's flush", "the flush after the move aside"}) {
        SCOPED_TRACE(flush);
        quarnel.SetSecurity(true);
        Operation operation(quarnel.request(Action::Encode));
        ASSERT_TRUE(operation.hold() && operation.stage());
        const Failure failure = failureOf(Step::Flush, "f.Tessel", Reason::None, EIO);
        if (flush == std::string("the file's flush")) {
            EXPECT_FALSE(operation.flushed(failure));
        } else if (flush == std::string("the folder's flush")) {
            ASSERT_TRUE(operation.flushed(std::nullopt) && operation.name());
            EXPECT_FALSE(operation.folderFlushed(failure));
        } else {
            ASSERT_TRUE(operation.flushed(std::nullopt) && operation.name() && operation.folderFlushed(std::nullopt) &&
                        operation.keepBackup() && operation.moveInputAside());
            EXPECT_TRUE(operation.wipesInput());
            EXPECT_FALSE(operation.asideFlushed(failure));
        }
        EXPECT_EQ(operation.result().kind, OperationResult::Kind::Failed);
        ASSERT_TRUE(operation.result().failure.has_value());
        EXPECT_EQ(operation.result().failure->errorNumber, EIO);
        EXPECT_EQ(listDir("."), std::vector<std::string>{"f"});
        EXPECT_EQ(readAll("f"), plain);
    }
}

// Cancelled while staged or flushed, nothing is left; once named, a cancel is a mistake.
TEST_F(OperationPhases, ACancelIsTakenOnlyBeforeTheNewFileIsNamed) {
    for (const bool flushed : {false, true}) {
        Operation operation(quarnel.request(Action::Encode));
        ASSERT_TRUE(operation.hold() && operation.stage());
        if (flushed) {
            ASSERT_TRUE(operation.flushed(std::nullopt));
        }
        operation.cancel();
        EXPECT_EQ(operation.result().kind, OperationResult::Kind::Cancelled);
        EXPECT_EQ(listDir("."), std::vector<std::string>{"f"});
    }
    Operation named(quarnel.request(Action::Encode));
    ASSERT_TRUE(named.hold() && named.stage() && named.flushed(std::nullopt) && named.name());
    EXPECT_THROW(named.cancel(), std::logic_error);
}

} // namespace
} // namespace tessel
