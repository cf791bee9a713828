// The four key words: read from standard input (one a line, or asked for at a terminal with echo
// off) and turned into the Windows-1252 bytes the component works on.
#pragma once

#include "OperationSettings.h"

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

/// The entries the four lines fill, in the order they are read.
inline constexpr std::array<Entry, 4> kKeyWordOrder{Entry::FirstPart, Entry::SecondPart, Entry::OffSetNumber,
                                                    Entry::SOffSetNumber};

struct KeyWordsResult {
    std::optional<KeyWords> keyWords;
    /// Why they were refused, naming the word by its label but never showing it.
    std::string error;
};

/// Converts four UTF-8 words (in reading order) to Windows-1252 bytes, or words for the terminal
/// why they can't be used (checkEntry: an empty word, a character without a Windows-1252 byte, a
/// part longer than 6 characters), naming the word by its label but never showing it.
KeyWordsResult checkKeyWords(const std::array<std::string, 4>& utf8Words);

/// Whether words typed at a terminal are asked for a second time. A typing mistake that nobody
/// sees would lock a file with words its owner doesn't know; words from a pipe or a file are
/// what they are and are read once.
enum class Confirm { No, AtTerminal };

/// Reads the four words from descriptor fd, one a line, without their "\n" or "\r\n". On a
/// terminal it asks for each by its label on stderr, with echo off, and with Confirm::AtTerminal
/// all four a second time; echo comes back before it returns, and also when a signal ends the
/// process meanwhile. Empty result with the reason in error when input ends early or cannot be
/// read, or when the second typing differs (naming the words that differ, never their contents).
std::optional<std::array<std::string, 4>> readKeyWordLines(int fd, std::string& error,
                                                           Confirm confirm = Confirm::No);

} // namespace tessel::cli
