/*
 * Turns what Windows tells of an open file into the layer's FileState, sets dates and the
 * read-only attribute, and builds the path of a name in a held folder. rememberFolder fills a
 * process-wide map keyed by descriptor, and folderPath turns to it only when the system can't tell
 * where the folder is; pathIn builds on folderPath. A folder has to be remembered under its
 * descriptor before that fallback can serve.
 */
#include "files/windows/WindowsFacts.h"

#include "files/FileError.h"
#include "files/windows/WindowsCalls.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace tessel::winfacts {

namespace {

// Windows counts 100 ns since 1601; the layer's dates count from 1970 as Linux's do.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksBefore1970 = 116'444'736'000'000'000;

struct timespec timeOf(std::int64_t ticks) {
    const std::int64_t since1970 = ticks - kTicksBefore1970;
    std::int64_t seconds = since1970 / kTicksPerSecond;
    std::int64_t rest = since1970 % kTicksPerSecond;
    // Division rounds toward zero, so a date before 1970 leaves a negative rest, which tv_nsec may
    // not hold. One tick before 1970 gives seconds 0 and rest -1, turned into -1 and 9,999,999:
    // 999,999,900 ns.
    if (rest < 0) {
        rest += kTicksPerSecond;
        --seconds;
    }
    struct timespec time {};
    time.tv_sec = static_cast<time_t>(seconds);
    time.tv_nsec = static_cast<long>(rest * 100);
    return time;
}

std::int64_t ticksOf(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * kTicksPerSecond + time.tv_nsec / 100 + kTicksBefore1970;
}

mode_t modeOf(std::uint32_t attributes) {
    // Tested before the folder bit, because a junction carries both attributes.
    if (win::isReparsePoint(attributes)) {
        return static_cast<mode_t>(LinkMode | 0777);
    }
    if (win::isFolder(attributes)) {
        return static_cast<mode_t>(S_IFDIR | 0777);
    }
    return static_cast<mode_t>(S_IFREG | (win::isReadOnly(attributes) ? 0444 : 0666));
}

} // namespace

FileState stateOf(void* handle, Step step, const std::string& shown) {
    const auto facts = win::factsOf(handle);
    // Not asked when the first call failed, so errno still tells of that failure.
    const auto dates = facts ? win::basicFactsOf(handle) : std::nullopt;
    if (!facts || !dates) {
        raiseErrno(step, shown);
    }
    FileState state;
    state.device = facts->identity.volume;
    state.inode = facts->identity.index;
    state.size = facts->size;
    state.links = facts->links;
    state.accessed = timeOf(dates->accessed);
    state.modified = timeOf(dates->written);
    state.changed = timeOf(dates->changed);
    state.mode = modeOf(facts->attributes);
    return state;
}

namespace {

struct OpenedFolders {
    std::mutex mutex;
    std::map<int, std::string> paths;
};

OpenedFolders& openedFolders() {
    static OpenedFolders folders;
    return folders;
}

} // namespace

void rememberFolder(int folder, const std::string& path) {
    const auto wide = win::longPath(path);
    const auto full = wide ? win::utf8Of(*wide) : std::nullopt;
    OpenedFolders& folders = openedFolders();
    const std::lock_guard<std::mutex> lock(folders.mutex);
    if (full) {
        folders.paths[folder] = *full;
    } else {
        // Descriptor numbers are used again after a close: an entry left by an earlier folder
        // would give this one the wrong path.
        folders.paths.erase(folder);
    }
}

std::string folderPath(int folder, Step step, const std::string& shown) {
    if (const auto path = win::currentPath(win::handleOf(folder))) {
        return *path;
    }
    // Kept before the lock and the lookup, which may change errno.
    const int error = errno;
    OpenedFolders& folders = openedFolders();
    const std::lock_guard<std::mutex> lock(folders.mutex);
    if (const auto known = folders.paths.find(folder); known != folders.paths.end()) {
        return known->second;
    }
    throw FileError(step, shown, error);
}

std::string pathIn(int folder, const std::string& name, Step step, const std::string& shown) {
    if (folder == CurrentFolder) {
        return name;
    }
    // The colon counts too: "a:b" would name stream b of file a.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos) {
        throw FileError(step, shown, EINVAL);
    }
    return folderPath(folder, step, shown) + "\\" + name;
}

int setReadOnly(void* handle, bool readOnly) {
    const auto facts = win::basicFactsOf(handle);
    if (!facts) {
        return -1;
    }
    // Its dates stay 0, which setBasicFacts takes as unchanged. Clearing turns attributes 0x21
    // into 0x20.
    win::BasicFacts changed;
    constexpr std::uint32_t kReadOnly = 0x1;
    changed.attributes = readOnly ? (facts->attributes | kReadOnly) : (facts->attributes & ~kReadOnly);
    return changed.attributes == facts->attributes ? 0 : win::setBasicFacts(handle, changed);
}

int setTimes(void* handle, const struct timespec& accessed, const struct timespec& modified) {
    const auto facts = win::basicFactsOf(handle);
    if (!facts) {
        return -1;
    }
    win::BasicFacts changed;
    changed.accessed = ticksOf(accessed);
    changed.written = ticksOf(modified);
    // Handed back as read, since only a date has 0 for "unchanged".
    changed.attributes = facts->attributes;
    return win::setBasicFacts(handle, changed);
}

} // namespace tessel::winfacts
