// What a run of ours that is gone left under hidden names, cleaned up by the next run that meets
// its record (files/RunRecord.h).
#pragma once

#include "facts/Cleaned.h"
#include "files/Folder.h"

#include <string>
#include <vector>

namespace tessel {

/// For each record in folder whose run is gone (names: what folder holds): every name it lists
/// that still holds that run's own file goes, where a whole copy stands beside it, a locked one
/// removed and a plain one overwritten with zeros and flushed first; one with no whole copy
/// beside it stays, for the walk to name. Then the record goes. A record of a live run, and every
/// name no record lists, stay untouched. Says what went.
std::vector<Cleaned> cleanAfterDeadRuns(const Folder& folder, const std::vector<std::string>& names);
/// Whether name is a run's record: never a file to work on.
bool isRunRecord(const std::string& name);
/// The run's records go: for the end of a run that ended normally.
void endRun() noexcept;

} // namespace tessel
