/*
 * Answers questions about paths and makes or removes single entries, looking the path up afresh on
 * each call, and prepares the process's descriptors. The functions that raise first pass the fault
 * seam, then turn errno into a FileError; the yes-or-no questions fold a failed lookup into false.
 * Nothing is kept between calls, so an answer may be outdated by the time it is used.
 */
#include "files/FileSystem.h"

#include "files/FaultInjection.h"
#include "files/FileError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tessel {

std::optional<FileState> stateAt(const std::string& path) {
    FaultInjection::checkpoint(Step::Status, path);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        // Only ENOENT counts as absence: a path that goes on below a regular file gives ENOTDIR
        // and raises.
        if (errno == ENOENT) {
            return std::nullopt;
        }
        raiseErrno(Step::Status, path);
    }
    return FileState::of(info);
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int whyNotDirectory(const std::string& path) {
    struct stat info {};
    if (path.empty()) {
        return ENOENT;
    }
    if (::stat(path.c_str(), &info) != 0) {
        return errno;
    }
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

bool exists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::lstat(path.c_str(), &info) == 0;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

void makeDirectory(const std::string& path) {
    FaultInjection::checkpoint(Step::Folder, path);
    // The process's umask takes bits away from 0777: with 022 the directory gets 0755.
    if (::mkdir(path.c_str(), 0777) != 0) {
        raiseErrno(Step::Folder, path);
    }
}

bool removeIfExists(const std::string& path) {
    FaultInjection::checkpoint(Step::Remove, path);
    if (::unlink(path.c_str()) == 0) {
        return true;
    }
    if (errno == ENOENT) {
        return false;
    }
    raiseErrno(Step::Remove, path);
}

std::string currentDirectory() {
    FaultInjection::checkpoint(Step::Folder, ".");
    std::vector<char> buffer(4096);
    // ERANGE means that the path and its closing null don't fit, so the buffer doubles, 4096 to
    // 8192 and on.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            raiseErrno(Step::Folder, ".");
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

void guardStandardStreams() noexcept {
    // The upward order matters: with 0 and 2 closed, 0 is filled first, so the next open() yields
    // 2.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // open() takes the lowest free descriptor: this one. Without /dev/null there is
            // nothing safe to run with.
            const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened != fd) {
                ::_exit(127);
            }
        }
    }
}

void raiseOpenFileLimit() noexcept {
    struct rlimit limit {};
    // Lifting the soft limit up to the hard one needs no privilege; if either call fails, the
    // limit stays as it was.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace tessel
