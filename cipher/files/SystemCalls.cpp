#include "files/SystemCalls.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <linux/fs.h>
#include <map>
#include <memory>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace tessel::sys {

namespace {

// One syncfs writes out the whole file system: other programs' unwritten data too. Beyond this
// much of it, each file is flushed on its own only.
constexpr std::uint64_t kOthersUnwrittenLimit = 64ull * 1024 * 1024;

constexpr int kProtectingFlags = FS_IMMUTABLE_FL | FS_APPEND_FL;

// File systems whose syncfs writes out every file's data and metadata and waits for the disk to
// hold them, as a flush of each would: elsewhere (FUSE, network file systems) it may do less.
bool syncfsCoversFiles(int fd) {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) {
        return false;
    }
    constexpr decltype(info.f_type) kExt4 = 0xEF53;
    constexpr decltype(info.f_type) kXfs = 0x58465342;
    constexpr decltype(info.f_type) kBtrfs = 0x9123683E;
    return info.f_type == kExt4 || info.f_type == kXfs || info.f_type == kBtrfs;
}

// Before 5.8 a syncfs reported no error in writing the files out.
bool syncfsReportsErrors() {
    static const bool reports = [] {
        struct utsname name {};
        int major = 0;
        int minor = 0;
        if (::uname(&name) != 0 || std::sscanf(name.release, "%d.%d", &major, &minor) != 2) {
            return false;
        }
        return major > 5 || (major == 5 && minor >= 8);
    }();
    return reports;
}

std::string procPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// The file system does not know RENAME_NOREPLACE (older kernels, some network and FUSE file
// systems), as opposed to a real failure.
bool lacksNoReplace(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// renameat2 with RENAME_NOREPLACE, and where the file system lacks the flag the fallback.
template <typename Fallback> int noReplaceOr(int folder, const char* from, const char* to, const Fallback& fallback) {
    if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    return lacksNoReplace(errno) ? fallback() : -1;
}

// The data the whole system has yet to write to its disks, from /proc/meminfo; empty where it
// can't be read.
std::optional<std::uint64_t> unwrittenBytes() {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> info(std::fopen("/proc/meminfo", "re"), &std::fclose);
    if (!info) {
        return std::nullopt;
    }
    char line[128];
    while (std::fgets(line, sizeof line, info.get()) != nullptr) {
        unsigned long long kib = 0;
        if (std::sscanf(line, "Dirty: %llu kB", &kib) == 1) {
            return static_cast<std::uint64_t>(kib) * 1024;
        }
    }
    return std::nullopt;
}

} // namespace

int renameNoReplace(int folder, const char* from, const char* to) {
    return noReplaceOr(folder, from, to, [&] {
        if (::linkat(folder, from, folder, to, 0) != 0) {
            return -1;
        }
        return ::unlinkat(folder, from, 0);
    });
}

int renameToFreshName(int folder, const char* from, const char* to) {
    return noReplaceOr(folder, from, to, [&] { return ::renameat(folder, from, folder, to); });
}

int openUnnamed(int folder) {
    // Naming an unnamed file goes through /proc where the kernel won't link the descriptor itself.
    static const bool procMounted = ::access("/proc/self/fd", X_OK) == 0;
    if (!procMounted) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EISDIR || errno == EINVAL)) {
        // How kernels and file systems without O_TMPFILE answer it.
        errno = EOPNOTSUPP;
    }
    return fd;
}

int nameUnnamed(int fd, int folder, const char* name) {
    // Straight from the descriptor where the kernel allows it (root, or Linux 6.10 on), which
    // spares looking the descriptor up in /proc.
    static std::atomic<bool> fromDescriptor{true};
    if (fromDescriptor) {
        if (::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0) {
            return 0;
        }
        if (errno != ENOENT && errno != EPERM && errno != EINVAL) {
            return -1;
        }
    }
    if (::linkat(AT_FDCWD, procPath(fd).c_str(), folder, name, AT_SYMLINK_FOLLOW) != 0) {
        return -1;
    }
    fromDescriptor = false;
    return 0;
}

Protection protectionOf(int fd) noexcept {
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        return Protection::None;
    }
    if ((flags & FS_IMMUTABLE_FL) != 0) {
        return Protection::Immutable;
    }
    return (flags & FS_APPEND_FL) != 0 ? Protection::AppendOnly : Protection::None;
}

bool setProtection(int fd, Protection protection) noexcept {
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        return false;
    }
    flags &= ~kProtectingFlags;
    if (protection == Protection::Immutable) {
        flags |= FS_IMMUTABLE_FL;
    } else if (protection == Protection::AppendOnly) {
        flags |= FS_APPEND_FL;
    }
    return ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
}

bool meansProtected(int openError) {
    // Linux refuses writing to such a file with EPERM, even to root; permission bits give EACCES.
    return openError == EPERM;
}

bool writeOutFileSystemsOf(const std::vector<int>& descriptors) noexcept {
    std::uint64_t ours = 0;
    // The first descriptor of each: its syncfs reports what went wrong since it was opened.
    std::map<dev_t, int> fileSystems;
    bool described = true;
    for (const int fd : descriptors) {
        struct stat info {};
        if (::fstat(fd, &info) == 0) {
            ours += static_cast<std::uint64_t>(info.st_size);
            fileSystems.emplace(info.st_dev, fd);
        } else {
            described = false;
        }
    }
    const auto unwritten = unwrittenBytes();
    if (!unwritten || *unwritten > ours + kOthersUnwrittenLimit) {
        return false;
    }
    bool durable = described && syncfsReportsErrors();
    for (const auto& [device, fd] : fileSystems) {
        const bool trusted = syncfsCoversFiles(fd);
        if (::syncfs(fd) != 0 || !trusted) {
            durable = false;
        }
    }
    return durable;
}

void commitEverything() noexcept {
    ::sync();
}

void startWriteback(int fd, std::uint64_t offset, std::uint64_t length) noexcept {
    ::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
}

void writeBackDataOfOpenFiles() noexcept {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc/self/fd"), &::closedir);
    if (!dir) {
        return;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        struct stat info {};
        if (end == entry->d_name || *end != '\0' || ::fstat(static_cast<int>(fd), &info) != 0 ||
            !S_ISREG(info.st_mode)) {
            continue;
        }
        ::sync_file_range(static_cast<int>(fd), 0, 0,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    }
}

void awaitWriteback(int fd, std::uint64_t offset, std::uint64_t length) noexcept {
    ::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length),
                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}

std::optional<std::string> pathOf(int fd) {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t n = ::readlink(procPath(fd).c_str(), buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size() || buffer[0] != '/') {
        return std::nullopt;
    }
    buffer.resize(static_cast<std::size_t>(n));
    if (buffer.ends_with(" (deleted)")) {
        return std::nullopt;
    }
    return buffer;
}

std::optional<std::size_t> openFileLimit() noexcept {
    struct rlimit open {};
    if (::getrlimit(RLIMIT_NOFILE, &open) != 0 || open.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(open.rlim_cur);
}

int flushFile(int fd) noexcept {
    return ::fsync(fd);
}

int duplicate(int fd) noexcept {
    return ::dup(fd);
}

std::size_t openDescriptorCount() noexcept {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc/self/fd"), &::closedir);
    if (!dir) {
        return 0;
    }
    std::size_t count = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        count += entry->d_name[0] != '.' ? 1 : 0;
    }
    return count;
}

void reserveDescriptorTable(std::size_t count) noexcept {
    struct rlimit open {};
    if (count == 0 || ::getrlimit(RLIMIT_NOFILE, &open) != 0) {
        return;
    }
    // The table holds every descriptor below the highest one open: one duplicate that high, let
    // go at once, leaves it that large for the process's life.
    std::size_t highest = std::min<std::size_t>(count - 1, std::numeric_limits<int>::max());
    if (open.rlim_cur != RLIM_INFINITY) {
        highest = std::min<std::size_t>(highest, open.rlim_cur - 1);
    }
    const int anchor = ::open("/", O_PATH | O_CLOEXEC);
    if (anchor < 0) {
        return;
    }
    if (static_cast<std::size_t>(anchor) < highest) {
        const int high = ::fcntl(anchor, F_DUPFD_CLOEXEC, static_cast<int>(highest));
        if (high >= 0) {
            ::close(high);
        }
    }
    ::close(anchor);
}

bool disableCoreDumps() noexcept {
    const bool undumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    const struct rlimit none {};
    const bool noCore = ::setrlimit(RLIMIT_CORE, &none) == 0;
    return undumpable && noCore;
}

} // namespace tessel::sys
