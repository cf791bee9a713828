// The four key words: read from standard input (one a line, or asked for at a terminal with echo
// off) and turned into the Windows-1252 bytes the component works on.
#pragma once

#include "OperationSettings.h"
#include "secure/SecretText.h"

#include <array>
#include <optional>
#include <string>

namespace tessel::cli {

/// The entries the four lines fill, in the order they are read: the window's order from top to
/// bottom, First Part (Password1), Second Part (Password2), SOffSet Number (OffSet2), OffSet
/// Number (OffSet1), so that a words file typed while looking at the window locks the same file.
inline constexpr std::array<Entry, 4> kKeyWordOrder{Entry::FirstPart, Entry::SecondPart, Entry::SOffSetNumber,
                                                    Entry::OffSetNumber};

/// The four words as read, in the settings the component takes (still UTF-8: applySettings
/// converts them, once).
void putKeyWords(const std::array<SecretText, 4>& lines, OperationSettings& settings);

/// Whether words typed at a terminal are asked for a second time. A typing mistake that nobody
/// sees would lock a file with words its owner doesn't know; words from a pipe or a file are
/// what they are and are read once.
enum class Confirm { No, AtTerminal };

/// Reads the four words from descriptor fd, one a line, without their "\n" or "\r\n". On a
/// terminal it asks for each by its label on stderr, with echo off, and with Confirm::AtTerminal
/// all four a second time; echo comes back before it returns, and also when a signal ends the
/// process meanwhile. Empty result with the reason in error when input ends early or cannot be
/// read, or when the second typing differs (naming the words that differ, never their contents).
std::optional<std::array<SecretText, 4>> readKeyWordLines(int fd, std::string& error, Confirm confirm = Confirm::No);

} // namespace tessel::cli
