#include "files/NewFile.h"

#include "files/FaultInjection.h"
#include "files/FileError.h"
#include "files/Paths.h"
#include "files/RunRecord.h"
#include "files/SystemCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

namespace {

// Test seam: as on a file system without unnamed files.
bool g_ownNamesOnly = false;

} // namespace

NewFile NewFile::createIn(const Folder& folder, const std::string& name) {
    const std::string shown = folder.shown(name);
    FaultInjection::checkpoint(Step::Create, shown);
    if (!g_ownNamesOnly) {
        const int fd = sys::openUnnamed(folder.descriptor());
        if (fd >= 0) {
            return NewFile(folder.duplicate(), File(fd, shown), name, "");
        }
        // This file system has no anonymous files: take a name of our own.
        if (errno != EOPNOTSUPP) {
            raiseErrno(Step::Create, shown);
        }
    }
    // Created exclusively, so it never opens what somebody planted at the name; listed in the run's
    // record first, so that a later run knows it for this one's once this one is gone.
    for (int attempt = 1;; ++attempt) {
        std::string scratch = runRecord::scratchNameIn(folder, name, true);
        const int fd =
            ::openat(folder.descriptor(), scratch.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            return NewFile(folder.duplicate(), File(fd, shown), name, std::move(scratch));
        }
        if (errno != EEXIST || attempt >= ScratchNameTries) {
            raiseErrno(Step::Create, shown);
        }
    }
}

void NewFile::useOwnNamesOnly(bool value) {
    g_ownNamesOnly = value;
}

NewFile::~NewFile() {
    if (!m_published && !m_scratchName.empty() && m_folder.descriptor() >= 0) {
        ::unlinkat(m_folder.descriptor(), m_scratchName.c_str(), 0);
    }
}

void NewFile::linkTo(const std::string& name) {
    if (!m_scratchName.empty()) {
        m_folder.renameNoReplace(m_scratchName, name);
        m_scratchName.clear();
        return;
    }
    FaultInjection::checkpoint(Step::Name, m_folder.shown(name));
    if (sys::nameUnnamed(m_file.descriptor(), m_folder.descriptor(), name.c_str()) != 0) {
        raiseErrno(Step::Name, m_folder.shown(name));
    }
}

void NewFile::publish() {
    linkTo(m_name);
    m_published = true;
}

void NewFile::publishReplacing() {
    std::string scratch = m_scratchName;
    if (scratch.empty()) {
        try {
            linkTo(m_name);
            m_published = true;
            return;
        } catch (const FileError& error) {
            if (error.errorNumber() != EEXIST) {
                throw;
            }
        }
        // An anonymous file can only be linked to a free name; take one of our own, then move it
        // over the target in one step.
        for (int attempt = 1;; ++attempt) {
            scratch = scratchName(m_name, randomTag());
            try {
                linkTo(scratch);
                break;
            } catch (const FileError& error) {
                if (error.errorNumber() != EEXIST || attempt >= ScratchNameTries) {
                    throw;
                }
            }
        }
    }
    try {
        FaultInjection::checkpoint(Step::Rename, shown());
        if (::renameat(m_folder.descriptor(), scratch.c_str(), m_folder.descriptor(), m_name.c_str()) != 0) {
            throw FileError(failureOf(Step::Name, shown(), Reason::None, errno));
        }
    } catch (const FileError&) {
        ::unlinkat(m_folder.descriptor(), scratch.c_str(), 0);
        m_scratchName.clear();
        throw;
    }
    m_scratchName.clear();
    m_published = true;
}

bool NewFile::unpublish() noexcept {
    if (!m_published) {
        return true;
    }
    struct stat named {};
    struct stat ours {};
    if (::fstatat(m_folder.descriptor(), m_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstat(m_file.descriptor(), &ours) != 0 || named.st_dev != ours.st_dev || named.st_ino != ours.st_ino) {
        // The name leads elsewhere now: not ours to remove.
        m_published = false;
        return true;
    }
    if (::unlinkat(m_folder.descriptor(), m_name.c_str(), 0) != 0) {
        return false;
    }
    m_published = false;
    return true;
}

} // namespace tessel
