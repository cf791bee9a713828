// The record a run keeps in a folder where its new files can't be made unnamed and stand under
// hidden names of their own until they are named (FUSE, vfat, exfat): made before the first of
// those names and held locked for the life of the run, it lists every hidden name the run gives
// there before the file stands under it. A kill leaves files only a record can tell apart from
// the user's: a later run that can lock the record knows its run is gone and that the names it
// lists are that run's own.
#pragma once

#include "files/Descriptor.h"
#include "files/Folder.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tessel {

namespace runRecord {

/// A fresh hidden name beside name in folder (scratchName), carrying this run's ID where the run
/// keeps a record in folder and written to it first. Creates the record, on the disk with its
/// folder, when asked for a new file's name (forNewFile): only those need one. Raises FileError
/// (Step::Create) naming the record when it can't be made.
std::string scratchNameIn(const Folder& folder, const std::string& name, bool forNewFile);
/// Removes the run's records, once nothing is left under the names they list: for the end of a
/// run that ended normally.
void endRun() noexcept;
/// Whether name has the exact shape of a record's name.
bool isRecordName(const std::string& name);

/// The record of a run that is gone, held locked while what it lists is cleaned up.
struct Dead {
    Descriptor fd;
    std::string name;
    /// Whose run it was: only that user's files are its own.
    uid_t owner = 0;
    /// The hidden names it lists, each carrying its run's ID.
    std::vector<std::string> names;
};
/// The record name in folder when its run is gone (its lock is free), locked now; nothing when
/// the run is alive, the record is not one, or the system can't tell (no locks).
std::optional<Dead> takeDead(const Folder& folder, const std::string& name);
/// Whether the file looked at under name in folder (looked: its state then) is the user's whose run
/// left dead: no other user's file can be that run's own.
bool isRunUsersFile(const Folder& folder, const std::string& name, const FileState& looked, const Dead& dead);
/// Removes the record of a run that is gone, while the name still leads to it.
void removeDead(const Folder& folder, Dead& dead) noexcept;

} // namespace runRecord

} // namespace tessel
