#include "Leftovers.h"

#include "Quarnel.h"
#include "files/FileError.h"
#include "files/Paths.h"
#include "files/RunRecord.h"
#include "operation/LockedKind.h"
#include "operation/OperationSupport.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <span>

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
    for (const auto& name : names) {
        if (name == scratch || isScratchName(name) || runRecord::isRecordName(name)) {
            continue;
        }
        const bool plainOne = scratchNamePart(lockedNameOf(name)) == *source;
        const auto plain = plainNameOf(name);
        const bool lockedOne = plain && scratchNamePart(*plain) == *source;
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

// Whether name in folder is still the file that was looked at.
bool stillThere(const Folder& folder, const std::string& name, const FileState& looked) {
    const auto named = folder.stateOf(name);
    return named && named->sameFile(looked);
}

// Zeros over the file at name, on the disk before it goes, through the file layer as every wipe;
// false when any of it failed, and the file stays.
bool overwriteWithZeros(const Folder& folder, const std::string& name, const FileState& looked) {
    try {
        File file = folder.openInput(name);
        if (!file.openedState().sameFile(looked) || file.openedState().links != 1) {
            return false;
        }
        detail::wipeInPlace(file, [](std::uint64_t) {});
        file.close();
        return true;
    } catch (const FileError&) {
        return false;
    }
}

// One file a record lists: gone where its run's own and a whole copy is beside it.
std::optional<Cleaned> cleanOne(const Folder& folder, const std::set<std::string>& names, const std::string& scratch,
                                const runRecord::Dead& dead) {
    const auto state = folder.stateOf(scratch);
    // Another name for it, another owner, or no longer a file: not only that run's own.
    if (!state || !state->isRegular() || state->links != 1 ||
        !runRecord::isRunUsersFile(folder, scratch, *state, dead)) {
        return std::nullopt;
    }
    const auto whole = wholeBeside(folder, names, scratch);
    if (!whole) {
        return std::nullopt;
    }
    Cleaned cleaned{Cleaned::What::LockedCopyRemoved, folder.shown(scratch), folder.shown(*whole)};
    if (!startsLocked(folder, scratch)) {
        cleaned.what = Cleaned::What::PlainCopyWiped;
        if (!overwriteWithZeros(folder, scratch, *state)) {
            return std::nullopt;
        }
    }
    if (!stillThere(folder, scratch, *state)) {
        return std::nullopt;
    }
    try {
        folder.remove(scratch);
    } catch (const FileError&) {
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
                if (auto one = cleanOne(folder, present, listed, *dead)) {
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
