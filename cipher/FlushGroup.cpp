#include "FlushGroup.h"

#include "FaultInjection.h"
#include "File.h"
#include "FileError.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace tessel {

FlushGroup::FlushGroup(std::vector<File*> files, unsigned threads)
    : m_files(std::move(files)), m_errors(m_files.size(), 0), m_failures(m_files.size()) {
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        try {
            FaultInjection::checkpoint(Step::Flush, m_files[i]->path());
            m_toFlush.push_back(i);
        } catch (const FileError& error) {
            m_failures[i] = error.failure();
        }
    }
    const std::size_t helpers = std::min<std::size_t>(threads, m_toFlush.size());
    for (std::size_t t = 0; t < helpers; ++t) {
        try {
            m_pool.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // No more threads to be had: those started, and the one that waits, do the rest.
            break;
        }
    }
}

FlushGroup::~FlushGroup() {
    wait();
}

void FlushGroup::work() {
    for (std::size_t k = m_next++; k < m_toFlush.size(); k = m_next++) {
        const std::size_t i = m_toFlush[k];
        if (::fsync(m_files[i]->descriptor()) != 0) {
            m_errors[i] = errno;
        }
    }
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
