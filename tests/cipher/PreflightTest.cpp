// What an operation is refused with before a key word is used: the component's own refusals, a
// note too short to be a locked file, an output name that can't be made.
#include "Preflight.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tessel {
namespace {

using test::RecordingInfoBox;
using test::ScratchDir;
using test::writeAll;

// One row of the table: the file to create, the operation to ask for, and the answer expected.
struct Case {
    const char* name;
    char action;
    const char* input;
    std::string inputBytes;
    std::string output;
    const char* message;
    // A part of the detail text, searched for and not compared whole. An empty one is found in any
    // text and so checks nothing.
    const char* causeHas;
};

class PreflightRefuses : public ::testing::TestWithParam<Case> {};

TEST_P(PreflightRefuses, BeforeAnythingIsWrittenOrRead) {
    const Case& c = GetParam();
    ScratchDir dir;
    writeAll(c.input, c.inputBytes);
    writeAll("taken.txt", "somebody's file");
    RecordingInfoBox box;
    // No key words are set here, so each answer has to come without them.
    TQuarnel quarnel(box);
    quarnel.SetFile_In(c.input);
    quarnel.SetFile_Out(c.output);
    const OperationResult result = Preflight(quarnel, c.action);
    // The first character of the message picks the expected kind: a row without a message must
    // come back as Done.
    EXPECT_EQ(result.kind, c.message[0] ? OperationResult::Kind::Refused : OperationResult::Kind::Done);
    EXPECT_EQ(result.message, c.message);
    EXPECT_NE(result.detail().find(c.causeHas), std::string::npos) << result.detail();
    // Listings are sorted, so the input's name in each row must come before "taken.txt".
    EXPECT_EQ(test::listDir("."), (std::vector<std::string>{c.input, "taken.txt"}));
    EXPECT_EQ(test::readAll(c.input), c.inputBytes);
    // A refusal is only returned; showing it is left to the caller.
    EXPECT_TRUE(box.texts.empty());
}

// 11 bytes and 60 more make 71, above the minimum of 58 that the short note with its 19 bytes
// misses.
const std::string kLocked = "LOCKEDAnna%" + std::string(60, 'f');

// The last row has two faults at once, a locked input and a taken output. Its message shows that
// the component's own refusal wins.
INSTANTIATE_TEST_SUITE_P(
    Preflight, PreflightRefuses,
    ::testing::Values(Case{"EncodeGoesAhead", 'c', "a.txt", "plain text", "a.txt.Tessel", "", ""},
                      Case{"DecodeGoesAhead", 'd', "a.Tessel", kLocked, "a", "", ""},
                      Case{"OutputExists", 'c', "a.txt", "plain text", "taken.txt", TQuarnel::MsgInternalProblem,
                           "\"taken.txt\" failed: it exists already"},
                      Case{"OutputNameTooLong", 'c', "a.txt", "plain text", std::string(300, 'n'),
                           TQuarnel::MsgNameTooLong, "its name is 300 bytes long"},
                      Case{"OutputFolderMissing", 'c', "a.txt", "plain text", "nowhere/a.Tessel",
                           TQuarnel::MsgInternalProblem, "\"nowhere\""},
                      Case{"NoOutputName", 'd', "a.Tessel", kLocked, "", TQuarnel::MsgInternalProblem, "names no file"},
                      Case{"ShortNoteOnDecode", 'd', "note.txt", "LOCKED note, 20 b.\n", "note", MsgTooShortToOpen,
                           "it is 19 bytes long, and a locked file has at least 58"},
                      Case{"ComponentRefusalFirst", 'c', "a.Tessel", kLocked, "taken.txt", TQuarnel::MsgFileLocked,
                           ""}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

} // namespace
} // namespace tessel
