/*
 * Checks how planOperation resolves a command line against a current directory into input, output
 * and backup paths plus an owner, and which command lines it refuses with UsageError. Small
 * builders assemble each CommandLine, a table pairs it with the expected plan or a piece of the
 * error message, and one parameterized test runs the rows. Refusals that depend on what is on the
 * disk get a separate test with real files in a temporary directory.
 */
#include "OperationPlan.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tessel::cli {
namespace {

// Without an output the field stays nullopt, which leaves the planner to derive the name from the
// input: "a.txt" becomes "a.txt.Tessel".
CommandLine line(Command command, std::string file, std::optional<std::string> output = std::nullopt) {
    CommandLine result;
    result.command = command;
    result.files = {std::move(file)};
    result.output = std::move(output);
    return result;
}

// Takes and returns the command line by value so that the builders nest inside a table row, as in
// withBackup(asBatch(line(...), false), "bk").
CommandLine withBackup(CommandLine commandLine, std::string backup) {
    commandLine.backup = std::move(backup);
    return commandLine;
}

CommandLine withOwner(CommandLine commandLine, std::string owner) {
    commandLine.owner = std::move(owner);
    return commandLine;
}

// With more than one file, or -r, --backup names a folder.
CommandLine asBatch(CommandLine commandLine, bool recursive) {
    if (recursive) {
        commandLine.recursive = true;
    } else {
        // Raises the count to two without setting recursive, so each condition is tested alone.
        // The rows still expect the plan of the first file.
        commandLine.files.push_back("another");
    }
    return commandLine;
}

struct PlanCase {
    const char* name;
    CommandLine commandLine;
    std::string cwd;
    // Empty errorPart: the plan must match these fields.
    std::string input, outputDir, outputName, backupDir, backupFileName, owner;
    // A substring of the message; when it is set, the expected fields above are not looked at.
    std::string errorPart;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in PlanCase's namespace.
void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

class PlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanTest, ResolvesPaths) {
    const PlanCase& c = GetParam();
    if (!c.errorPart.empty()) {
        try {
            planOperation(c.commandLine, c.cwd);
            // Reached only when nothing was thrown; FAIL records the failure and returns from the
            // test.
            FAIL() << "expected a usage error with: " << c.errorPart;
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.errorPart), std::string::npos) << error.what();
        }
        return;
    }
    const OperationPlan plan = planOperation(c.commandLine, c.cwd);
    EXPECT_EQ(plan.input, c.input);
    EXPECT_EQ(plan.outputDir, c.outputDir);
    EXPECT_EQ(plan.outputName, c.outputName);
    // The table has no column for this flag: a non-empty backupFileName stands for it.
    EXPECT_EQ(plan.backup, !c.backupFileName.empty());
    EXPECT_EQ(plan.backupDir, c.backupDir);
    EXPECT_EQ(plan.backupFileName, c.backupFileName);
    EXPECT_EQ(plan.owner, c.owner);
}

// The paths below don't exist: planning only resolves them. "/nonexistent" keeps the backup
// checks, which look at the disk, from finding anything.
const std::string kCwd = "/nonexistent/work";

// Must stay below kCwd, whose value the rows copy during initialization. "../out/b" gives the
// directory kCwd + "/../out" and the name "b": dots are kept, not folded. Expected backup folders
// end in a slash, output folders other than the root don't. The accepted owner of twenty
// characters is longer than that in UTF-8 bytes, so the limit counts characters.
const PlanCase kPlanCases[] = {
    {"EncodeDefaultOutputBesideInput", line(Command::Encode, "a.txt"), kCwd, kCwd + "/a.txt", kCwd, "a.txt.Tessel", "",
     "", "Self", ""},
    {"EncodeIntoAnotherDirectory", line(Command::Encode, "/data/a", "../out/b"), kCwd, "/data/a", kCwd + "/../out", "b",
     "", "", "Self", ""},
    {"EncodeAtRoot", line(Command::Encode, "a"), "/", "/a", "/", "a.Tessel", "", "", "Self", ""},
    {"DecodeDropsTheSuffix", line(Command::Decode, "sub/x.Tessel"), kCwd, kCwd + "/sub/x.Tessel", kCwd + "/sub", "x",
     "", "", "", ""},
    {"DecodeWithOutput", line(Command::Decode, "x", "/tmp/y"), kCwd, kCwd + "/x", "/tmp", "y", "", "", "", ""},
    {"DecodeSuffixIsCaseSensitive", line(Command::Decode, "x.tessel"), kCwd, "", "", "", "", "", "", "-o"},
    {"DecodeSuffixAlone", line(Command::Decode, "dir/.Tessel"), kCwd, "", "", "", "", "", "", "-o"},
    {"DecodeSuffixOnTheDirectoryOnly", line(Command::Decode, "a.Tessel/x"), kCwd, "", "", "", "", "", "", "-o"},
    {"OutputEndingInSlash", line(Command::Encode, "a", "out/"), kCwd, "", "", "", "", "", "", "names a directory"},
    {"OutputDotDot", line(Command::Encode, "a", "out/.."), kCwd, "", "", "", "", "", "", "names a directory"},
    {"OutputRoot", line(Command::Encode, "a", "/"), kCwd, "", "", "", "", "", "", "names a directory"},
    {"BackupRelative", withBackup(line(Command::Encode, "a"), "bk/copy"), kCwd, kCwd + "/a", kCwd, "a.Tessel",
     kCwd + "/bk/", "copy", "Self", ""},
    {"BackupAtRoot", withBackup(line(Command::Decode, "a.Tessel"), "/copy"), kCwd, kCwd + "/a.Tessel", kCwd, "a", "/",
     "copy", "", ""},
    {"BatchBackupIsAFolder", withBackup(asBatch(line(Command::Encode, "sub/a"), false), "bk"), kCwd, kCwd + "/sub/a",
     kCwd + "/sub", "a.Tessel", kCwd + "/bk/", "a", "Self", ""},
    {"RecursiveBackupFolderEndingInSlash", withBackup(asBatch(line(Command::Decode, "x.Tessel"), true), "/bk/"), kCwd,
     kCwd + "/x.Tessel", kCwd, "x", "/bk/", "x.Tessel", "", ""},
    {"BackupEndingInSlash", withBackup(line(Command::Encode, "a"), "bk/"), kCwd, "", "", "", "", "", "",
     "names a directory"},
    {"OwnerInWindows1252", withOwner(line(Command::Encode, "a"), "Zoë €"), kCwd, kCwd + "/a", kCwd, "a.Tessel", "", "",
     "Zoë €", ""},
    {"OwnerOfTwentyCharacters", withOwner(line(Command::Encode, "a"), "ééééééééééééééééééé9"), kCwd, kCwd + "/a", kCwd,
     "a.Tessel", "", "", "ééééééééééééééééééé9", ""},
    {"OwnerOfTwentyOneCharacters", withOwner(line(Command::Encode, "a"), "123456789012345678901"), kCwd, "", "", "", "",
     "", "", "21 characters"},
    {"OwnerOutsideWindows1252", withOwner(line(Command::Encode, "a"), "Łukasz"), kCwd, "", "", "", "", "", "",
     "no Windows-1252 byte"},
};

// Row names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(OperationPlan, PlanTest, ::testing::ValuesIn(kPlanCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A backup that can't be made is silent in the component, and the input is deleted afterwards.
TEST(OperationPlanBackup, RefusesADirectoryOrTheInputItself) {
    const TempDir temp;
    const std::filesystem::path& dir = temp.path();
    std::filesystem::create_directory(dir / "keep");
    std::ofstream(dir / "a") << "contents";

    // The first two name the existing folder; the other three all reach the input, two of them
    // through paths whose text differs from "a".
    for (const std::string backup : {"keep", "keep/", "a", "./a", "keep/../a"}) {
        EXPECT_THROW(planOperation(withBackup(line(Command::Encode, "a"), backup), dir), UsageError) << backup;
    }
    // The input's own file name is fine in another folder.
    EXPECT_EQ(planOperation(withBackup(line(Command::Encode, "a"), "keep/a"), dir).backupFileName, "a");
}

} // namespace
} // namespace tessel::cli
