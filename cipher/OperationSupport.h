// What the two formats' writers share inside the component: the outcomes they make, the checks
// around the stream, the attributes the new file is given. Not for front ends.
#pragma once

#include "QuarnelStages.h"

#include <optional>
#include <string>

namespace tessel::detail {

// The user said stop: unwinds the stream; nothing named yet, so nothing is left.
struct CancelRequested {};

// The failure to open or read an input, with the reason a user needs where the error number
// alone would leave them guessing (missing, immutable, on a read-only file system, not ours).
Failure explained(Failure failure);
// A file too short to hold the marker.
Failure tooShort(const std::string& shown);
OperationResult make(OperationResult::Kind kind, const char* message, std::optional<Failure> failure = {},
                     std::string note = {});
OperationResult refused(const char* message, std::optional<Failure> failure = {});
// The input's owner, group, permission bits and dates, as far as they can be kept.
void giveInputsAttributes(File& out, const FileState& input);
// The user's own extended attributes go with the data, as cp -a takes them; ours (the checksum)
// belongs to a locked file alone and is made anew for each.
void copyUserAttributes(File& from, File& to);
// An existing output is refused before the file is written rather than after; naming the new
// file refuses it again, should one appear meanwhile.
std::optional<OperationResult> existingOutput(const TQuarnel::Place& output);
// Written to while it was read: what was read is not what the file holds; nothing is kept.
std::optional<OperationResult> changedWhileRead(TQuarnel::HeldInput& input, bool encoding);

} // namespace tessel::detail
