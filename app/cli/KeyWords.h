// The four key words: read from standard input (one a line, or asked for at a terminal with echo
// off) and turned into the Windows-1252 bytes the component works on.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace tessel::cli {

/// In the order they are read: First Part, Second Part, OffSet Number, SOffSet Number.
struct KeyWords {
    std::string Password1;
    std::string Password2;
    std::string OffSet1;
    std::string OffSet2;
};

/// The labels the window shows beside the four fields, in reading order.
inline constexpr std::array<const char*, 4> kKeyWordLabels{"First Part", "Second Part", "OffSet Number",
                                                           "SOffSet Number"};

/// Longest accepted key word, in characters.
inline constexpr std::size_t kMaxKeyWord = 6;

struct KeyWordsResult {
    std::optional<KeyWords> keyWords;
    /// Why they were refused, naming the word by its label but never showing it.
    std::string error;
};

/// Converts four UTF-8 words (in reading order) to Windows-1252 bytes. Refuses an empty word, a
/// word with a character that has no Windows-1252 byte (or that is not UTF-8), and a word longer
/// than 6 characters: the component would replace an over-long part with one the user doesn't
/// know, and the window's fields take no more than 6, so a longer offset word would lock a file
/// the window can never open.
KeyWordsResult checkKeyWords(const std::array<std::string, 4>& utf8Words);

/// Reads the four words from descriptor fd, one a line, without their "\n" or "\r\n". On a
/// terminal it asks for each by its label on stderr, with echo off; echo comes back before it
/// returns, and also when a signal ends the process meanwhile. Empty result with the reason in
/// error when input ends early or cannot be read.
std::optional<std::array<std::string, 4>> readKeyWordLines(int fd, std::string& error);

} // namespace tessel::cli
