// Path questions on Windows, for front ends and tools: "/" and "\" both part a path.
#include "files/FileSystem.h"

#include "files/FaultInjection.h"
#include "files/FileError.h"
#include "files/windows/WindowsCalls.h"
#include "files/windows/WindowsFacts.h"

#include <cerrno>

namespace tessel {

namespace {

// What stands at path, looked at through a handle opened only for that; ENOENT and the rest in
// errno when nothing can be.
std::optional<FileState> lookAt(const std::string& path) {
    if (path.empty()) {
        errno = ENOENT;
        return std::nullopt;
    }
    const win::Handle entry = win::openToLook(path);
    if (!entry.isOpen()) {
        return std::nullopt;
    }
    const auto facts = win::factsOf(entry.get());
    if (!facts) {
        return std::nullopt;
    }
    return winfacts::stateOf(entry.get(), Step::Status, path);
}

} // namespace

std::optional<FileState> stateAt(const std::string& path) {
    FaultInjection::checkpoint(Step::Status, path);
    auto state = lookAt(path);
    if (!state && errno != ENOENT) {
        raiseErrno(Step::Status, path);
    }
    return state;
}

bool isDirectory(const std::string& path) {
    return whyNotDirectory(path) == 0;
}

int whyNotDirectory(const std::string& path) {
    try {
        const auto state = lookAt(path);
        if (!state) {
            return errno;
        }
        return state->isDirectory() ? 0 : ENOTDIR;
    } catch (const FileError& error) {
        return error.errorNumber();
    }
}

bool exists(const std::string& path) {
    try {
        return lookAt(path).has_value();
    } catch (const FileError&) {
        return true;
    }
}

bool sameFile(const std::string& a, const std::string& b) {
    try {
        const auto first = lookAt(a);
        const auto second = first ? lookAt(b) : std::nullopt;
        return second && first->sameFile(*second);
    } catch (const FileError&) {
        return false;
    }
}

void makeDirectory(const std::string& path) {
    FaultInjection::checkpoint(Step::Folder, path);
    if (win::makeDirectory(path) != 0) {
        raiseErrno(Step::Folder, path);
    }
}

bool removeIfExists(const std::string& path) {
    FaultInjection::checkpoint(Step::Remove, path);
    if (win::removePath(path) == 0) {
        return true;
    }
    if (errno == ENOENT) {
        return false;
    }
    raiseErrno(Step::Remove, path);
}

std::string currentDirectory() {
    FaultInjection::checkpoint(Step::Folder, ".");
    const auto path = win::currentDirectory();
    if (!path) {
        raiseErrno(Step::Folder, ".");
    }
    return *path;
}

void guardStandardStreams() noexcept {
    // A Windows program started without a stream has none of its descriptors 0 to 2 taken by a
    // file opened later: the C runtime hands out descriptors from 3.
}

void raiseOpenFileLimit() noexcept {
    // Windows sets no limit of open handles below what memory allows.
}

} // namespace tessel
