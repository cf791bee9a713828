// Every sentence Tessel says to its users about a file, made in one place from the typed parts:
// the outcome of an operation, its failure, a problem with the settings, why a file can't be
// used. A front end only chooses how names are quoted (QuoteName); without one they are in
// double quotes.
#pragma once

#include "Failure.h"
#include "OperationResult.h"
#include "OperationSettings.h"
#include "strong/KeyStrength.h"

#include <string>

namespace tessel {

/// name as quote quotes it, or in double quotes where there is no quote.
std::string quoted(const QuoteName& quote, const std::string& name);

/// "locked as OUTPUT" or "opened as OUTPUT" and with which kind of locked file (a fixed one that
/// was opened is not authenticated), then ", copy kept as BACKUP" when a copy was made, ", the
/// original overwritten" when the input was wiped, and what became of the checksum kept beside
/// the locked file where it was not stored or not checked.
/// shownOutput names the new file as the user knows it.
std::string resultLine(bool encoding, const std::string& shownOutput, const OperationResult& result,
                       const QuoteName& quote = {});

/// Which kinds a batch's files that were made or opened are, after "N locked" or "N opened":
/// " with the fixed format", " (strong lock: every chunk checked)", " (1 strong lock: every chunk
/// checked; 2 fixed format: not authenticated)" and the like; empty when none were.
std::string batchKinds(bool encoding, std::size_t strong, std::size_t fixed);

/// Whether the user is shown the component's message for this outcome: every outcome but a
/// plain Done and a cancel has one to tell.
bool showsMessage(const OperationResult& result);

/// Why settings can't be used, naming the entry by its label ("First Part is empty: ..."). The
/// offending text (a character without a Windows-1252 byte, the owner) is quoted only where
/// showText says the user can see it: a hidden key word gives away nothing of itself.
std::string describe(const SettingsProblem& problem, const QuoteName& quote = {}, bool showText = false);

/// How hard key words are to guess, for the strong lock: "these key words are easy to guess
/// (about 2^N tries)" and the like.
std::string strengthVerdict(const KeyStrength& strength);

/// Why the strong lock's key words must not also lock fixed files: a fixed file gives away enough
/// of its words to sort guesses at a strong one without the password hash. Said beside every
/// verdict; never a refusal.
std::string reuseWarning();

/// The command line's word before it locks with the strong lock: "strong lock: " and the verdict,
/// then the reuse warning.
std::string strongLockNotice(const KeyStrength& strength);

/// Why a file is "File access denied", after GetFileStatus: the reason alone where there is one
/// (the status line names the file already), else the failed step and the system's words.
std::string whyInaccessible(const Failure& cause, const QuoteName& quote = {});

} // namespace tessel
