// Every sentence Tessel says to its users about a file, made in one place from the typed parts:
// the outcome of an operation, its failure, a problem with the settings, why a file can't be
// used. A front end only chooses how names are quoted (QuoteName); without one they are in
// double quotes.
#pragma once

#include "facts/Cleaned.h"
#include "facts/Failure.h"
#include "facts/OperationResult.h"
#include "facts/SettingsProblem.h"

#include <exception>
#include <string>

namespace tessel {

/// The label the window shows beside the entry ("First Part", "SOffSet Number", ...).
const char* labelOf(Entry entry);

/// One line for users: the step, the file, and the cause, e.g.
/// `writing "a.Tessel" failed: No space left on device`.
std::string describe(const Failure& failure, const QuoteName& quote = {});
/// The words for what was raised to a front end: a file layer's failure as describe() words it,
/// anything else as its library put it.
std::string describe(const std::exception& error, const QuoteName& quote = {});
/// The cause alone, where the reason says more than the error number ("it is a folder").
std::string reasonOf(const Failure& failure, const QuoteName& quote = {});

/// name as quote quotes it, or in double quotes where there is no quote.
std::string quoted(const QuoteName& quote, const std::string& name);

/// "locked as OUTPUT" or "opened as OUTPUT" (and how, for the strong lock), then ", copy kept as
/// BACKUP" when a copy was made, ", the original overwritten" when the input was wiped, and what
/// became of the checksum kept beside the locked file where it was not stored or not checked.
/// shownOutput names the new file as the user knows it.
std::string resultLine(bool encoding, const std::string& shownOutput, const OperationResult& result,
                       const QuoteName& quote = {});

/// Whether the user is shown the component's message for this outcome: every outcome but a
/// plain Done and a cancel has one to tell.
bool showsMessage(const OperationResult& result);

/// Why settings can't be used, naming the entry by its label ("First Part is empty: ..."). The
/// offending text (a character without a Windows-1252 byte, the owner) is quoted only where
/// showText says the user can see it: a hidden key word gives away nothing of itself.
std::string describe(const SettingsProblem& problem, const QuoteName& quote = {}, bool showText = false);

/// What became of a file a run of ours that is gone left under a hidden name, said beside that
/// name: "removed: a locked copy left by an interrupted run of Tessel; "a" is whole".
std::string describe(const Cleaned& cleaned, const QuoteName& quote = {});

/// Why a file is "File access denied", after GetFileStatus: the reason alone where there is one
/// (the status line names the file already), else the failed step and the system's words.
std::string whyInaccessible(const Failure& cause, const QuoteName& quote = {});

} // namespace tessel
