#include "FlushGroup.h"

#include "FaultInjection.h"
#include "File.h"
#include "FileError.h"
#include "SystemCalls.h"
#include "Workers.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unistd.h>

namespace tessel {

FlushGroup::FlushGroup(std::vector<File*> files, unsigned threads, std::size_t togetherFrom)
    : m_files(std::move(files)), m_togetherFrom(togetherFrom), m_errors(m_files.size(), 0), m_failures(m_files.size()) {
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        try {
            FaultInjection::checkpoint(Step::Flush, m_files[i]->path());
            m_toFlush.push_back(i);
        } catch (const FileError& error) {
            m_failures[i] = error.failure();
        }
    }
    // Those started, and the one that waits, do the flushes.
    m_pool = startWorkers(std::min<std::size_t>(threads, m_toFlush.size()), [this] { work(); });
}

FlushGroup::~FlushGroup() {
    wait();
}

void FlushGroup::work() {
    if (!m_together.exchange(true)) {
        writeOutTogether();
        m_writtenOut = true;
        m_writtenOut.notify_all();
    } else {
        m_writtenOut.wait(false);
    }
    for (std::size_t k = m_next++; k < m_toFlush.size(); k = m_next++) {
        const std::size_t i = m_toFlush[k];
        if (::fsync(m_files[i]->descriptor()) != 0) {
            m_errors[i] = errno;
        }
    }
}

// Only advice, as the flushes that follow decide: a file system written out in one go puts the
// files' data and inodes on the disk in a few large writes and one cache flush, where a flush
// each asks the disk for a thousand.
void FlushGroup::writeOutTogether() {
    if (m_toFlush.size() < m_togetherFrom) {
        return;
    }
    std::vector<int> descriptors;
    descriptors.reserve(m_toFlush.size());
    for (const std::size_t i : m_toFlush) {
        descriptors.push_back(m_files[i]->descriptor());
    }
    sys::writeOutFileSystemsOf(descriptors);
}

const std::vector<std::optional<Failure>>& FlushGroup::wait() {
    if (m_waited) {
        return m_failures;
    }
    work();
    m_pool.clear();
    m_waited = true;
    for (const std::size_t i : m_toFlush) {
        if (m_errors[i] != 0) {
            m_failures[i] = Failure{Step::Flush, m_files[i]->path(), {}, m_errors[i], {}};
        }
    }
    return m_failures;
}

} // namespace tessel
