// A run's record on Linux: made with O_EXCL, held with flock, written out with fsync.
#include "files/RunRecord.h"

#include "files/FileError.h"
#include "files/RunRecordFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel::runRecord {

namespace detail {

bool append(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

Descriptor makeRecord(const Folder& folder, const std::string& name, const std::string& header) {
    Descriptor fd(
        ::openat(folder.descriptor(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        return fd;
    }
    // Where the system has no locks, a later run can't tell this run is gone and leaves it alone.
    ::flock(fd.get(), LOCK_EX | LOCK_NB);
    if (!append(fd.get(), header) || ::fsync(fd.get()) != 0) {
        const int error = errno;
        ::unlinkat(folder.descriptor(), name.c_str(), 0);
        throw FileError(failureOf(Step::Create, folder.shown(name), Reason::None, error));
    }
    try {
        folder.sync();
    } catch (const FileError&) {
        ::unlinkat(folder.descriptor(), name.c_str(), 0);
        throw;
    }
    return fd;
}

void removeOwn(const Folder& folder, const std::string& name, Descriptor& fd) noexcept {
    ::unlinkat(folder.descriptor(), name.c_str(), 0);
    fd.reset();
}

std::optional<std::string> openDead(const Folder& folder, Dead& dead) {
    dead.owner = ::geteuid();
    dead.fd =
        Descriptor(::openat(folder.descriptor(), dead.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat held {};
    // Another user's record is no run of ours: what it lists is not ours to remove.
    if (dead.fd.get() < 0 || ::fstat(dead.fd.get(), &held) != 0 || !S_ISREG(held.st_mode) ||
        held.st_uid != ::geteuid() || ::flock(dead.fd.get(), LOCK_EX | LOCK_NB) != 0) {
        return std::nullopt;
    }
    // Locked, it is still the one at the name: no run that ended cleaning it removed it first.
    std::optional<FileState> named;
    try {
        named = folder.stateOf(dead.name);
    } catch (const FileError&) {
    }
    if (!named || named->device != held.st_dev || named->inode != held.st_ino) {
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    for (ssize_t n = 0; (n = ::read(dead.fd.get(), buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

} // namespace detail

bool isRunUsersFile(const Folder&, const std::string&, const FileState& looked, const Dead& dead) {
    return looked.owner == dead.owner;
}

void removeDead(const Folder& folder, Dead& dead) noexcept {
    struct stat held {};
    struct stat named {};
    if (::fstat(dead.fd.get(), &held) == 0 &&
        ::fstatat(folder.descriptor(), dead.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
        ::unlinkat(folder.descriptor(), dead.name.c_str(), 0);
    }
    dead.fd.reset();
}

} // namespace tessel::runRecord
