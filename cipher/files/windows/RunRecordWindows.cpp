// A run's record on Windows. A new file there is marked for removal from its first moment, so a
// kill leaves none of it; but the mark is lost with a power cut, which leaves the hidden file, and
// an input moved aside, under names of ours. The record lists them for a later run: made with
// CREATE_NEW, held by sharing no writing or removal and by its lock for the life of the run, each
// write through to the disk. Windows keeps no owner by number (FileState::owner is 0 there): whose
// a record or a file is, its owner SID says.
#include "files/RunRecord.h"

#include "files/FaultInjection.h"
#include "files/FileError.h"
#include "files/RunRecordFile.h"
#include "files/windows/WindowsCalls.h"
#include "files/windows/WindowsFacts.h"

#include <cerrno>

namespace tessel::runRecord {

namespace {

// Whether the open file is the one at name in folder now.
bool atTheName(const Folder& folder, const std::string& name, void* file) {
    const auto held = win::factsOf(file);
    std::optional<FileState> named;
    try {
        named = folder.stateOf(name);
    } catch (const FileError&) {
    }
    return held && named && named->device == held->identity.volume && named->inode == held->identity.index;
}

} // namespace

namespace detail {

bool append(int fd, const std::string& bytes) {
    void* file = win::handleOf(fd);
    for (std::size_t done = 0; done < bytes.size();) {
        const long long n = win::writeOn(file, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            errno = n == 0 ? EIO : errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

Descriptor makeRecord(const Folder& folder, const std::string& name, const std::string& header) {
    const std::string shown = folder.shown(name);
    const std::string path = winfacts::pathIn(folder.descriptor(), name, Step::Create, shown);
    win::Handle handle = win::createRecord(path);
    if (!handle.isOpen()) {
        return Descriptor();
    }
    // Its sharing holds it while it is open; the lock tells the same to whoever gets past that.
    win::lockRecord(handle.get());
    Descriptor fd(win::descriptorOf(std::move(handle)));
    if (fd.get() < 0) {
        const int error = errno;
        win::removePath(path);
        errno = error;
        return fd;
    }
    try {
        FaultInjection::checkpoint(Step::Flush, shown);
        if (!append(fd.get(), header) || win::flush(win::handleOf(fd.get())) != 0) {
            throw FileError(failureOf(Step::Create, shown, Reason::None, errno));
        }
    } catch (const FileError&) {
        win::removeByHandle(win::handleOf(fd.get()));
        throw;
    }
    return fd;
}

void removeOwn(const Folder&, const std::string&, Descriptor& fd) noexcept {
    // Through its handle, which nobody else could rename it away from.
    win::removeByHandle(win::handleOf(fd.get()));
    fd.reset();
}

std::optional<std::string> openDead(const Folder& folder, Dead& dead) {
    dead.owner = 0;
    win::Handle handle;
    try {
        handle = win::openRecord(winfacts::pathIn(folder.descriptor(), dead.name, Step::Open, folder.shown(dead.name)));
    } catch (const FileError&) {
        return std::nullopt;
    }
    // Another user's record is no run of ours: what it lists is not ours to remove.
    if (!handle.isOpen() || !win::lockRecord(handle.get()) || !win::ownedByThisUser(handle.get()) ||
        !atTheName(folder, dead.name, handle.get())) {
        return std::nullopt;
    }
    std::string text;
    std::string buffer(65536, '\0');
    for (long long n = 0; (n = win::readAt(handle.get(), buffer.data(), buffer.size(), text.size())) != 0;) {
        if (n < 0) {
            return std::nullopt;
        }
        text.append(buffer, 0, static_cast<std::size_t>(n));
    }
    dead.fd = Descriptor(win::descriptorOf(std::move(handle)));
    if (dead.fd.get() < 0) {
        return std::nullopt;
    }
    return text;
}

} // namespace detail

bool isRunUsersFile(const Folder& folder, const std::string& name, const FileState& looked, const Dead&) {
    try {
        const win::Handle file =
            win::openToLookAtOwner(winfacts::pathIn(folder.descriptor(), name, Step::Status, folder.shown(name)));
        const auto facts = file.isOpen() ? win::factsOf(file.get()) : std::nullopt;
        return facts && facts->identity.volume == looked.device && facts->identity.index == looked.inode &&
               win::ownedByThisUser(file.get());
    } catch (const FileError&) {
        return false;
    }
}

void removeDead(const Folder& folder, Dead& dead) noexcept {
    if (dead.fd.get() >= 0 && atTheName(folder, dead.name, win::handleOf(dead.fd.get()))) {
        win::removeByHandle(win::handleOf(dead.fd.get()));
    }
    dead.fd.reset();
}

} // namespace tessel::runRecord
