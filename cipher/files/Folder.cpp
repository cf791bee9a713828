/*
 * Works on directory entries relative to a folder held open, so that a rename of the folder or of
 * one above it doesn't redirect later calls. A Folder comes from open, openGuarded, child or
 * parent and carries, beside its descriptor, the path that messages show; that path plays no part
 * in child, parent or the calls on names. Failures raise FileError after the fault seam was
 * passed, except in peek, which reports none. What decides whether files may be removed is looked
 * up once, kept in state guarded by a mutex, and used by checkRemovable for each file.
 */
#include "files/Folder.h"

#include "files/FaultInjection.h"
#include "files/FileError.h"
#include "files/Paths.h"
#include "files/RunRecord.h"
#include "files/SystemCalls.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tessel {

namespace {

// O_DIRECTORY makes the open fail on anything but a directory, and O_CLOEXEC keeps the descriptor
// out of programs started later.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Only the file's owner, the folder's owner or root.
bool mayRemoveFromSticky(const FileState& file, const FileState& folder) {
    const uid_t me = ::geteuid();
    return me == 0 || file.owner == me || folder.owner == me;
}

} // namespace

Folder Folder::open(const Folder* base, const std::string& path, const std::string& shownPath) {
    FaultInjection::checkpoint(Step::Folder, shownPath);
    // AT_FDCWD makes a relative path start at the process's current directory when no base is
    // given; an absolute path ignores the base. Links are followed here, unlike in openGuarded.
    const int fd =
        ::openat(base != nullptr ? base->descriptor() : AT_FDCWD, path.empty() ? "." : path.c_str(), kFolderFlags);
    if (fd < 0) {
        raiseErrno(Step::Folder, shownPath);
    }
    // A folder shown as "." is stored with an empty path; sync() puts the dot back for its
    // messages.
    return Folder(fd, shownPath == "." ? std::string() : shownPath);
}

// Walks the path one part at a time and resolves links itself instead of leaving them to the
// system, so that each link can be judged by its owner and by the folder it stands in before it is
// followed. current is the folder reached so far; it is replaced only once the next one is open.
Folder Folder::openGuarded(const Folder* base, const std::string& path, const std::string& shownPath) {
    FaultInjection::checkpoint(Step::Folder, shownPath);
    const auto openRoot = [&shownPath] {
        Descriptor root(::open("/", kFolderFlags));
        if (root.get() < 0) {
            raiseErrno(Step::Folder, shownPath);
        }
        return root;
    };
    Descriptor current = !path.empty() && path.front() == '/'
                             ? openRoot()
                             : Descriptor(::openat(base != nullptr ? base->descriptor() : AT_FDCWD, ".", kFolderFlags));
    if (current.get() < 0) {
        raiseErrno(Step::Folder, shownPath);
    }
    // The parts still to go, the next one last; a link followed puts its own in front.
    std::vector<std::string> parts;
    // Splits text at slashes and adds the parts in reverse, so that pop_back takes them in reading
    // order. If "x/y" is being walked and x links to "p/q", the list holds y after x is taken,
    // then y, q, p, and p comes next. Doubled, leading or trailing slashes give empty parts, which
    // the walk skips.
    const auto pushParts = [&parts](const std::string& text) {
        std::vector<std::string> split;
        for (std::size_t start = 0; start <= text.size();) {
            const std::size_t slash = std::min(text.find('/', start), text.size());
            split.push_back(text.substr(start, slash - start));
            start = slash + 1;
        }
        parts.insert(parts.end(), split.rbegin(), split.rend());
    };
    pushParts(path);
    for (int links = 0; !parts.empty();) {
        const std::string part = std::move(parts.back());
        parts.pop_back();
        if (part.empty() || part == ".") {
            continue;
        }
        struct stat info {};
        if (::fstatat(current.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            raiseErrno(Step::Folder, shownPath);
        }
        if (S_ISLNK(info.st_mode)) {
            struct stat folder {};
            if (::fstat(current.get(), &folder) != 0) {
                raiseErrno(Step::Folder, shownPath);
            }
            // In a folder that everyone can write to and that has the sticky bit, a link is
            // followed only if it belongs to the effective user or to the folder's owner. In a
            // root-owned folder of mode 1777, user 1000 may follow links of user 1000 or root, but
            // one of user 1001 raises.
            const bool sharedSticky = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
            if (sharedSticky && info.st_uid != ::geteuid() && info.st_uid != folder.st_uid) {
                Failure failure = failureOf(Step::Folder, shownPath, Reason::LinkInSharedStickyFolder);
                failure.otherPath = joinPath(shownPath, part);
                throw FileError(failure);
            }
            std::vector<char> target(4096);
            const ssize_t n = ::readlinkat(current.get(), part.c_str(), target.data(), target.size());
            // The count covers the whole walk, so links that lead to each other end it: the 41st
            // link raises ELOOP. A failed readlinkat keeps its own errno and isn't counted.
            if (n < 0 || ++links > 40) {
                if (n >= 0) {
                    errno = ELOOP;
                }
                raiseErrno(Step::Folder, shownPath);
            }
            const std::string to(target.data(), static_cast<std::size_t>(n));
            // An absolute target starts again from the root; a relative one goes on from current,
            // which is still the folder that holds the link.
            if (!to.empty() && to.front() == '/') {
                current = openRoot();
            }
            pushParts(to);
            continue;
        }
        // Never through a link: one put there since it was looked at fails here.
        Descriptor next(::openat(current.get(), part.c_str(), kFolderFlags | O_NOFOLLOW));
        if (next.get() < 0) {
            raiseErrno(Step::Folder, shownPath);
        }
        current = std::move(next);
    }
    return Folder(current.release(), shownPath == "." ? std::string() : shownPath);
}

Folder Folder::current() {
    return open(nullptr, ".", "");
}

Folder Folder::child(const std::string& name) const {
    const std::string shownPath = shown(name);
    FaultInjection::checkpoint(Step::Folder, shownPath);
    // O_NOFOLLOW refuses a link at name, so a child is a directory standing there itself.
    const int fd = ::openat(descriptor(), name.c_str(), kFolderFlags | O_NOFOLLOW);
    if (fd < 0) {
        raiseErrno(Step::Folder, shownPath);
    }
    return Folder(fd, std::make_shared<const Shown>(Shown{m_shown, name}));
}

Folder Folder::parent() const {
    // A folder reached through child() shows its parent by the path it was reached from; one
    // without a recorded parent gets ".." added to its own. The system resolves the real ".." from
    // the descriptor, whatever is shown.
    std::shared_ptr<const Shown> shown = m_shown->parent;
    if (!shown) {
        shown = std::make_shared<const Shown>(Shown{m_shown, ".."});
    }
    const std::string shownPath = join(shown.get());
    FaultInjection::checkpoint(Step::Folder, shownPath);
    const int fd = ::openat(descriptor(), "..", kFolderFlags);
    if (fd < 0) {
        raiseErrno(Step::Folder, shownPath);
    }
    return Folder(fd, std::move(shown));
}

std::optional<std::string> Folder::currentPath() const {
    return sys::pathOf(descriptor());
}

void Folder::eachName(const std::function<void(std::string_view name)>& take) const {
    const std::string& shownPath = path();
    FaultInjection::checkpoint(Step::Folder, shownPath);
    // fdopendir takes its own descriptor, and reads from the start whatever was read before.
    const int fd = ::openat(descriptor(), ".", kFolderFlags);
    if (fd < 0) {
        raiseErrno(Step::Folder, shownPath);
    }
    // From here closedir also closes fd, even when take throws. If fdopendir fails, fd is still
    // ours to close, and errno is saved first because close may change it.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), &::closedir);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        throw FileError(Step::Folder, shownPath, error);
    }
    errno = 0;
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared before each call, since take may have left a value there. The name points into the
    // entry, so take must copy what it wants to keep.
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            take(name);
        }
        errno = 0;
    }
    if (errno != 0) {
        raiseErrno(Step::Read, shownPath);
    }
}

FileState Folder::state() const {
    const std::string& shownPath = path();
    FaultInjection::checkpoint(Step::Status, shownPath);
    struct stat info {};
    if (::fstat(descriptor(), &info) != 0) {
        raiseErrno(Step::Status, shownPath);
    }
    return FileState::of(info);
}

std::optional<FileState> Folder::stateOf(const std::string& name) const {
    FaultInjection::checkpoint(Step::Status, shown(name));
    struct stat info {};
    if (::fstatat(descriptor(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        raiseErrno(Step::Status, shown(name));
    }
    return FileState::of(info);
}

std::string Folder::linkTarget(const std::string& name) const {
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlinkat(descriptor(), name.c_str(), buffer.data(), buffer.size());
    if (n < 0) {
        raiseErrno(Step::Status, shown(name));
    }
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

std::size_t Folder::peek(const std::string& name, void* buffer, std::size_t n) const noexcept {
    // O_NONBLOCK keeps the open from waiting for a writer when name is a FIFO, and O_NOCTTY keeps
    // a terminal from becoming the process's own. An empty file and a failure both give 0.
    const Descriptor fd(
        ::openat(descriptor(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        return 0;
    }
    const ssize_t got = ::pread(fd.get(), buffer, n, 0);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

void Folder::renameNoReplace(const std::string& from, const std::string& to) const {
    FaultInjection::checkpoint(Step::Rename, shown(from));
    if (sys::renameNoReplace(descriptor(), from.c_str(), to.c_str()) != 0) {
        throw FileError(failureBetween(Step::Rename, shown(from), shown(to), errno));
    }
}

std::string Folder::moveAside(const std::string& name) const {
    FaultInjection::checkpoint(Step::Remove, shown(name));
    for (int attempt = 1;; ++attempt) {
        // Listed in the run's record where the folder has one: there, a later run may clean it up.
        std::string aside = runRecord::scratchNameIn(*this, name, false);
        if (sys::renameToFreshName(descriptor(), name.c_str(), aside.c_str()) == 0) {
            return aside;
        }
        // Only a name already taken is worth another try with a new one; other errors, or the last
        // allowed try, raise.
        if (errno != EEXIST || attempt >= ScratchNameTries) {
            raiseErrno(Step::Remove, shown(name));
        }
    }
}

void Folder::remove(const std::string& name) const {
    FaultInjection::checkpoint(Step::Remove, shown(name));
    // Without AT_REMOVEDIR this removes no directory, and a link is removed itself, not its
    // target.
    if (::unlinkat(descriptor(), name.c_str(), 0) != 0) {
        raiseErrno(Step::Remove, shown(name));
    }
}

void Folder::makeDirectory(const std::string& name) const {
    FaultInjection::checkpoint(Step::Folder, shown(name));
    if (::mkdirat(descriptor(), name.c_str(), 0777) != 0) {
        raiseErrno(Step::Folder, shown(name));
    }
}

void Folder::sync() const {
    const std::string& shownPath = path().empty() ? std::string(".") : path();
    FaultInjection::checkpoint(Step::Flush, shownPath);
    // Syncing a directory makes changes to its entries durable, such as a rename; syncing the file
    // alone doesn't promise that.
    if (::fsync(descriptor()) != 0) {
        raiseErrno(Step::Flush, shownPath);
    }
}

const Folder::RemovalFacts& Folder::removalFacts() const {
    // The lock is held during the lookup, so threads sharing this state do it once. If state()
    // raises, nothing is stored and the next call tries again. Once stored, the facts are not
    // refreshed by later changes to the folder.
    const std::lock_guard<std::mutex> lock(m_held->mutex);
    if (!m_held->facts) {
        RemovalFacts facts;
        facts.state = state();
        // Removing a name needs both write and search permission on its folder; AT_EACCESS asks
        // for the effective user, as the removal itself will.
        facts.accessError = ::faccessat(descriptor(), ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
        facts.protection = sys::protectionOf(descriptor());
        m_held->facts = facts;
    }
    return *m_held->facts;
}

// Finds out, without touching the file, whether its name could be removed, and raises the first
// obstacle as a Reason of its own. Permission on the folder comes first, then the sticky rule,
// then the protection of the folder and of the file. With mode 1777 and folder owner 0, user 1001
// passes the first test but is stopped at the second for a file of user 1000.
void Folder::checkRemovable(File& file, const FileState& fileState) const {
    const std::string path = file.path();
    const RemovalFacts& folder = removalFacts();
    FaultInjection::checkpoint(Step::Check, path);
    if (folder.accessError != 0) {
        throw FileError(Step::Check, path, Reason::FolderForbidsRemoval, folder.accessError);
    }
    // In a sticky folder (like /tmp) only the file's owner, the folder's owner or root may remove it.
    if ((folder.state.mode & S_ISVTX) != 0 && !mayRemoveFromSticky(fileState, folder.state)) {
        throw FileError(Step::Check, path, Reason::StickyFolderNotYours);
    }
    // Not even root removes a name from an immutable or append-only folder, or removes such a file.
    if (folder.protection != sys::Protection::None) {
        throw FileError(Step::Check, path,
                        folder.protection == sys::Protection::Immutable ? Reason::FolderImmutable
                                                                        : Reason::FolderAppendOnly);
    }
    if (const sys::Protection protection = file.protection(); protection != sys::Protection::None) {
        throw FileError(Step::Check, path,
                        protection == sys::Protection::Immutable ? Reason::FileImmutable : Reason::FileAppendOnly);
    }
}

} // namespace tessel
