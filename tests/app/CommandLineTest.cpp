/*
 * Runs argument lists through parseCommandLine and checks the kind of result, the message or the
 * parsed fields. Most of the coverage is a table: a row pairs arguments with an outcome, small
 * builders make the expected command line, and one parameterized test body compares the two. The
 * kind decides how far that body goes, so a usage error is judged by its message and only a Run
 * result by its fields. A separate test covers parsing that could depend on the environment,
 * setting a process-wide variable around a single call.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tessel::cli {
namespace {

using Kind = ParseResult::Kind;

// Rows are brace-initialized by position, so a change to the field order here must be carried
// through the whole table.
struct ParseCase {
    // Becomes the last part of the test's name, so googletest needs it to be unique in the table
    // and made of letters, digits and underscores.
    const char* name;
    std::vector<std::string> args;
    Kind kind;
    // For Kind::Run: the command line expected; for Kind::UsageError: a part of the message.
    CommandLine expected;
    std::string errorPart;
};

// Fields not set here keep their defaults, and the test compares those too: a row built from this
// also proves that no other option was switched on.
CommandLine encodeLine(std::vector<std::string> files) {
    CommandLine line;
    line.command = Command::Encode;
    line.files = std::move(files);
    return line;
}

// Shared by two rows that give the same options in different orders and spellings, which ties both
// to one result.
CommandLine fullEncodeLine() {
    CommandLine line = encodeLine({"report.pdf"});
    line.output = "out.bin";
    line.owner = "Zoë";
    line.backup = "keep/report.bak";
    line.wipe = true;
    return line;
}

// Pass std::nullopt for output when the arguments name none.
CommandLine decodeLine(std::string file, std::optional<std::string> output) {
    CommandLine line;
    line.command = Command::Decode;
    line.files = {std::move(file)};
    line.output = std::move(output);
    return line;
}

CommandLine statusLine(std::vector<std::string> files) {
    CommandLine line;
    line.command = Command::Status;
    line.files = std::move(files);
    return line;
}

// googletest finds this by argument-dependent lookup and prints the row's name in failure reports
// instead of the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsTheArguments) {
    const ParseCase& c = GetParam();
    const ParseResult result = parseCommandLine(c.args);
    // Fatal on a mismatch, because the checks below pick their fields by the expected kind.
    ASSERT_EQ(result.kind, c.kind) << result.error;
    if (c.kind == Kind::UsageError) {
        // An empty errorPart would be found at position 0 of any message, so a UsageError row
        // needs real text to test anything.
        EXPECT_NE(result.error.find(c.errorPart), std::string::npos) << result.error;
    }
    if (c.kind != Kind::Run) {
        return;
    }
    // Fields are compared one by one; a field added to CommandLine goes unchecked until it gets a
    // line here.
    const CommandLine& got = result.commandLine;
    EXPECT_EQ(got.command, c.expected.command);
    EXPECT_EQ(got.files, c.expected.files);
    EXPECT_EQ(got.output, c.expected.output);
    EXPECT_EQ(got.owner, c.expected.owner);
    EXPECT_EQ(got.backup, c.expected.backup);
    EXPECT_EQ(got.wipe, c.expected.wipe);
    EXPECT_EQ(got.recursive, c.expected.recursive);
}

// Neighbouring rows mark the limits of a rule. For example, --out=b is accepted because it can
// only begin --output, while --o is refused because it also begins --owner.
const ParseCase kParseCases[] = {
    {"OptionsAfterFile",
     {"encode", "report.pdf", "-o", "out.bin", "--owner", "Zoë", "--backup", "keep/report.bak", "--wipe"},
     Kind::Run,
     fullEncodeLine(),
     {}},
    {"OptionsBeforeFileAndCommand",
     {"--wipe", "--owner=Zoë", "encode", "--backup=keep/report.bak", "-oout.bin", "report.pdf"},
     Kind::Run,
     fullEncodeLine(),
     {}},
    {"LongOutputWithEquals", {"decode", "a.Tessel", "--output=b"}, Kind::Run, decodeLine("a.Tessel", "b"), {}},
    {"DoubleDashEndsOptions", {"encode", "--", "-odd name"}, Kind::Run, encodeLine({"-odd name"}), {}},
    {"DashAloneIsAFile", {"status", "-"}, Kind::Run, statusLine({"-"}), {}},
    {"EmptyOwnerIsAllowed",
     {"encode", "f", "--owner", ""},
     Kind::Run,
     [] {
         CommandLine line = encodeLine({"f"});
         // An empty value is valid for --owner, whereas the EmptyOutput and EmptyBackup rows
         // expect a refusal.
         line.owner = "";
         return line;
     }(),
     {}},
    {"StatusOfSeveralFiles", {"status", "a", "b", "c"}, Kind::Run, statusLine({"a", "b", "c"}), {}},
    {"HelpWinsOverMistakes", {"encode", "--bogus", "-h"}, Kind::Help, {}, {}},
    {"HelpAlone", {"--help"}, Kind::Help, {}, {}},
    {"Version", {"--version"}, Kind::Version, {}, {}},
    {"NoArguments", {}, Kind::UsageError, {}, "no command"},
    {"UnknownCommand", {"lock", "f"}, Kind::UsageError, {}, "unknown command 'lock'"},
    {"UnknownLongOption", {"encode", "f", "--force"}, Kind::UsageError, {}, "unknown option --force"},
    {"UnknownShortOption", {"encode", "f", "-x"}, Kind::UsageError, {}, "unknown option -x"},
    {"OutputWithoutValue", {"encode", "f", "-o"}, Kind::UsageError, {}, "--output needs a value"},
    {"OwnerWithoutValue", {"encode", "f", "--owner"}, Kind::UsageError, {}, "--owner needs a value"},
    {"UniqueAbbreviation", {"decode", "a.Tessel", "--out=b"}, Kind::Run, decodeLine("a.Tessel", "b"), {}},
    {"AmbiguousAbbreviation",
     {"encode", "f", "--o", "x"},
     Kind::UsageError,
     {},
     "ambiguous option --o (--output or --owner)"},
    {"OutputTwice", {"encode", "f", "-o", "a", "--output", "b"}, Kind::UsageError, {}, "--output given twice"},
    {"EmptyOutput", {"encode", "f", "-o", ""}, Kind::UsageError, {}, "--output needs a non-empty path"},
    {"EmptyBackup", {"encode", "f", "--backup="}, Kind::UsageError, {}, "--backup needs a non-empty path"},
    {"ValueOnAFlag", {"encode", "f", "--wipe=yes"}, Kind::UsageError, {}, "--wipe takes no value"},
    {"EncodeWithoutFile", {"encode", "--wipe"}, Kind::UsageError, {}, "encode needs a FILE"},
    {"EncodeTwoFiles", {"encode", "a", "b"}, Kind::Run, encodeLine({"a", "b"}), {}},
    {"RecursiveDecodeWithBackupFolder",
     {"-r", "decode", "photos", "--backup", "keep", "--wipe"},
     Kind::Run,
     [] {
         CommandLine line = decodeLine("photos", std::nullopt);
         line.recursive = true;
         line.backup = "keep";
         line.wipe = true;
         return line;
     }(),
     {}},
    {"RecursiveBundledWithHelp", {"encode", "-rh", "a"}, Kind::Help, {}, {}},
    {"OutputWithTwoFiles", {"encode", "a", "b", "-o", "c"}, Kind::UsageError, {}, "-o is allowed with one FILE only"},
    {"OutputWithRecursive", {"decode", "--recursive", "a.Tessel", "-o", "c"}, Kind::UsageError, {}, "not with -r"},
    {"StatusRecursive", {"status", "-r", "a"}, Kind::UsageError, {}, "status takes only files"},
    {"EmptyFileName", {"decode", ""}, Kind::UsageError, {}, "empty file name"},
    {"StatusWithoutFile", {"status"}, Kind::UsageError, {}, "status needs a FILE"},
    {"StatusWithAnOption", {"status", "a", "--wipe"}, Kind::UsageError, {}, "status takes only files"},
    {"DecodeWithOwner", {"decode", "a.Tessel", "--owner", "x"}, Kind::UsageError, {}, "--owner is for encode"},
};

INSTANTIATE_TEST_SUITE_P(CommandLine, ParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Some users set POSIXLY_CORRECT for their shell; options after the file must still count as
// options, not as more files.
TEST(CommandLine, OptionsAfterTheFileEvenWithPosixlyCorrect) {
    // Fatal if it fails, since without the variable the test would pass without exercising its
    // case.
    ASSERT_EQ(setenv("POSIXLY_CORRECT", "1", 1), 0);
    const ParseResult result = parseCommandLine({"encode", "f", "--wipe", "-r"});
    // Cleared before the results are checked: a failing ASSERT returns at once and would leave the
    // variable set for later tests in the process.
    unsetenv("POSIXLY_CORRECT");
    ASSERT_EQ(result.kind, Kind::Run) << result.error;
    // If parsing stopped at the first file, this list would also hold "--wipe" and "-r".
    EXPECT_EQ(result.commandLine.files, std::vector<std::string>{"f"});
    EXPECT_TRUE(result.commandLine.wipe);
    EXPECT_TRUE(result.commandLine.recursive);
}

} // namespace
} // namespace tessel::cli
