#include "operation/OperationSupport.h"

#include "files/SystemCalls.h"
#include "pipeline/Stream.h"

#include <cerrno>
#include <sys/stat.h>
#include <vector>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace tessel::detail {

Failure explained(Failure failure) {
    if (sys::meansProtected(failure.errorNumber) && failure.step == Step::Open) {
        failure.reason = Reason::Immutable;
    } else if (failure.errorNumber == EROFS) {
        failure.reason = Reason::OnReadOnlyFileSystem;
    } else if (failure.errorNumber == EACCES && failure.reason == Reason::None) {
        failure.reason = Reason::MayNotWrite;
    } else if (failure.errorNumber == ENOENT && failure.reason == Reason::None) {
        failure.reason = Reason::NoSuchFile;
    }
    return failure;
}

Failure changedFailure(Step step, const std::string& shown, Reason reason, Change change) {
    Failure failure = failureOf(step, shown, reason);
    failure.change = change;
    return failure;
}

Failure tooShort(const std::string& shown) {
    return failureOf(Step::Read, shown, Reason::ShorterThan, 0, {LockedHeader::MarkerSize, 0, 0});
}

Failure notAuthenticated(const std::string& shown) {
    return failureOf(Step::Check, shown, Reason::NotAuthenticated);
}

OperationResult make(OperationResult::Kind kind, const char* message, std::optional<Failure> failure,
                     std::vector<Left> left) {
    OperationResult result;
    result.kind = kind;
    result.message = message;
    result.failure = std::move(failure);
    result.left = std::move(left);
    return result;
}

OperationResult refused(const char* message, std::optional<Failure> failure) {
    return make(OperationResult::Kind::Refused, message, std::move(failure));
}

std::optional<OperationResult> existingOutput(const Place& output) {
    if (!output.folder.stateOf(output.name)) {
        return std::nullopt;
    }
    return refused(QuarnelMessages::MsgInternalProblem, failureOf(Step::Name, output.shown(), Reason::Exists, EEXIST));
}

std::optional<OperationResult> changedWhileRead(HeldInput& input, bool encoding) {
    const FileState now = input.file.state();
    if (now.sameFileUnchanged(input.state)) {
        return std::nullopt;
    }
    return make(OperationResult::Kind::Failed,
                encoding ? QuarnelMessages::MsgChangedWhileEncoding : QuarnelMessages::MsgChangedWhileDecoding,
                changedFailure(Step::Read, input.shown, Reason::ChangedWhileRead, now.changeSince(input.state)),
                {{Left::What::NothingWritten, {}, {}}});
}

void copyUserAttributes(File& from, File& to) {
    for (const std::string& name : from.attributeNames()) {
        // rfind with position 0 is a "starts with" test, so attributes of other namespaces, such
        // as security or system, are left out.
        if (name.rfind("user.", 0) != 0 || name == kIntegrityAttribute) {
            continue;
        }
        // An attribute can vanish between the listing and this read; it is then skipped and not
        // treated as a failure.
        if (const auto value = from.attribute(name.c_str())) {
            to.setAttribute(name.c_str(), *value);
        }
    }
}

Failure backupFailure(const FileError& error, const std::string& target, const std::string& input) {
    // The error number and reason stay as the system gave them; the step and both paths are
    // replaced, so the message speaks of the backup whichever call failed.
    Failure failure = error.failure();
    failure.step = Step::Backup;
    failure.path = target;
    failure.otherPath = input;
    return failure;
}

Folder folderOf(const Folder& base, const std::string& path) {
    // A bare name lies in base itself, so base is duplicated and the caller gets a Folder of its
    // own.
    if (path.find('/') == std::string::npos) {
        return base.duplicate();
    }
    const std::string dir = directoryPart(path);
    // An absolute folder is shown as typed, a relative one with base's path in front, so messages
    // name the full place.
    const std::string shown = dir.front() == '/' ? dir : joinPath(base.path(), dir);
    return Folder::open(&base, dir, shown);
}

StoredIntegrity storedIntegrity(File& file) {
    StoredIntegrity stored;
    const auto value = file.attribute(kIntegrityAttribute);
    if (!value) {
        return stored;
    }
    const DecodedIntegrityRecord decoded = IntegrityRecord::decode(*value);
    switch (decoded.status) {
    case IntegrityRecordStatus::Valid:
        stored.record = decoded.record;
        break;
    case IntegrityRecordStatus::UnknownVersion:
        stored.unreadable = Reason::ChecksumOfLaterForm;
        break;
    case IntegrityRecordStatus::UnknownAlgorithm:
        stored.unreadable = Reason::ChecksumOfUnknownAlgorithm;
        break;
    case IntegrityRecordStatus::Malformed:
        stored.unreadable = Reason::ChecksumNotARecord;
        break;
    }
    return stored;
}

Failure lengthDiffers(const std::string& shown, std::uint64_t size, const IntegrityRecord& stored) {
    return failureOf(Step::Check, shown, Reason::SizeUnlikeLocked, 0, {size, stored.length, 0});
}

Failure checksumDiffers(const std::string& shown) {
    return failureOf(Step::Check, shown, Reason::ChecksumDiffers);
}

// Reads at explicit offsets, one chunk in memory at a time, so the file's size doesn't matter. A
// short read just moves the offset on by what came; only a read of 0 bytes ends the loop.
bool checksumMatches(File& file, const IntegrityRecord& stored) {
    Integrity checksum;
    std::vector<std::uint8_t> buffer(kIoChunk);
    for (std::uint64_t offset = 0;;) {
        const std::size_t n = file.readAt(buffer.data(), buffer.size(), offset);
        if (n == 0) {
            break;
        }
        checksum.update(buffer.data(), n);
        offset += n;
    }
    return compareIntegrity(checksum.record(), stored) == IntegrityVerdict::Match;
}

// An empty answer doesn't prove the file whole: a record that is missing or unreadable gives the
// same.
std::optional<Failure> damageOf(File& file, std::uint64_t size, const std::string& shown) {
    const StoredIntegrity stored = storedIntegrity(file);
    if (!stored.record) {
        return std::nullopt;
    }
    // The length is compared first because it costs no reading: a file of 900 bytes with a record
    // of 1000 is reported at once, and its contents are never read.
    if (stored.record->length != size) {
        return lengthDiffers(shown, size, *stored.record);
    }
    if (!checksumMatches(file, *stored.record)) {
        return checksumDiffers(shown);
    }
    return std::nullopt;
}

} // namespace tessel::detail
