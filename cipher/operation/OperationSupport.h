// What the phases and the two transforms share: the outcomes they make, the checks around the
// stream, the attributes the new file is given, the checksum kept beside a locked file.
#pragma once

#include "fixed/Integrity.h"
#include "operation/Operation.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tessel::detail {

// The user said stop: unwinds the stream; nothing named yet, so nothing is left.
struct CancelRequested {};

// The failure to open or read an input, with the reason a user needs where the error number
// alone would leave them guessing (missing, immutable, on a read-only file system, not ours).
Failure explained(Failure failure);
// A failure because the file changed (Reason::Changed or ChangedWhileRead), and how.
Failure changedFailure(Step step, const std::string& shown, Reason reason, Change change);
// A file too short to hold the marker.
Failure tooShort(const std::string& shown);
// A file of the fixed format where only strong ones are to be opened.
Failure notAuthenticated(const std::string& shown);
OperationResult make(OperationResult::Kind kind, const char* message, std::optional<Failure> failure = {},
                     std::vector<Left> left = {});
OperationResult refused(const char* message, std::optional<Failure> failure = {});
// The user's own extended attributes go with the data, as cp -a takes them; ours (the checksum)
// belongs to a locked file alone and is made anew for each.
void copyUserAttributes(File& from, File& to);
// An existing output is refused before the file is written rather than after; naming the new
// file refuses it again, should one appear meanwhile.
std::optional<OperationResult> existingOutput(const Place& output);
// Written to while it was read: what was read is not what the file holds; nothing is kept.
std::optional<OperationResult> changedWhileRead(HeldInput& input, bool encoding);
// Opens the folder of path relative to base (links the user typed are followed; the last part
// is looked up later, relative to that folder, never through a link).
Folder folderOf(const Folder& base, const std::string& path);
// A failed step of the backup copy, about the copy (path) made from the input (other path).
Failure backupFailure(const FileError& error, const std::string& target, const std::string& input);
// Overwrites the file's data with zero bytes in place, as far as upTo, and flushes it; report is
// told each part. zerosWritten, where given, is set once the first zero is handed to the system
// (a failure after that may have left some on the file).
void wipeInPlace(File& file, const std::function<void(std::uint64_t)>& report, std::uint64_t upTo = UINT64_MAX,
                 bool* zerosWritten = nullptr);
// Whether every byte the file holds as data before upTo is zero (holes are); read through the file,
// so from the system's cache right after a wipe.
bool holdsOnlyZeros(File& file, std::uint64_t upTo);

// The integrity record beside a locked file: none, the record, or why the one there can't be read.
struct StoredIntegrity {
    std::optional<IntegrityRecord> record;
    Reason unreadable = Reason::None;
};
StoredIntegrity storedIntegrity(File& file);
Failure lengthDiffers(const std::string& shown, std::uint64_t size, const IntegrityRecord& stored);
Failure checksumDiffers(const std::string& shown);
// Reads the whole file for its checksum: only asked where the file is about to be refused for
// something its damage could explain.
bool checksumMatches(File& file, const IntegrityRecord& stored);
// What differs between a file and the record stored beside it; nothing where they agree or no
// record can be read.
std::optional<Failure> damageOf(File& file, std::uint64_t size, const std::string& shown);

} // namespace tessel::detail
