#include "files/File.h"

#include "files/FaultInjection.h"
#include "files/FileError.h"
#include "files/FileLoops.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace tessel {

namespace {

struct stat statOf(int fd, const std::string& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        raiseErrno(Step::Status, path);
    }
    return info;
}

// Only regular files are worked on. A file whose permission bits let nobody write it counts as
// read-only: root could open it for writing anyway, and Tessel would then change a file the user
// protected. Returns what the file is.
struct stat refuseUnusable(const File& file, bool wantWrite) {
    const struct stat info = statOf(file.descriptor(), file.path());
    if (S_ISDIR(info.st_mode)) {
        throw FileError(Step::Open, file.path(), Reason::IsFolder, EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        throw FileError(Step::Open, file.path(), Reason::NotRegularFile);
    }
    if (wantWrite && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        throw FileError(Step::Open, file.path(), Reason::ReadOnly, EACCES);
    }
    return info;
}

} // namespace

FileState FileState::of(const struct stat& info) {
    FileState state;
    state.device = static_cast<std::uint64_t>(info.st_dev);
    state.inode = static_cast<std::uint64_t>(info.st_ino);
    state.size = static_cast<std::uint64_t>(info.st_size);
    state.links = static_cast<std::uint64_t>(info.st_nlink);
    state.accessed = info.st_atim;
    state.modified = info.st_mtim;
    state.changed = info.st_ctim;
    state.mode = info.st_mode;
    state.owner = info.st_uid;
    state.group = info.st_gid;
    return state;
}

File File::openAt(int folder, const std::string& name, const std::string& shownPath, bool forWriting,
                  bool followLinks) {
    FaultInjection::checkpoint(Step::Open, shownPath);
    // O_NONBLOCK keeps a FIFO or device at the name from hanging the open; it is dropped at once.
    const int flags = (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
    const int fd = ::openat(folder, name.c_str(), flags);
    if (fd < 0) {
        if (errno == ELOOP && !followLinks) {
            throw FileError(Step::Open, shownPath, Reason::SymbolicLink, ELOOP);
        }
        if (errno == EISDIR) {
            throw FileError(Step::Open, shownPath, Reason::IsFolder, EISDIR);
        }
        raiseErrno(Step::Open, shownPath);
    }
    File file(fd, shownPath);
    file.m_opened = FileState::of(refuseUnusable(file, forWriting));
    // F_SETFL sets only the status flags (O_APPEND, O_NONBLOCK, ...), none of which stays wanted.
    ::fcntl(fd, F_SETFL, 0);
    return file;
}

File File::openExisting(const std::string& path) {
    return openAt(AT_FDCWD, path, path, true, true);
}

File File::openForReading(const std::string& path) {
    return openAt(AT_FDCWD, path, path, false, true);
}

File File::createNew(const std::string& path) {
    FaultInjection::checkpoint(Step::Create, path);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        raiseErrno(Step::Create, path);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        raiseErrno(Step::Create, path);
    }
    return File(fd, path);
}

std::size_t File::readUpTo(void* buffer, std::size_t n) {
    return readLoop(buffer, n, n,
                    [this](char* into, std::size_t want, std::size_t) { return ::read(m_fd.get(), into, want); });
}

std::size_t File::readAtLeast(void* buffer, std::size_t atLeast, std::size_t atMost, std::uint64_t offset) {
    return readLoop(buffer, atLeast, atMost, [this, offset](char* into, std::size_t want, std::size_t done) {
        return ::pread(m_fd.get(), into, want, static_cast<off_t>(offset + done));
    });
}

void File::writeAll(const void* buffer, std::size_t n) {
    writeLoop(buffer, n,
              [this](const char* from, std::size_t want, std::size_t) { return ::write(m_fd.get(), from, want); });
}

void File::writeAllAt(const void* buffer, std::size_t n, std::uint64_t offset) {
    writeLoop(buffer, n, [this, offset](const char* from, std::size_t want, std::size_t done) {
        return ::pwrite(m_fd.get(), from, want, static_cast<off_t>(offset + done));
    });
}

void File::sync() {
    FaultInjection::checkpoint(Step::Flush, m_path);
    if (::fsync(m_fd.get()) != 0) {
        raiseErrno(Step::Flush, m_path);
    }
}

FileState File::state() {
    FaultInjection::checkpoint(Step::Status, m_path);
    return FileState::of(statOf(m_fd.get(), m_path));
}

void File::setMode(mode_t mode) {
    FaultInjection::checkpoint(Step::Mode, m_path);
    if (::fchmod(m_fd.get(), mode) != 0) {
        raiseErrno(Step::Mode, m_path);
    }
}

void File::setOwner(uid_t owner, gid_t group) {
    FaultInjection::checkpoint(Step::Owner, m_path);
    if (::fchown(m_fd.get(), owner, group) != 0) {
        raiseErrno(Step::Owner, m_path);
    }
}

void File::setTimes(const struct timespec& accessed, const struct timespec& modified) {
    FaultInjection::checkpoint(Step::Times, m_path);
    const struct timespec times[2] = {accessed, modified};
    if (::futimens(m_fd.get(), times) != 0) {
        raiseErrno(Step::Times, m_path);
    }
}

sys::Protection File::protection() noexcept {
    return sys::protectionOf(m_fd.get());
}

std::optional<std::string> File::attribute(const char* name) {
    FaultInjection::checkpoint(Step::Attribute, m_path);
    std::vector<char> value(256);
    for (;;) {
        const ssize_t n = ::fgetxattr(m_fd.get(), name, value.data(), value.size());
        if (n >= 0) {
            return std::string(value.data(), static_cast<std::size_t>(n));
        }
        if (errno == ERANGE && value.size() < 65536) {
            value.resize(value.size() * 4);
            continue;
        }
        if (errno == ENODATA || errno == ENOTSUP) {
            return std::nullopt;
        }
        raiseErrno(Step::Attribute, m_path);
    }
}

std::vector<std::string> File::attributeNames() {
    FaultInjection::checkpoint(Step::Attribute, m_path);
    for (;;) {
        const ssize_t size = ::flistxattr(m_fd.get(), nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP) {
                return {};
            }
            raiseErrno(Step::Attribute, m_path);
        }
        std::vector<char> list(static_cast<std::size_t>(size));
        const ssize_t n = ::flistxattr(m_fd.get(), list.data(), list.size());
        if (n < 0) {
            // Another attribute was added since the size was asked: ask again.
            if (errno == ERANGE) {
                continue;
            }
            raiseErrno(Step::Attribute, m_path);
        }
        std::vector<std::string> names;
        for (std::size_t at = 0; at < static_cast<std::size_t>(n);) {
            const std::string name(list.data() + at);
            at += name.size() + 1;
            names.push_back(name);
        }
        return names;
    }
}

bool File::setAttribute(const char* name, const std::string& value) {
    FaultInjection::checkpoint(Step::Attribute, m_path);
    if (::fsetxattr(m_fd.get(), name, value.data(), value.size(), 0) == 0) {
        return true;
    }
    if (errno == ENOTSUP) {
        return false;
    }
    raiseErrno(Step::Attribute, m_path);
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> File::dataRange(std::uint64_t offset) {
    FaultInjection::checkpoint(Step::Status, m_path);
    const off_t position = ::lseek(m_fd.get(), 0, SEEK_CUR);
    const off_t start = ::lseek(m_fd.get(), static_cast<off_t>(offset), SEEK_DATA);
    const int error = errno;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> range;
    if (start >= 0) {
        // Every file ends in a hole, so this finds the end of the data at the latest.
        const off_t end = ::lseek(m_fd.get(), start, SEEK_HOLE);
        range.emplace(static_cast<std::uint64_t>(start), end > start ? static_cast<std::uint64_t>(end) : size());
    } else if (error != ENXIO) {
        if (error != EINVAL && error != EOPNOTSUPP) {
            throw FileError(Step::Status, m_path, error);
        }
        // No holes known here: all the rest is data.
        const std::uint64_t end = size();
        if (offset < end) {
            range.emplace(offset, end);
        }
    }
    if (position >= 0) {
        ::lseek(m_fd.get(), position, SEEK_SET);
    }
    return range;
}

void File::adviseSequential() noexcept {
    if (isOpen()) {
        ::posix_fadvise(m_fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
}

void File::startWriteback(std::uint64_t offset, std::uint64_t length) noexcept {
    if (isOpen()) {
        sys::startWriteback(m_fd.get(), offset, length);
    }
}

void File::awaitWriteback(std::uint64_t offset, std::uint64_t length) noexcept {
    if (isOpen()) {
        sys::awaitWriteback(m_fd.get(), offset, length);
    }
}

// The owner and group the new file can keep, and the permission bits that go with them: set-id
// bits only stay with the owner (and group) they were given for, as cp does.
void File::takeAttributesOf(const FileState& input) {
    const uid_t me = ::geteuid();
    bool ownerKept = input.owner == me;
    bool groupKept = false;
    if (me == 0 || input.owner == me) {
        try {
            setOwner(me == 0 ? input.owner : static_cast<uid_t>(-1), input.group);
            ownerKept = true;
            groupKept = true;
        } catch (const FileError& error) {
            // Not allowed here (a group we are not in, a file system that keeps one owner): the
            // file stays ours, which is what any copy we make would be.
            if (error.errorNumber() != EPERM && error.errorNumber() != EINVAL) {
                throw;
            }
        }
    }
    if (!groupKept) {
        groupKept = state().group == input.group;
    }
    mode_t mode = input.mode & 07777;
    if (!ownerKept) {
        mode &= ~static_cast<mode_t>(S_ISUID);
    }
    if (!groupKept) {
        mode &= ~static_cast<mode_t>(S_ISGID);
    }
    setMode(mode);
    setTimes(input.accessed, input.modified);
}

} // namespace tessel
