#include "FileLayer.h"

#include "Stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tessel {

namespace {

std::string describe(const std::string& operation, const std::string& path, const std::string& reason) {
    return operation + " \"" + path + "\": " + reason;
}

struct InjectorState {
    std::uint64_t failingCall = 0;
    std::uint64_t calls = 0;
    bool fired = false;
    bool crash = false;
};

InjectorState& injector() {
    static InjectorState state;
    return state;
}

[[noreturn]] void fail(const char* operation, const std::string& path) {
    throw FileError(operation, path, errno);
}

FileState toState(const struct stat& info) {
    FileState state;
    state.device = static_cast<std::uint64_t>(info.st_dev);
    state.inode = static_cast<std::uint64_t>(info.st_ino);
    state.size = static_cast<std::uint64_t>(info.st_size);
    state.links = static_cast<std::uint64_t>(info.st_nlink);
    state.modifiedSeconds = info.st_mtim.tv_sec;
    state.modifiedNanoseconds = info.st_mtim.tv_nsec;
    state.changedSeconds = info.st_ctim.tv_sec;
    state.changedNanoseconds = info.st_ctim.tv_nsec;
    state.mode = info.st_mode;
    state.owner = info.st_uid;
    return state;
}

// A linkat() through /proc names an anonymous file; without /proc mounted it can't be given a
// name, so NewFile then uses a unique name of its own from the start.
bool g_ownNamesOnly = false;

bool canNameAnonymousFiles() {
    static const bool procMounted = ::access("/proc/self/fd", X_OK) == 0;
    return procMounted && !g_ownNamesOnly;
}

std::string procPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// A file counts as read-only when its permission bits let nobody write it. Root may open such a
// file for writing anyway; Tessel must not, since it would then change a file the user protected.
void refuseUnwritable(int fd, const std::string& path, bool wantWrite) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int err = errno;
        ::close(fd);
        throw FileError("open", path, err);
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw FileError("open", path, EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw FileError("open", path, "not a regular file");
    }
    if (wantWrite && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        ::close(fd);
        throw FileError("open", path, EACCES);
    }
}

int openRegular(const std::string& path, int flags, bool wantWrite, const char* operation) {
    FaultInjection::checkpoint(operation, path);
    // O_NONBLOCK keeps a FIFO or device at the name from hanging the open; it is dropped at once.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        fail(operation, path);
    }
    refuseUnwritable(fd, path, wantWrite);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

FileError::FileError(const std::string& operation, const std::string& path, int errorNumber)
    : std::runtime_error(describe(operation, path, std::strerror(errorNumber))), m_path(path),
      m_errorNumber(errorNumber) {}

FileError::FileError(const std::string& operation, const std::string& path, const std::string& reason)
    : std::runtime_error(describe(operation, path, reason)), m_path(path) {}

void FaultInjection::arm(std::uint64_t failingCall) {
    injector() = InjectorState{failingCall, 0, false};
}

void FaultInjection::disarm() {
    injector() = InjectorState{};
}

std::uint64_t FaultInjection::calls() {
    return injector().calls;
}

bool FaultInjection::fired() {
    return injector().fired;
}

void FaultInjection::armCrash(std::uint64_t crashingCall) {
    injector() = InjectorState{crashingCall, 0, false, true};
}

void FaultInjection::checkpoint(const char* operation, const std::string& path) {
    InjectorState& state = injector();
    ++state.calls;
    if (state.failingCall != 0 && state.calls == state.failingCall) {
        state.fired = true;
        if (state.crash) {
            ::_exit(CrashExitStatus);
        }
        throw FileError(operation, path, EIO);
    }
}

bool FileState::isRegular() const {
    return S_ISREG(mode);
}

bool FileState::isSymbolicLink() const {
    return S_ISLNK(mode);
}

bool FileState::sameFile(const FileState& other) const {
    return device == other.device && inode == other.inode;
}

bool FileState::sameFileUnchanged(const FileState& other) const {
    return sameFile(other) && size == other.size && modifiedSeconds == other.modifiedSeconds &&
           modifiedNanoseconds == other.modifiedNanoseconds && changedSeconds == other.changedSeconds &&
           changedNanoseconds == other.changedNanoseconds;
}

File::File(File&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

File::~File() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

File File::openExisting(const std::string& path) {
    return File(openRegular(path, O_RDWR, true, "open"), path);
}

File File::openInput(const std::string& path) {
    return File(openRegular(path, O_RDWR | O_NOFOLLOW, true, "open"), path);
}

File File::openForReading(const std::string& path) {
    return File(openRegular(path, O_RDONLY, false, "open"), path);
}

File File::createNew(const std::string& path) {
    FaultInjection::checkpoint("create", path);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        fail("create", path);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail("create", path);
    }
    return File(fd, path);
}

void File::readExact(void* buffer, std::size_t n) {
    if (readUpTo(buffer, n) != n) {
        throw FileError("read", m_path, "the file ends too early");
    }
}

std::size_t File::readUpTo(void* buffer, std::size_t n) {
    return readLoop(buffer, n, [this](char* into, std::size_t want, std::size_t) { return ::read(m_fd, into, want); });
}

std::size_t File::readAt(void* buffer, std::size_t n, std::uint64_t offset) {
    return readLoop(buffer, n, [this, offset](char* into, std::size_t want, std::size_t done) {
        return ::pread(m_fd, into, want, static_cast<off_t>(offset + done));
    });
}

template <typename ReadCall> std::size_t File::readLoop(void* buffer, std::size_t n, ReadCall readCall) {
    FaultInjection::checkpoint("read", m_path);
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = readCall(bytes + done, n - done, done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("read", m_path);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void File::readExactAt(void* buffer, std::size_t n, std::uint64_t offset) {
    if (readAt(buffer, n, offset) != n) {
        throw FileError("read", m_path, "the file ends too early");
    }
}

void File::writeAll(const void* buffer, std::size_t n) {
    FaultInjection::checkpoint("write", m_path);
    const auto* bytes = static_cast<const char*>(buffer);
    while (n > 0) {
        const ssize_t put = ::write(m_fd, bytes, n);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("write", m_path);
        }
        bytes += put;
        n -= static_cast<std::size_t>(put);
    }
}

void File::writeAllAt(const void* buffer, std::size_t n, std::uint64_t offset) {
    FaultInjection::checkpoint("write", m_path);
    const auto* bytes = static_cast<const char*>(buffer);
    while (n > 0) {
        const ssize_t put = ::pwrite(m_fd, bytes, n, static_cast<off_t>(offset));
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("write", m_path);
        }
        bytes += put;
        offset += static_cast<std::uint64_t>(put);
        n -= static_cast<std::size_t>(put);
    }
}

void File::sync() {
    FaultInjection::checkpoint("flush", m_path);
    if (::fsync(m_fd) != 0) {
        fail("flush", m_path);
    }
}

std::uint64_t File::size() {
    FaultInjection::checkpoint("size", m_path);
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) {
        fail("size", m_path);
    }
    return static_cast<std::uint64_t>(info.st_size);
}

FileState File::state() {
    FaultInjection::checkpoint("stat", m_path);
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) {
        fail("stat", m_path);
    }
    return toState(info);
}

mode_t File::mode() {
    FaultInjection::checkpoint("stat", m_path);
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) {
        fail("stat", m_path);
    }
    return info.st_mode & 07777;
}

void File::setMode(mode_t mode) {
    FaultInjection::checkpoint("chmod", m_path);
    if (::fchmod(m_fd, mode) != 0) {
        fail("chmod", m_path);
    }
}

void File::adviseSequential() noexcept {
    if (m_fd >= 0) {
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
}

void File::startWriteback(std::uint64_t offset, std::uint64_t length) noexcept {
    if (m_fd >= 0) {
        ::sync_file_range(m_fd, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
    }
}

void File::close() {
    if (m_fd < 0) {
        return;
    }
    FaultInjection::checkpoint("close", m_path);
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0) {
        fail("close", m_path);
    }
}

void renameNoReplace(const std::string& from, const std::string& to) {
    FaultInjection::checkpoint("rename", from);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        throw FileError("rename", from + "\" to \"" + to, errno);
    }
    // The file system does not know the flag: a hard link also refuses an existing target.
    if (::link(from.c_str(), to.c_str()) != 0) {
        throw FileError("rename", from + "\" to \"" + to, errno);
    }
    if (::unlink(from.c_str()) != 0) {
        fail("rename", from);
    }
}

NewFile NewFile::createFor(const std::string& path) {
    FaultInjection::checkpoint("create", path);
    const std::string dir = directoryPart(path);
    if (canNameAnonymousFiles()) {
        const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            return NewFile(File(fd, path), path, "");
        }
        // EISDIR / EOPNOTSUPP: this file system has no anonymous files; take a name of our own.
        if (errno != EISDIR && errno != EOPNOTSUPP && errno != EINVAL) {
            fail("create", path);
        }
    }
    // mkostemp creates exclusively, so it never opens what somebody planted at the name.
    std::string scratch = (dir == "/" ? std::string() : dir) + "/.tessel-" + fileNamePart(path) + ".XXXXXX";
    const int fd = ::mkostemp(scratch.data(), O_CLOEXEC);
    if (fd < 0) {
        fail("create", path);
    }
    return NewFile(File(fd, path), path, scratch);
}

void NewFile::useOwnNamesOnly(bool value) {
    g_ownNamesOnly = value;
}

NewFile::~NewFile() {
    if (!m_published && !m_scratchName.empty()) {
        ::unlink(m_scratchName.c_str());
    }
}

void NewFile::linkTo(const std::string& name) {
    if (!m_scratchName.empty()) {
        renameNoReplace(m_scratchName, name);
        m_scratchName.clear();
        return;
    }
    FaultInjection::checkpoint("name", name);
    if (::linkat(AT_FDCWD, procPath(m_file.descriptor()).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        fail("name", name);
    }
}

void NewFile::publish() {
    linkTo(m_path);
    m_published = true;
}

void NewFile::publishReplacing() {
    const std::string scratchBase = directoryPart(m_path) + "/.tessel-" + fileNamePart(m_path) + ".";
    std::string scratch = m_scratchName;
    if (scratch.empty()) {
        try {
            linkTo(m_path);
            m_published = true;
            return;
        } catch (const FileError& error) {
            if (error.errorNumber() != EEXIST) {
                throw;
            }
        }
        // An anonymous file can only be linked to a free name; take one of our own, then move it
        // over the target in one step.
        for (unsigned attempt = 0;; ++attempt) {
            scratch = scratchBase + std::to_string(::getpid()) + "-" + std::to_string(attempt);
            try {
                linkTo(scratch);
                break;
            } catch (const FileError& error) {
                if (error.errorNumber() != EEXIST || attempt > 100) {
                    throw;
                }
            }
        }
    }
    try {
        FaultInjection::checkpoint("rename", m_path);
        if (::rename(scratch.c_str(), m_path.c_str()) != 0) {
            fail("rename", m_path);
        }
    } catch (const FileError&) {
        ::unlink(scratch.c_str());
        m_scratchName.clear();
        throw;
    }
    m_scratchName.clear();
    m_published = true;
}

void NewFile::unpublish() noexcept {
    if (!m_published) {
        return;
    }
    struct stat named {};
    struct stat ours {};
    if (::lstat(m_path.c_str(), &named) == 0 && ::fstat(m_file.descriptor(), &ours) == 0 &&
        named.st_dev == ours.st_dev && named.st_ino == ours.st_ino) {
        ::unlink(m_path.c_str());
    }
    m_published = false;
}

void copyReplace(File& source, const std::string& to, mode_t mode) {
    FaultInjection::checkpoint("copy", to);
    NewFile target = NewFile::createFor(to);
    pump(
        source, 0, target.file(), [](std::uint8_t*, std::size_t, std::uint64_t) {}, [](std::uint64_t) {}, false);
    target.file().setMode(mode);
    target.file().sync();
    target.publishReplacing();
    target.file().close();
}

void copyReplace(const std::string& from, const std::string& to) {
    File source = File::openForReading(from);
    source.adviseSequential();
    copyReplace(source, to, source.mode());
}

std::optional<FileState> stateAt(const std::string& path) {
    FaultInjection::checkpoint("stat", path);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        fail("stat", path);
    }
    return toState(info);
}

std::string linkTarget(const std::string& path) {
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) {
        fail("read link", path);
    }
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

void checkRemovable(const std::string& path, const FileState& file) {
    const std::string dir = directoryPart(path);
    FaultInjection::checkpoint("check", dir);
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0) {
        fail("check", dir);
    }
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        throw FileError("remove", path,
                        std::string("the folder does not let files be removed (") + std::strerror(errno) + ")");
    }
    // In a sticky folder (like /tmp) only the file's owner, the folder's owner or root may remove it.
    const uid_t me = ::geteuid();
    if ((info.st_mode & S_ISVTX) != 0 && me != 0 && file.owner != me && info.st_uid != me) {
        throw FileError("remove", path, "the folder is sticky and neither the file nor the folder is yours");
    }
}

std::string directoryPart(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNamePart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void removeFile(const std::string& path) {
    FaultInjection::checkpoint("delete", path);
    if (::unlink(path.c_str()) != 0) {
        fail("delete", path);
    }
}

bool removeIfExists(const std::string& path) {
    FaultInjection::checkpoint("delete", path);
    if (::unlink(path.c_str()) == 0) {
        return true;
    }
    if (errno == ENOENT) {
        return false;
    }
    fail("delete", path);
}

void makeDirectory(const std::string& path) {
    FaultInjection::checkpoint("mkdir", path);
    if (::mkdir(path.c_str(), 0777) != 0) {
        fail("mkdir", path);
    }
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool exists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::lstat(path.c_str(), &info) == 0;
}

void syncDirectoryOf(const std::string& path) {
    const std::string dir = directoryPart(path);
    FaultInjection::checkpoint("flush", dir);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        fail("flush", dir);
    }
    const int result = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (result != 0) {
        throw FileError("flush", dir, err);
    }
}

std::string currentDirectory() {
    FaultInjection::checkpoint("getcwd", ".");
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            fail("getcwd", ".");
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

} // namespace tessel
