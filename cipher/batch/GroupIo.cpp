#include "batch/GroupIo.h"

#include "files/FaultInjection.h"
#include "files/FileError.h"
#include "files/Folder.h"
#include "files/SystemCalls.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tessel {

struct FlushGroup::Shared {
    std::size_t togetherFrom = 0;
    // Descriptors of our own for the files the seam let through; closed once flushed.
    std::vector<File> files;
    std::vector<std::string> paths;
    std::vector<std::size_t> index;
    // Each thread writes only the entries of the files it took, so no entry is shared.
    std::vector<int> errors;

    // Set before any flush starts: the file systems written out made every file durable.
    std::atomic<bool> writtenOut{false};

    // A file system written out in one go puts the files' data and inodes on the disk in a few
    // large writes and one cache flush, where a flush each asks the disk for a thousand. Where
    // that made each file as durable as its own flush would (and told of any error in it), the
    // files' own flushes, each one more cache flush, are left out; elsewhere they decide.
    void writeOutTogether() {
        if (files.size() < togetherFrom) {
            return;
        }
        std::vector<int> descriptors;
        descriptors.reserve(files.size());
        // In the order given, which is the order the files were made: the first of each file
        // system was opened before the others were written.
        for (const File& file : files) {
            descriptors.push_back(file.descriptor());
        }
        writtenOut = sys::writeOutFileSystemsOf(descriptors);
    }
    void flush(std::size_t k) {
        if (!writtenOut && sys::flushFile(files[k].descriptor()) != 0) {
            errors[k] = errno;
        }
        files[k] = File();
    }
};

FlushGroup::FlushGroup(WorkThreads& threads, const std::vector<File*>& files, std::size_t togetherFrom)
    : m_shared(std::make_shared<Shared>()), m_failures(files.size()) {
    Shared& shared = *m_shared;
    shared.togetherFrom = togetherFrom;
    for (std::size_t i = 0; i < files.size(); ++i) {
        try {
            FaultInjection::checkpoint(Step::Flush, files[i]->path());
            const int own = sys::duplicate(files[i]->descriptor());
            if (own < 0) {
                // Out of descriptors: this one is flushed here and now.
                if (sys::flushFile(files[i]->descriptor()) != 0) {
                    m_failures[i] = failureOf(Step::Flush, files[i]->path(), Reason::None, errno);
                }
                continue;
            }
            shared.files.emplace_back(own, files[i]->path());
            shared.paths.push_back(files[i]->path());
            shared.index.push_back(i);
        } catch (const FileError& error) {
            m_failures[i] = error.failure();
        }
    }
    shared.errors.assign(shared.files.size(), 0);
    m_spread = threads.spread(
        shared.files.size(), [held = m_shared] { held->writeOutTogether(); },
        [held = m_shared](std::size_t k) { held->flush(k); });
}

FlushGroup::~FlushGroup() {
    wait();
}

const std::vector<std::optional<Failure>>& FlushGroup::wait() {
    if (m_waited) {
        return m_failures;
    }
    m_spread->wait();
    m_waited = true;
    for (std::size_t k = 0; k < m_shared->index.size(); ++k) {
        if (m_shared->errors[k] != 0) {
            m_failures[m_shared->index[k]] =
                failureOf(Step::Flush, m_shared->paths[k], Reason::None, m_shared->errors[k]);
        }
    }
    return m_failures;
}

std::vector<std::optional<Failure>> flushFolders(const std::vector<const Folder*>& folders) {
    std::vector<std::optional<Failure>> failures(folders.size());
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::optional<Failure>> flushed;
    // The files of one folder mostly share its descriptor: known by that, it needs no fstat.
    std::map<int, std::optional<Failure>> byDescriptor;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (const auto seen = byDescriptor.find(folders[i]->descriptor()); seen != byDescriptor.end()) {
            failures[i] = seen->second;
            continue;
        }
        try {
            const FileState state = folders[i]->state();
            const std::pair<std::uint64_t, std::uint64_t> key{state.device, state.inode};
            auto known = flushed.find(key);
            if (known == flushed.end()) {
                std::optional<Failure> failure;
                try {
                    folders[i]->sync();
                } catch (const FileError& error) {
                    failure = error.failure();
                }
                known = flushed.emplace(key, std::move(failure)).first;
            }
            failures[i] = known->second;
        } catch (const FileError& error) {
            failures[i] = error.failure();
        }
        byDescriptor.emplace(folders[i]->descriptor(), failures[i]);
    }
    return failures;
}

Closer::Closer(WorkThreads& threads, std::vector<File> files) {
    auto held = std::make_shared<std::vector<File>>(std::move(files));
    const std::size_t count = held->size();
    m_spread = threads.spread(count, {}, [held](std::size_t k) { (*held)[k] = File(); });
}

Closer::~Closer() {
    m_spread->wait();
}

} // namespace tessel
