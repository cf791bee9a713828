// File on Windows: the same open file as on Linux, its descriptor a handle of Windows' own held
// in the C runtime's table, every call through the same fault seam and errors.
#include "files/File.h"

#include "files/FaultInjection.h"
#include "files/FileError.h"
#include "files/FileLoops.h"
#include "files/windows/WindowsCalls.h"
#include "files/windows/WindowsFacts.h"

#include <cerrno>
#include <unistd.h>

namespace tessel {

namespace {

// The checksum record and other records kept beside a file: a named stream of the same name,
// which Windows allows to hold the dots Linux's attribute names have.
std::string streamPath(int fd, const std::string& shown) {
    const auto path = win::currentPath(win::handleOf(fd));
    if (!path) {
        raiseErrno(Step::Attribute, shown);
    }
    return *path;
}

} // namespace

File File::openAt(int folder, const std::string& name, const std::string& shownPath, bool forWriting,
                  bool followLinks) {
    FaultInjection::checkpoint(Step::Open, shownPath);
    // Links and junctions are refused whether or not the user named them: Windows follows them
    // further than Linux does (to other drives and shares) and a file is always opened as itself.
    static_cast<void>(followLinks);
    const std::string path = winfacts::pathIn(folder, name, Step::Open, shownPath);
    win::Handle handle = win::openExisting(path, forWriting ? win::Access::ReadWriteRemove : win::Access::Read);
    if (!handle.isOpen()) {
        if (errno == ELOOP) {
            throw FileError(Step::Open, shownPath, Reason::SymbolicLink, ELOOP);
        }
        if (errno == EISDIR) {
            throw FileError(Step::Open, shownPath, Reason::IsFolder, EISDIR);
        }
        if (errno == EINVAL) {
            throw FileError(Step::Open, shownPath, Reason::NotRegularFile);
        }
        raiseErrno(Step::Open, shownPath);
    }
    const int fd = win::descriptorOf(std::move(handle));
    if (fd < 0) {
        raiseErrno(Step::Open, shownPath);
    }
    File file(fd, shownPath);
    file.m_opened = winfacts::stateOf(win::handleOf(fd), Step::Status, shownPath);
    // A read-only file is the user's protection, as a file nobody may write is on Linux.
    if (forWriting && (file.m_opened.mode & S_IWUSR) == 0) {
        throw FileError(Step::Open, shownPath, Reason::ReadOnly, EACCES);
    }
    return file;
}

File File::openExisting(const std::string& path) {
    return openAt(winfacts::CurrentFolder, path, path, true, true);
}

File File::openForReading(const std::string& path) {
    return openAt(winfacts::CurrentFolder, path, path, false, true);
}

File File::createNew(const std::string& path) {
    FaultInjection::checkpoint(Step::Create, path);
    if (win::removePath(path) != 0 && errno != ENOENT) {
        raiseErrno(Step::Create, path);
    }
    const int fd = win::descriptorOf(win::createExclusive(path));
    if (fd < 0) {
        raiseErrno(Step::Create, path);
    }
    return File(fd, path);
}

std::size_t File::readUpTo(void* buffer, std::size_t n) {
    const std::size_t got = readAt(buffer, n, m_position);
    m_position += got;
    return got;
}

std::size_t File::readAtLeast(void* buffer, std::size_t atLeast, std::size_t atMost, std::uint64_t offset) {
    return readLoop(buffer, atLeast, atMost, [this, offset](char* into, std::size_t want, std::size_t done) {
        return win::readAt(win::handleOf(m_fd.get()), into, want, offset + done);
    });
}

void File::writeAll(const void* buffer, std::size_t n) {
    writeAllAt(buffer, n, m_position);
    m_position += n;
}

void File::writeAllAt(const void* buffer, std::size_t n, std::uint64_t offset) {
    writeLoop(buffer, n, [this, offset](const char* from, std::size_t want, std::size_t done) {
        return win::writeAt(win::handleOf(m_fd.get()), from, want, offset + done);
    });
}

void File::sync() {
    FaultInjection::checkpoint(Step::Flush, m_path);
    if (win::flush(win::handleOf(m_fd.get())) != 0) {
        raiseErrno(Step::Flush, m_path);
    }
}

FileState File::state() {
    FaultInjection::checkpoint(Step::Status, m_path);
    FileState now = winfacts::stateOf(win::handleOf(m_fd.get()), Step::Status, m_path);
    // The volume an open file is on never changes (a rename stays on it): the one it was opened
    // on, as wine answers for a renamed file's handle with no volume at all.
    if (m_opened.device != 0) {
        now.device = m_opened.device;
    }
    return now;
}

void File::setMode(mode_t mode) {
    FaultInjection::checkpoint(Step::Mode, m_path);
    // What Windows keeps of the permission bits: read-only or not.
    if (winfacts::setReadOnly(win::handleOf(m_fd.get()), (mode & 0222) == 0) != 0) {
        raiseErrno(Step::Mode, m_path);
    }
}

void File::setOwner(uid_t, gid_t) {
    // Windows has no owner by number: a new file is its maker's, as the user's own files are.
    FaultInjection::checkpoint(Step::Owner, m_path);
}

void File::setTimes(const struct timespec& accessed, const struct timespec& modified) {
    FaultInjection::checkpoint(Step::Times, m_path);
    if (winfacts::setTimes(win::handleOf(m_fd.get()), accessed, modified) != 0) {
        raiseErrno(Step::Times, m_path);
    }
}

sys::Protection File::protection() noexcept {
    return sys::Protection::None;
}

std::optional<std::string> File::attribute(const char* name) {
    FaultInjection::checkpoint(Step::Attribute, m_path);
    void* handle = win::handleOf(m_fd.get());
    if (!win::hasNamedStreams(handle)) {
        return std::nullopt;
    }
    auto value = win::readStream(handle, streamPath(m_fd.get(), m_path), name);
    if (!value && errno != ENODATA && errno != EOPNOTSUPP) {
        raiseErrno(Step::Attribute, m_path);
    }
    return value;
}

std::vector<std::string> File::attributeNames() {
    // Only the checksum record travels beside a file on Windows; other streams stay the file's own.
    FaultInjection::checkpoint(Step::Attribute, m_path);
    return {};
}

bool File::setAttribute(const char* name, const std::string& value) {
    FaultInjection::checkpoint(Step::Attribute, m_path);
    void* handle = win::handleOf(m_fd.get());
    if (!win::hasNamedStreams(handle)) {
        return false;
    }
    if (win::writeStream(handle, streamPath(m_fd.get(), m_path), name, value) == 0) {
        return true;
    }
    if (errno == EOPNOTSUPP) {
        return false;
    }
    raiseErrno(Step::Attribute, m_path);
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> File::dataRange(std::uint64_t offset) {
    // Holes are not asked for: all the rest of the file is data.
    const std::uint64_t end = size();
    if (offset >= end) {
        return std::nullopt;
    }
    return std::make_pair(offset, end);
}

void File::adviseSequential() noexcept {}

void File::startWriteback(std::uint64_t, std::uint64_t) noexcept {}

void File::awaitWriteback(std::uint64_t, std::uint64_t) noexcept {}

// Windows keeps no owner by number and no set-id bits: what stays is read-only or not, and the
// dates.
void File::takeAttributesOf(const FileState& input) {
    setMode(input.mode & 0777);
    setTimes(input.accessed, input.modified);
}

} // namespace tessel
