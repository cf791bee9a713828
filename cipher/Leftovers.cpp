#include "Leftovers.h"

#include "Quarnel.h"
#include "files/FileError.h"
#include "files/Paths.h"
#include "files/RunRecord.h"
#include "operation/LockedKind.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <set>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

namespace {

bool startsLocked(const Folder& folder, const std::string& name) {
    std::array<std::uint8_t, kKindBytes> start{};
    const std::size_t n = folder.peek(name, start.data(), start.size());
    return lockedKindOf(std::span(start.data(), std::min(n, start.size()))) != LockedKind::None;
}

// The whole copy beside the hidden file scratch, where a run of ours made it for one: the plain
// file beside a new locked file not yet named or a locked input moved aside once it was opened, or
// the locked file beside a plain input moved aside once it was locked or an opened file not yet
// named. A locked one counts only where its first bytes say it is one.
std::optional<std::string> wholeBeside(const Folder& folder, const std::set<std::string>& names,
                                       const std::string& scratch) {
    const auto source = scratchNameSource(scratch);
    const std::string suffix = kLockedSuffix;
    for (const auto& name : names) {
        if (name == scratch || isScratchName(name) || runRecord::isRecordName(name)) {
            continue;
        }
        const bool plainOne = scratchNamePart(name + suffix) == *source;
        const bool lockedOne = name.size() > suffix.size() && name.ends_with(suffix) &&
                               scratchNamePart(name.substr(0, name.size() - suffix.size())) == *source;
        if (!plainOne && !lockedOne) {
            continue;
        }
        const auto state = folder.stateOf(name);
        if (state && state->isRegular() && (plainOne || startsLocked(folder, name))) {
            return name;
        }
    }
    return std::nullopt;
}

// Whether name in folder is still the file held.
bool stillThere(const Folder& folder, const std::string& name, const struct stat& held) {
    const auto named = folder.stateOf(name);
    return named && named->device == held.st_dev && named->inode == held.st_ino;
}

// Zeros over every byte of the file at name, on the disk before it goes; false when any of it
// failed, and the file stays.
bool overwriteWithZeros(const Folder& folder, const std::string& name) {
    const Descriptor fd(::openat(folder.descriptor(), name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat held {};
    if (fd.get() < 0 || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode) || held.st_nlink != 1 ||
        !stillThere(folder, name, held)) {
        return false;
    }
    const std::vector<char> zeros(std::size_t{1} << 20, 0);
    for (off_t at = 0; at < held.st_size;) {
        const std::size_t n = static_cast<std::size_t>(std::min<off_t>(held.st_size - at, 1 << 20));
        const ssize_t written = ::pwrite(fd.get(), zeros.data(), n, at);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        at += written;
    }
    return ::fdatasync(fd.get()) == 0;
}

// One file a record lists: gone where its run's own and a whole copy is beside it.
std::optional<Cleaned> cleanOne(const Folder& folder, const std::set<std::string>& names, const std::string& scratch,
                                uid_t owner) {
    const auto state = folder.stateOf(scratch);
    // Another name for it, another owner, or no longer a file: not only that run's own.
    if (!state || !state->isRegular() || state->links != 1 || state->owner != owner) {
        return std::nullopt;
    }
    const auto whole = wholeBeside(folder, names, scratch);
    if (!whole) {
        return std::nullopt;
    }
    Cleaned cleaned{Cleaned::What::LockedCopyRemoved, folder.shown(scratch), folder.shown(*whole)};
    if (!startsLocked(folder, scratch)) {
        cleaned.what = Cleaned::What::PlainCopyWiped;
        if (!overwriteWithZeros(folder, scratch)) {
            return std::nullopt;
        }
    }
    struct stat held {};
    held.st_dev = static_cast<dev_t>(state->device);
    held.st_ino = static_cast<ino_t>(state->inode);
    if (!stillThere(folder, scratch, held) || ::unlinkat(folder.descriptor(), scratch.c_str(), 0) != 0) {
        return std::nullopt;
    }
    return cleaned;
}

} // namespace

std::vector<Cleaned> cleanAfterDeadRuns(const Folder& folder, const std::vector<std::string>& names) {
    std::vector<Cleaned> cleaned;
    const std::set<std::string> present(names.begin(), names.end());
    for (const auto& name : names) {
        auto dead = runRecord::takeDead(folder, name);
        if (!dead) {
            continue;
        }
        for (const auto& listed : dead->names) {
            if (present.count(listed) == 0) {
                continue;
            }
            try {
                if (auto one = cleanOne(folder, present, listed, dead->owner)) {
                    cleaned.push_back(std::move(*one));
                }
            } catch (const FileError&) {
                // Not looked at: it stays, and the walk names it.
            }
        }
        try {
            // What went is gone for good before the record that named it goes.
            folder.sync();
            runRecord::removeDead(folder, *dead);
        } catch (const FileError&) {
        }
    }
    return cleaned;
}

bool isRunRecord(const std::string& name) {
    return runRecord::isRecordName(name);
}

void endRun() noexcept {
    runRecord::endRun();
}

} // namespace tessel
