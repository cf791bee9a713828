// Runs keep no record on Windows: a new file is marked for removal from its first moment there,
// so that a kill leaves none of its hidden names behind for a later run to clean up.
#include "files/RunRecord.h"

#include "files/Paths.h"

namespace tessel::runRecord {

std::string scratchNameIn(const Folder&, const std::string& name, bool) {
    return scratchName(name, randomTag());
}

void endRun() noexcept {}

bool isRecordName(const std::string&) {
    return false;
}

std::optional<Dead> takeDead(const Folder&, const std::string&) {
    return std::nullopt;
}

void removeDead(const Folder&, Dead&) noexcept {}

} // namespace tessel::runRecord
