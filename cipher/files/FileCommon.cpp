// What File and FileState are the same on every system: the comparisons of states, the reads
// that ask for an exact count, and the close that reports its failure.
#include "files/File.h"

#include "files/FaultInjection.h"
#include "files/FileError.h"

#include <sys/stat.h>
#include <unistd.h>

// Windows' runtime knows no links among the file types; the layer gives them Linux's number there.
#ifndef S_ISLNK
#define S_ISLNK(mode) (((mode)&S_IFMT) == 0120000)
#endif

namespace tessel {

namespace {

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool FileState::isRegular() const {
    return S_ISREG(mode);
}

bool FileState::isDirectory() const {
    return S_ISDIR(mode);
}

bool FileState::isSymbolicLink() const {
    return S_ISLNK(mode);
}

bool FileState::sameFile(const FileState& other) const {
    return device == other.device && inode == other.inode;
}

bool FileState::sameFileUnchanged(const FileState& other) const {
    return sameFile(other) && size == other.size && sameTime(modified, other.modified) &&
           sameTime(changed, other.changed);
}

bool FileState::sameFileSameData(const FileState& other) const {
    return sameFile(other) && size == other.size && sameTime(modified, other.modified);
}

Change FileState::changeSince(const FileState& earlier) const {
    if (!sameFile(earlier)) {
        return Change::Replaced;
    }
    if (size != earlier.size) {
        return Change::Resized;
    }
    if (!sameTime(modified, earlier.modified)) {
        return Change::Written;
    }
    return Change::Attributes;
}

void File::readExact(void* buffer, std::size_t n) {
    if (readUpTo(buffer, n) != n) {
        throw FileError(Step::Read, m_path, Reason::EndsTooEarly);
    }
}

std::size_t File::readAt(void* buffer, std::size_t n, std::uint64_t offset) {
    return readAtLeast(buffer, n, n, offset);
}

void File::readExactAt(void* buffer, std::size_t n, std::uint64_t offset) {
    if (readAt(buffer, n, offset) != n) {
        throw FileError(Step::Read, m_path, Reason::EndsTooEarly);
    }
}

std::uint64_t File::size() {
    return state().size;
}

mode_t File::mode() {
    return state().mode & 07777;
}

void File::close() {
    if (!isOpen()) {
        return;
    }
    FaultInjection::checkpoint(Step::Close, m_path);
    const int fd = m_fd.release();
    if (::close(fd) != 0) {
        raiseErrno(Step::Close, m_path);
    }
}

} // namespace tessel
