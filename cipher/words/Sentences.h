// Every sentence Tessel says to its users about a file, made in one place from the typed parts:
// the outcome of an operation, its failure, a problem with the settings, why a file can't be
// used. A front end only chooses how names are quoted (QuoteName); without one they are in
// double quotes.
#pragma once

#include "facts/Cleaned.h"
#include "facts/Failure.h"
#include "facts/KeyStrengthVerdict.h"
#include "facts/OperationResult.h"
#include "facts/SettingsProblem.h"
#include "facts/Tally.h"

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
/// The system's words for an error number, the same on every system ("Too many open files").
std::string errorWords(int errorNumber);
/// The cause alone, where the reason says more than the error number ("it is a folder").
std::string reasonOf(const Failure& failure, const QuoteName& quote = {});

/// name as quote quotes it, or in double quotes where there is no quote.
std::string quoted(const QuoteName& quote, const std::string& name);

/// "locked as OUTPUT" or "opened as OUTPUT" and with which kind of locked file (a fixed one that
/// was opened is not authenticated), then ", copy kept as BACKUP" when a copy was made, ", the
/// original overwritten" when the input was wiped, and what became of the checksum kept beside
/// the locked file where it was not stored or not checked.
/// shownOutput names the new file as the user knows it.
std::string resultLine(bool encoding, const std::string& shownOutput, const OperationResult& result,
                       const QuoteName& quote = {});

/// What Encode or Decode of one file would do, told before it runs.
struct PlannedRun {
    bool encoding = true;
    std::string input;
    std::string output;
    /// Encode writes the strong format.
    bool strong = false;
    /// The original is overwritten with zero bytes before it is deleted.
    bool wipe = false;
    /// Where the copy goes; empty when none is made.
    std::string backup;
};

/// "Encode locks "a.txt" as "a.txt.Tessel" with the strong lock, keeps a copy as "b/a.txt.Backup",
/// then deletes "a.txt", overwriting it with zero bytes first" (Decode: "opens ... as ...").
std::string plannedRun(const PlannedRun& plan, const QuoteName& quote = {});

/// The same for count files at once, each named after its own file.
std::string plannedRuns(bool encoding, int count, bool strong, bool wipe, bool backup);

/// Why a press would be refused: "Encode would refuse "a.txt": File Locked"; with no input
/// (nothing selected): "No file is selected: Encode would answer "File not exist"".
std::string refusedRun(bool encoding, const std::string& input, const std::string& refusal,
                       const QuoteName& quote = {});

/// What becomes of the original once the new file is in place: "The original is then deleted."
/// or "The original is then overwritten with zero bytes and deleted."; for count files, "The
/// originals are ...".
std::string originalFate(bool wipe, int count = 1);

/// What the user is told in a box after a file was opened whose bytes could not be checked for
/// damage (the checksum kept beside the locked file was lost or unreadable); empty otherwise.
/// output names the opened file as the user knows it.
std::string uncheckedOpening(const std::string& output, OperationResult::Integrity integrity,
                             const QuoteName& quote = {});

/// What is left after a cancel: "nothing was changed", or where a backup copy was made before the
/// cancel, "<input> is as it was; its copy <backup> made before the cancel stays", with what the
/// operation could not undo after it.
std::string cancelledLine(const std::string& input, const OperationResult& result, const QuoteName& quote = {});

/// Which kinds a batch's files that were made or opened are, after "N locked" or "N opened":
/// " with the fixed format", " (strong lock: every chunk checked)", " (1 strong lock: every chunk
/// checked; 2 fixed format: not authenticated)" and the like; empty when none were.
std::string batchKinds(bool encoding, std::size_t strong, std::size_t fixed);

/// The summing up of a batch: "3 locked with the strong lock, 1 refused, 1 cancelled, unchanged".
std::string batchSummary(bool encoding, const Tally& tally);

/// A file of several that Encode locked under a free name, as the name it would have had was
/// taken: "plan.txt locked as "plan (2).txt.Tessel": "plan.txt.Tessel" was taken".
std::string lockedUnderFreeName(const std::string& input, const std::string& output, const std::string& taken,
                                const QuoteName& quote = {});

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

/// The words of the strength meter beside its bar: "very weak", "weak", "good", "strong".
std::string strengthWords(StrengthLevel level);

/// What the user is warned of before the strong lock with weak key words: "strong lock: " and the
/// verdict, then what keeps the file safer; empty for words that are not weak.
std::string strengthWarning(const KeyStrength& strength);

/// Why the strong lock's key words must not also lock fixed files: a fixed file gives away enough
/// of its words to sort guesses at a strong one without the password hash. Said beside every
/// verdict; never a refusal.
std::string reuseWarning();

/// The command line's word before it locks with the strong lock: the warning for weak words, or
/// "strong lock: " and the verdict, then the reuse warning.
std::string strongLockNotice(const KeyStrength& strength);

/// What became of a file a run of ours that is gone left under a hidden name, said beside that
/// name: "removed: a locked copy left by an interrupted run of Tessel; "a" is whole".
std::string describe(const Cleaned& cleaned, const QuoteName& quote = {});

/// Why a file is "File access denied", after GetFileStatus: the reason alone where there is one
/// (the status line names the file already), else the failed step and the system's words.
std::string whyInaccessible(const Failure& cause, const QuoteName& quote = {});

} // namespace tessel
