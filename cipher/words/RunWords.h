// What the command line says about a run of files beside the component's own words: why a folder
// can't be worked in, which files a walk leaves out, and how a stopped run ends. Names come in
// already quoted the way the front end shows them.
#pragma once

#include <string>

namespace tessel {

/// Why a folder can't be worked in, from the system's error number, in a few words.
std::string folderProblem(int errorNumber);

/// The output's folder can't be worked in: before the key words are asked for.
std::string outputFolderUnusable(const std::string& folder, int errorNumber);

/// What a walk found in a leftover of an interrupted run beside the file it belongs to.
enum class Leftover {
    Unknown,           ///< ours, and nothing more is known of it
    LockedCopy,        ///< a locked copy of whole
    OverwrittenLocked, ///< what is left of a locked file overwritten before its removal
    Empty,             ///< made and stopped before its first byte
    PlainBytes,        ///< plain bytes of whole, perhaps cut short or overwritten in part
};

/// The note for a leftover the walk skips; whole is the file beside it, quoted.
std::string leftoverSkipped(Leftover leftover, const std::string& whole);

/// Encode skips a file that is locked already.
std::string lockedAlreadySkipped();

/// Decode among several skips a file whose name does not end in suffix, the locked ending.
std::string suffixMissingSkipped(const std::string& suffix);

/// The same file named twice: done once, under the name first met.
std::string sameFileSkipped(const std::string& first);

/// A file or folder that could not be read while listing, for reason.
std::string unreadable(const std::string& reason);

/// A folder of the walk that could not be reached again when its turn came.
std::string unreachable(const std::string& reason);

/// Two files of a batch whose copies would take the same name.
std::string backupNamesCollide(const std::string& one, const std::string& other, const std::string& copy);

/// A file whose run was cancelled, and what is left (a line of cancelledLine()).
std::string cancelledFile(const std::string& left);

/// The end of a stopped run: the files not reached are unchanged; cause is why it stopped, if said.
std::string restNotReached(const std::string& cause);

/// A status word with why the file can't be reached.
std::string statusWithCause(const std::string& status, const std::string& why);

} // namespace tessel
