// Folder on Windows: held as a directory handle that nobody may rename, move or remove while it is
// held, so that a name built from where it is now stays in it. Names are one part each and are
// never followed through a link or a junction.
#include "files/Folder.h"

#include "files/FaultInjection.h"
#include "files/FileError.h"
#include "files/Paths.h"
#include "files/RunRecord.h"
#include "files/windows/WindowsCalls.h"
#include "files/windows/WindowsFacts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>

namespace tessel {

namespace {

// Opens the folder at path as a descriptor of the layer.
int heldFolder(const std::string& path, const std::string& shownPath) {
    const int fd = win::descriptorOf(win::openFolder(path));
    if (fd < 0) {
        raiseErrno(Step::Folder, shownPath);
    }
    winfacts::rememberFolder(fd, path);
    return fd;
}

bool isAbsolute(const std::string& path) {
    return (path.size() >= 2 && path[1] == ':') || path.starts_with("\\\\") || path.starts_with("//");
}

// The path of the folder above path (a long form): its last part cut.
std::string above(const std::string& path) {
    const std::size_t last = path.find_last_of('\\');
    // The root of a drive ("\\?\C:\") is its own parent.
    if (last == std::string::npos || last + 1 >= path.size() || path.find('\\', 4) == last) {
        return path.substr(0, last + 1);
    }
    return path.substr(0, last);
}

} // namespace

Folder Folder::open(const Folder* base, const std::string& path, const std::string& shownPath) {
    FaultInjection::checkpoint(Step::Folder, shownPath);
    std::string where = path.empty() ? std::string(".") : path;
    if (base != nullptr && !isAbsolute(where)) {
        where = winfacts::folderPath(base->descriptor(), Step::Folder, shownPath) + "\\" + where;
    }
    return Folder(heldFolder(where, shownPath), shownPath == "." ? std::string() : shownPath);
}

Folder Folder::openGuarded(const Folder* base, const std::string& path, const std::string& shownPath) {
    // Windows has no folders that everyone writes to with links only their owners may follow
    // (the sticky /tmp): the user's path is followed as the user gave it.
    return open(base, path, shownPath);
}

Folder Folder::current() {
    return open(nullptr, ".", "");
}

Folder Folder::child(const std::string& name) const {
    const std::string shownPath = shown(name);
    FaultInjection::checkpoint(Step::Folder, shownPath);
    const int fd = heldFolder(winfacts::pathIn(descriptor(), name, Step::Folder, shownPath), shownPath);
    return Folder(fd, std::make_shared<const Shown>(Shown{m_shown, name}));
}

Folder Folder::parent() const {
    std::shared_ptr<const Shown> shown = m_shown->parent;
    if (!shown) {
        shown = std::make_shared<const Shown>(Shown{m_shown, ".."});
    }
    const std::string shownPath = join(shown.get());
    FaultInjection::checkpoint(Step::Folder, shownPath);
    const std::string here = winfacts::folderPath(descriptor(), Step::Folder, shownPath);
    return Folder(heldFolder(above(here), shownPath), std::move(shown));
}

std::optional<std::string> Folder::currentPath() const {
    return win::currentPath(win::handleOf(descriptor()));
}

void Folder::eachName(const std::function<void(std::string_view name)>& take) const {
    const std::string& shownPath = path();
    FaultInjection::checkpoint(Step::Folder, shownPath);
    const std::string here = winfacts::folderPath(descriptor(), Step::Folder, shownPath);
    auto call = [](const std::string& name, void* context) {
        (*static_cast<const std::function<void(std::string_view)>*>(context))(name);
    };
    if (win::eachName(here, call, const_cast<std::function<void(std::string_view)>*>(&take)) != 0) {
        raiseErrno(Step::Read, shownPath);
    }
}

FileState Folder::state() const {
    const std::string& shownPath = path();
    FaultInjection::checkpoint(Step::Status, shownPath);
    return winfacts::stateOf(win::handleOf(descriptor()), Step::Status, shownPath);
}

std::optional<FileState> Folder::stateOf(const std::string& name) const {
    const std::string shownPath = shown(name);
    FaultInjection::checkpoint(Step::Status, shownPath);
    const win::Handle entry = win::openToLook(winfacts::pathIn(descriptor(), name, Step::Status, shownPath));
    if (!entry.isOpen()) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        raiseErrno(Step::Status, shownPath);
    }
    return winfacts::stateOf(entry.get(), Step::Status, shownPath);
}

std::string Folder::linkTarget(const std::string& name) const {
    // A link's or a junction's target is never followed on Windows, nor told.
    throw FileError(Step::Status, shown(name), EOPNOTSUPP);
}

std::size_t Folder::peek(const std::string& name, void* buffer, std::size_t n) const noexcept {
    try {
        const win::Handle file =
            win::openExisting(winfacts::pathIn(descriptor(), name, Step::Open, name), win::Access::Read);
        const long long got = file.isOpen() ? win::readAt(file.get(), buffer, n, 0) : 0;
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    } catch (const FileError&) {
        return 0;
    }
}

void Folder::renameNoReplace(const std::string& from, const std::string& to) const {
    FaultInjection::checkpoint(Step::Rename, shown(from));
    const std::string source = winfacts::pathIn(descriptor(), from, Step::Rename, shown(from));
    const std::string target = winfacts::pathIn(descriptor(), to, Step::Rename, shown(to));
    if (win::renamePath(source, target) != 0) {
        throw FileError(failureBetween(Step::Rename, shown(from), shown(to), errno));
    }
}

std::string Folder::moveAside(const std::string& name) const {
    FaultInjection::checkpoint(Step::Remove, shown(name));
    const std::string source = winfacts::pathIn(descriptor(), name, Step::Remove, shown(name));
    for (int attempt = 1;; ++attempt) {
        // Listed in the run's record where the folder has one: there, a later run may clean it up.
        std::string aside = runRecord::scratchNameIn(*this, name, false);
        if (win::renamePath(source, winfacts::pathIn(descriptor(), aside, Step::Remove, shown(name))) == 0) {
            return aside;
        }
        if (errno != EEXIST || attempt >= ScratchNameTries) {
            raiseErrno(Step::Remove, shown(name));
        }
    }
}

void Folder::remove(const std::string& name) const {
    FaultInjection::checkpoint(Step::Remove, shown(name));
    if (win::removePath(winfacts::pathIn(descriptor(), name, Step::Remove, shown(name))) != 0) {
        raiseErrno(Step::Remove, shown(name));
    }
}

void Folder::makeDirectory(const std::string& name) const {
    FaultInjection::checkpoint(Step::Folder, shown(name));
    if (win::makeDirectory(winfacts::pathIn(descriptor(), name, Step::Folder, shown(name))) != 0) {
        raiseErrno(Step::Folder, shown(name));
    }
}

void Folder::sync() const {
    // NTFS writes a folder's names through its journal: there is nothing of a folder to flush,
    // and Windows lets nobody flush one opened without the right to write it.
    FaultInjection::checkpoint(Step::Flush, path().empty() ? std::string(".") : path());
}

const Folder::RemovalFacts& Folder::removalFacts() const {
    const std::lock_guard<std::mutex> lock(m_held->mutex);
    if (!m_held->facts) {
        m_held->facts = RemovalFacts{state(), 0, sys::Protection::None};
    }
    return *m_held->facts;
}

void Folder::checkRemovable(File& file, const FileState& fileState) const {
    // What Windows forbids a removal for (a read-only file, a file others hold without sharing
    // its removal) it says when the removal is asked: the input was opened for it already.
    static_cast<void>(removalFacts());
    FaultInjection::checkpoint(Step::Check, file.path());
    if ((fileState.mode & 0222) == 0) {
        throw FileError(Step::Check, file.path(), Reason::FileImmutable);
    }
}

} // namespace tessel
