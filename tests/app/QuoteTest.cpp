#include "Quote.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace tessel::cli {
namespace {

struct QuoteCase {
    const char* name;
    std::string fileName;
    std::string quoted;
};

void PrintTo(const QuoteCase& c, std::ostream* os) {
    *os << c.name;
}

class QuoteTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTest, WritesTheNameOnOneLine) {
    const QuoteCase& c = GetParam();
    const std::string quoted = quoteName(c.fileName);
    EXPECT_EQ(quoted, c.quoted);
    for (const char byte : quoted) {
        EXPECT_FALSE(static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) << "a control byte in " << quoted;
    }
}

// What a user pastes back into bash is the very name: the quoting is a shell word, not a picture.
TEST_P(QuoteTest, BashReadsTheNameBack) {
    const QuoteCase& c = GetParam();
    if (c.fileName.empty()) {
        return;
    }
    // popen's shell is sh, which reads $'...' literally: the word goes to bash itself.
    const std::string script = "bash -c " + quoteName("printf %s " + quoteName(c.fileName));
    FILE* pipe = ::popen(script.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string read;
    std::array<char, 256> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        read.append(buffer.data(), n);
    }
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read, c.fileName);
}

// The expected quotings are those of GNU ls --quoting-style=shell-escape, except that a name
// whose only special character is "'" is quoted as any other rather than in double quotes.
const QuoteCase kQuoteCases[] = {
    {"Plain", "report.pdf", "report.pdf"},
    {"PathWithSafeSigns", "dir/a-b_c+d,e%f:g@h.Tessel", "dir/a-b_c+d,e%f:g@h.Tessel"},
    {"Utf8Letters", "Zoë €.txt", "'Zoë €.txt'"},
    {"Utf8LettersOnly", "Zoë", "Zoë"},
    {"Space", "my file", "'my file'"},
    {"Newline", "a\nb", "'a'$'\\n''b'"},
    {"OnlyANewline", "\n", "$'\\n'"},
    {"TabAtTheEnd", "a\t", "'a'$'\\t'"},
    {"Escape", "x\033[31m", "'x'$'\\033''[31m'"},
    {"Delete", "a\177", "'a'$'\\177'"},
    {"SingleQuote", "it's", "'it'\\''s'"},
    {"ShellSigns", "a$b*c", "'a$b*c'"},
    {"Backslash", "a\\b", "'a\\b'"},
    {"TildeFirst", "~x", "'~x'"},
    {"TildeLater", "x~", "x~"},
    {"HashFirst", "#x", "'#x'"},
    {"NotUtf8", "a\xFF", "'a'$'\\377'"},
    {"CutUtf8", "a\xC3", "'a'$'\\303'"},
    {"C1Control", "a\xC2\x85", "'a'$'\\302'$'\\205'"},
    {"LineSeparator", "a\xE2\x80\xA8", "'a'$'\\342'$'\\200'$'\\250'"},
    {"Empty", "", "''"},
};

INSTANTIATE_TEST_SUITE_P(Quote, QuoteTest, ::testing::ValuesIn(kQuoteCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Quote, EscapeControlsKeepsTextOnOneLine) {
    EXPECT_EQ(escapeControls("create \"a\nb\": it exists"), "create \"a\\nb\": it exists");
    EXPECT_EQ(escapeControls("Zoë \\ ok\t\xFF"), "Zoë \\ ok\\t\\377");
    EXPECT_EQ(escapeControls("plain"), "plain");
}

} // namespace
} // namespace tessel::cli
