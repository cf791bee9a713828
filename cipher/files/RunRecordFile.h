// What a run's record is on the disk, on each system (RunRecord.cpp, windows/RunRecordWindows.cpp),
// beneath what every system keeps of it the same way (RunRecordCommon.cpp).
#pragma once

#include "files/Descriptor.h"
#include "files/Folder.h"
#include "files/RunRecord.h"

#include <optional>
#include <string>

namespace tessel::runRecord::detail {

/// Makes the record name in folder, never opening what stands there (-1 with EEXIST, or with the
/// error that kept it from being made), held for the life of the run so that a later run can
/// tell it alive, header written and on the disk with its folder. Raises FileError (Step::Create)
/// when it was made but could not be written out; nothing is left then.
Descriptor makeRecord(const Folder& folder, const std::string& name, const std::string& header);
/// Adds bytes at the record's end; false with errno.
bool append(int fd, const std::string& bytes);
/// Removes the run's own record as the run is done with it, and closes it.
void removeOwn(const Folder& folder, const std::string& name, Descriptor& fd) noexcept;
/// What the record dead.name in folder holds, when its run is gone: opened as itself and held
/// (dead.fd, dead.owner), only where it is a regular file, its user's, its lock free and it is
/// still the file at the name. Nothing otherwise, or where the system can't tell.
std::optional<std::string> openDead(const Folder& folder, Dead& dead);

} // namespace tessel::runRecord::detail
