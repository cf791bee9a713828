#include "FileLayer.h"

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
};

InjectorState& injector() {
    static InjectorState state;
    return state;
}

[[noreturn]] void fail(const char* operation, const std::string& path) {
    throw FileError(operation, path, errno);
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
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

void FaultInjection::arm(std::uint64_t failingCall) { injector() = InjectorState{failingCall, 0, false}; }

void FaultInjection::disarm() { injector() = InjectorState{}; }

std::uint64_t FaultInjection::calls() { return injector().calls; }

bool FaultInjection::fired() { return injector().fired; }

void FaultInjection::checkpoint(const char* operation, const std::string& path) {
    InjectorState& state = injector();
    ++state.calls;
    if (state.failingCall != 0 && state.calls == state.failingCall) {
        state.fired = true;
        throw FileError(operation, path, EIO);
    }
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

File File::openExisting(const std::string& path) { return File(openRegular(path, O_RDWR, true, "open"), path); }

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
    FaultInjection::checkpoint("read", m_path);
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(m_fd, bytes + done, n - done);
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

void copyReplace(const std::string& from, const std::string& to) {
    FaultInjection::checkpoint("copy", from);
    File source = File::openForReading(from);
    source.adviseSequential();
    // A unique name beside the target: nothing of the user's can stand there.
    std::string temp = to + ".XXXXXX";
    FaultInjection::checkpoint("create", temp);
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        fail("create", to);
    }
    File target(fd, temp);
    try {
        std::vector<char> buffer(1 << 20);
        for (;;) {
            const std::size_t n = source.readUpTo(buffer.data(), buffer.size());
            if (n == 0) {
                break;
            }
            target.writeAll(buffer.data(), n);
        }
        target.close();
        FaultInjection::checkpoint("copy", to);
        if (::rename(temp.c_str(), to.c_str()) != 0) {
            fail("copy", to);
        }
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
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
    const std::string dir = directoryOf(path);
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
