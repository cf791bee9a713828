// What a run's record is the same way on every system: the records a run holds, one a folder, the
// names it gives in them and how a gone run's record is read.
#include "files/FileError.h"
#include "files/Paths.h"
#include "files/RunRecord.h"
#include "files/RunRecordFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace tessel::runRecord {

namespace {

constexpr const char* kRecordPrefix = ".tessel-run.";
// The hex digits of a run's ID in a folder; the rest of a scratch name's tag counts its names.
constexpr std::size_t kIdDigits = 8;
constexpr std::size_t kTagDigits = 16;
// Records held open at once (each holds its folder and itself open); beyond, those whose names are
// all gone are removed, as a run leaves folder after folder of a tree behind.
constexpr std::size_t kHeldAtMost = 64;

struct Kept {
    Folder folder;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    Descriptor fd;
    std::string name;
    std::string id;
    std::uint32_t count = 0;
};

// The batch moves inputs aside on threads of its own.
std::mutex g_mutex;
std::vector<std::unique_ptr<Kept>> g_kept;

// The ID a name of ours carries in its tag; empty for any other name.
std::string idOf(const std::string& name) {
    return isScratchName(name) ? name.substr(name.size() - kTagDigits, kIdDigits) : std::string();
}

// Whether a name the record lists still stands in its folder.
bool namesLeft(const Kept& kept) {
    try {
        const auto names = kept.folder.names();
        return std::any_of(names.begin(), names.end(), [&](const std::string& name) { return idOf(name) == kept.id; });
    } catch (const FileError&) {
        return true;
    }
}

void removeIfDone(Kept& kept) noexcept {
    if (!namesLeft(kept)) {
        detail::removeOwn(kept.folder, kept.name, kept.fd);
    }
    kept.fd.reset();
}

// The record, held and on the disk with its folder, before the first name it lists is given.
std::unique_ptr<Kept> makeRecord(const Folder& folder, std::pair<std::uint64_t, std::uint64_t> identity) {
    auto kept = std::make_unique<Kept>();
    kept->folder = folder.duplicate();
    kept->device = identity.first;
    kept->inode = identity.second;
    char header[128];
    std::snprintf(header, sizeof header, "Tessel run record\npid %ld\nstarted %lld\n", static_cast<long>(::getpid()),
                  static_cast<long long>(std::time(nullptr)));
    for (int attempt = 1;; ++attempt) {
        kept->id = randomTag().substr(0, kIdDigits);
        kept->name = kRecordPrefix + kept->id;
        kept->fd = detail::makeRecord(folder, kept->name, std::string(header) + '\0');
        if (kept->fd.get() >= 0) {
            return kept;
        }
        if (errno != EEXIST || attempt >= ScratchNameTries) {
            raiseErrno(Step::Create, folder.shown(kept->name));
        }
    }
}

} // namespace

std::string scratchNameIn(const Folder& folder, const std::string& name, bool forNewFile) {
    std::unique_lock<std::mutex> lock(g_mutex);
    if (g_kept.empty() && !forNewFile) {
        // Where files can be unnamed, as on most file systems, no record is kept anywhere.
        return scratchName(name, randomTag());
    }
    lock.unlock();
    const auto identity = folder.identity();
    lock.lock();
    // The folder of a record is held open, so no other folder can have its number meanwhile.
    auto found = std::find_if(g_kept.begin(), g_kept.end(), [&](const auto& kept) {
        return kept->device == identity.first && kept->inode == identity.second;
    });
    if (found == g_kept.end()) {
        if (!forNewFile) {
            return scratchName(name, randomTag());
        }
        if (g_kept.size() >= kHeldAtMost) {
            const auto done =
                std::find_if(g_kept.begin(), g_kept.end(), [](const auto& kept) { return !namesLeft(*kept); });
            if (done != g_kept.end()) {
                removeIfDone(**done);
                g_kept.erase(done);
            }
        }
        g_kept.push_back(makeRecord(folder, identity));
        found = std::prev(g_kept.end());
    }
    Kept& kept = **found;
    char count[kIdDigits + 1];
    std::snprintf(count, sizeof count, "%08x", static_cast<unsigned>(kept.count++));
    std::string scratch = scratchName(name, kept.id + count);
    // Written before the file stands under the name: a kill after it leaves nothing unlisted.
    if (!detail::append(kept.fd.get(), scratch + '\0')) {
        throw FileError(failureOf(Step::Create, folder.shown(kept.name), Reason::None, errno));
    }
    return scratch;
}

void endRun() noexcept {
    const std::lock_guard<std::mutex> lock(g_mutex);
    for (const auto& kept : g_kept) {
        removeIfDone(*kept);
    }
    g_kept.clear();
}

bool isRecordName(const std::string& name) {
    const std::string prefix = kRecordPrefix;
    return name.size() == prefix.size() + kIdDigits && name.compare(0, prefix.size(), prefix) == 0 &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<Dead> takeDead(const Folder& folder, const std::string& name) {
    if (!isRecordName(name)) {
        return std::nullopt;
    }
    Dead dead;
    dead.name = name;
    const auto text = detail::openDead(folder, dead);
    if (!text) {
        return std::nullopt;
    }
    const std::string id = name.substr(name.size() - kIdDigits);
    // The header, then each name given, ended by a zero byte; a name cut short by a kill is no name.
    for (std::size_t at = text->find('\0'); at != std::string::npos && at + 1 < text->size();) {
        const std::size_t end = text->find('\0', at + 1);
        if (end == std::string::npos) {
            break;
        }
        std::string listed = text->substr(at + 1, end - at - 1);
        if (idOf(listed) == id) {
            dead.names.push_back(std::move(listed));
        }
        at = end;
    }
    return dead;
}

} // namespace tessel::runRecord
