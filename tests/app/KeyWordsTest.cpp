#include "KeyWords.h"

#include "../CoreFile.h"
#include "InfoBox.h"
#include "Quarnel.h"
#include "TempDir.h"
#include "words/Sentences.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace tessel::cli {
namespace {

struct CheckCase {
    const char* name;
    std::array<std::string, 4> words;
    // Empty errorPart: accepted with these bytes, in the lines' order, the window's (Password1,
    // Password2, OffSet2, OffSet1).
    std::array<std::string, 4> bytes;
    std::string errorPart;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckKeyWordsTest : public ::testing::TestWithParam<CheckCase> {};

class SilentBox : public InfoBox {
public:
    void Show(const std::string& /*text*/) override {}
};

// The words as read go through the window's settings check; accepted ones reach the component as
// their Windows-1252 bytes.
TEST_P(CheckKeyWordsTest, ConvertsOrRefuses) {
    const CheckCase& c = GetParam();
    OperationSettings settings;
    putKeyWords({c.words[0], c.words[1], c.words[2], c.words[3]}, settings);
    const auto problem = checkSettings(settings);
    if (!c.errorPart.empty()) {
        ASSERT_TRUE(problem);
        const std::string error = describe(*problem);
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        // The message names the word by its label and never shows what was typed.
        for (const auto& word : c.words) {
            if (word.size() > 1) {
                EXPECT_EQ(error.find(word), std::string::npos) << error;
            }
        }
        return;
    }
    ASSERT_FALSE(problem) << describe(*problem);
    SilentBox box;
    TQuarnel quarnel(box);
    applySettings(settings, quarnel);
    EXPECT_EQ(quarnel.Password1(), c.bytes[0]);
    EXPECT_EQ(quarnel.Password2(), c.bytes[1]);
    EXPECT_EQ(quarnel.OffSet2(), c.bytes[2]);
    EXPECT_EQ(quarnel.OffSet1(), c.bytes[3]);
}

const CheckCase kCheckCases[] = {
    {"PlainAscii", {"ab", "cd", "ef", "gh"}, {"ab", "cd", "ef", "gh"}, ""},
    // A character counts once, whatever its UTF-8 length: six euro signs are six characters.
    {"Windows1252Characters",
     {"é€", "€€€€€€", "ÿ", "Š•"},
     {"\xE9\x80", "\x80\x80\x80\x80\x80\x80", "\xFF", "\x8A\x95"},
     ""},
    {"SixCharactersIsTheLimit", {"abcdef", "abcdef", "abcdef", "abcdef"}, {"abcdef", "abcdef", "abcdef", "abcdef"}, ""},
    {"PartOfSevenCharacters", {"abcdefg", "cd", "ef", "gh"}, {}, "First Part is 7 characters"},
    {"OffsetLongerThanSixCharacters",
     {"ab", "cd", "OffSetWord", "éééééé€"},
     {"ab", "cd", "OffSetWord", "\xE9\xE9\xE9\xE9\xE9\xE9\x80"},
     ""},
    {"EmptyPart", {"ab", "", "ef", "gh"}, {}, "Second Part is empty"},
    {"EmptyOffset", {"ab", "cd", "", "gh"}, {}, "SOffSet Number is empty"},
    {"EmptyLastOffset", {"ab", "cd", "ef", ""}, {}, "The OffSet Number is empty"},
    {"CharacterOutsideWindows1252", {"ab", "cd", "őr", "gh"}, {}, "SOffSet Number holds a character"},
    {"NotUtf8", {"a\xFF", "cd", "ef", "gh"}, {}, "First Part holds a character"},
};

INSTANTIATE_TEST_SUITE_P(KeyWords, CheckKeyWordsTest, ::testing::ValuesIn(kCheckCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Feeds text through a pipe, as a script would.
std::optional<std::array<SecretText, 4>> readFrom(const std::string& input, std::string& error,
                                                  Confirm confirm = Confirm::No) {
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe";
        return std::nullopt;
    }
    EXPECT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fds[1]);
    auto result = readKeyWordLines(fds[0], error, confirm);
    close(fds[0]);
    return result;
}

TEST(ReadKeyWordLines, StripsLineEndsIncludingWindowsOnes) {
    for (const std::string input :
         {"ab\ncd\nef\ngh\n", "ab\r\ncd\r\nef\r\ngh\r\n", "ab\ncd\nef\ngh", "ab\ncd\nef\ngh\nextra\n"}) {
        std::string error;
        const auto words = readFrom(input, error);
        ASSERT_TRUE(words) << error;
        EXPECT_EQ(*words, (std::array<SecretText, 4>{"ab", "cd", "ef", "gh"}));
    }
    // An empty line is an empty word, for checkKeyWords to refuse; it does not end the input.
    std::string error;
    const auto words = readFrom("ab\n\nef\ngh\n", error);
    ASSERT_TRUE(words) << error;
    EXPECT_EQ((*words)[1], "");
}

TEST(ReadKeyWordLines, ReportsInputThatEndsEarlyOrIsNoKeyWord) {
    std::string error;
    EXPECT_FALSE(readFrom("ab\ncd\n", error));
    EXPECT_NE(error.find("after 2 of 4 key words (SOffSet Number is missing)"), std::string::npos) << error;

    EXPECT_FALSE(readFrom("", error));
    EXPECT_NE(error.find("after 0 of 4"), std::string::npos) << error;

    EXPECT_FALSE(readFrom(std::string(5000, 'x') + "\n", error));
    EXPECT_NE(error.find("First Part: the line on standard input is far too long"), std::string::npos) << error;
}

// A script's words are what they are: asked for once, even where a person would be asked twice.
TEST(ReadKeyWordLines, WordsFromAPipeAreReadOnce) {
    std::string error;
    const auto words = readFrom("ab\ncd\nef\ngh\n", error, Confirm::AtTerminal);
    ASSERT_TRUE(words) << error;
    EXPECT_EQ(*words, (std::array<SecretText, 4>{"ab", "cd", "ef", "gh"}));
}

// Key words read from a pipe, checked and handed to the component as tessel-cli does, then the
// child aborts with core dumps on: none of the words is in its core, neither as typed nor as the
// component's bytes.
TEST(ReadKeyWordLines, WordsReadLeaveNoCopyInACore) {
    // The four lines, masked (CoreFile.h); the third holds "é", two bytes typed and one kept.
    const std::array<const char*, 4> masked{"\xf4\xdd\x92\x86\xd5\xdf", "\xff\xd7\x9c\x84\xd3\xd2",
                                            "\xc8\x96\x66\x0c\x83\xd5", "\xf1\xdc\x9d\xe5\xcb\xc7"};
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        // Into the pipe from guarded memory, zeroed when it goes: the child inherits no copy.
        SecretText lines;
        for (const char* word : masked) {
            lines.append(test::unmasked<SecretText>(word));
            lines.push_back('\n');
        }
        ASSERT_EQ(write(fds[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    }
    close(fds[1]);
    const TempDir dir;
    const test::AbortedChild ended = test::abortAfter(dir.path(), [&] {
        std::string error;
        const auto lines = readKeyWordLines(fds[0], error);
        if (!lines) {
            _exit(2);
        }
        OperationSettings settings;
        putKeyWords(*lines, settings);
        SilentBox box;
        TQuarnel quarnel(box);
        if (checkSettings(settings)) {
            _exit(3);
        }
        applySettings(settings, quarnel);
        if (!quarnel.KeysDerived()) {
            _exit(4);
        }
    });
    close(fds[0]);
    if (!ended.core && ended.aborted()) {
        GTEST_SKIP() << "this system writes no core into the aborting process's folder";
    }
    ASSERT_TRUE(ended.aborted()) << "the child's run failed, status " << ended.status;
    ASSERT_TRUE(ended.core);
    for (const char* word : masked) {
        EXPECT_FALSE(test::holds(*ended.core, test::unmasked(word))) << "a word as typed";
    }
    EXPECT_FALSE(test::holds(*ended.core, std::string_view("m3\xe9&p"))) << "a word as the component keeps it";
}

} // namespace
} // namespace tessel::cli
