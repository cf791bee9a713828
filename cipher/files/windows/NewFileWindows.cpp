// NewFile on Windows: a hidden file under a name of its own beside the output, marked for removal
// from its first moment, so that a kill leaves nothing of it; publishing unmarks it and renames it
// by its handle, never over an existing name. The mark does not outlive a power cut: the name is
// listed in the run's record first, so that a later run knows the file for this one's.
#include "files/NewFile.h"

#include "files/FaultInjection.h"
#include "files/FileError.h"
#include "files/Paths.h"
#include "files/RunRecord.h"
#include "files/windows/WindowsCalls.h"
#include "files/windows/WindowsFacts.h"

#include <cerrno>

namespace tessel {

namespace {

// Test seam: new files as a power cut leaves them.
bool g_leaveAsAPowerCut = false;

} // namespace

void winfacts::leaveNewFilesAsAPowerCut(bool leave) {
    g_leaveAsAPowerCut = leave;
}

NewFile NewFile::createIn(const Folder& folder, const std::string& name) {
    const std::string shown = folder.shown(name);
    FaultInjection::checkpoint(Step::Create, shown);
    const std::string where = winfacts::folderPath(folder.descriptor(), Step::Create, shown);
    for (int attempt = 1;; ++attempt) {
        std::string scratch = runRecord::scratchNameIn(folder, name, true);
        win::Handle handle = win::createHidden(where, scratch, !g_leaveAsAPowerCut);
        if (handle.isOpen()) {
            const int fd = win::descriptorOf(std::move(handle));
            if (fd < 0) {
                raiseErrno(Step::Create, shown);
            }
            return NewFile(folder.duplicate(), File(fd, shown), name, std::move(scratch));
        }
        if (errno != EEXIST || attempt >= ScratchNameTries) {
            raiseErrno(Step::Create, shown);
        }
    }
}

void NewFile::useOwnNamesOnly(bool) {
    // Every new file takes a name of its own on Windows.
}

NewFile::~NewFile() = default;

void NewFile::linkTo(const std::string& name) {
    FaultInjection::checkpoint(Step::Name, m_folder.shown(name));
    const std::string path = winfacts::pathIn(m_folder.descriptor(), name, Step::Name, m_folder.shown(name));
    if (win::publish(win::handleOf(m_file.descriptor()), path) != 0) {
        raiseErrno(Step::Name, m_folder.shown(name));
    }
}

void NewFile::publish() {
    linkTo(m_name);
    m_scratchName.clear();
    m_published = true;
}

void NewFile::publishReplacing() {
    FaultInjection::checkpoint(Step::Rename, shown());
    const std::string path = winfacts::pathIn(m_folder.descriptor(), m_name, Step::Name, shown());
    if (win::publish(win::handleOf(m_file.descriptor()), path, true) != 0) {
        throw FileError(failureOf(Step::Name, shown(), Reason::None, errno));
    }
    m_scratchName.clear();
    m_published = true;
}

bool NewFile::unpublish() noexcept {
    if (!m_published) {
        return true;
    }
    // Through the file's own handle: whatever name it has now, never a file put at its name since.
    if (!m_file.isOpen() || win::removeByHandle(win::handleOf(m_file.descriptor())) != 0) {
        return false;
    }
    m_published = false;
    return true;
}

} // namespace tessel
