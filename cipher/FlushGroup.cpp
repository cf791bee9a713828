#include "FlushGroup.h"

#include "FaultInjection.h"
#include "File.h"
#include "FileError.h"
#include "Workers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

namespace {

// One syncfs writes out the whole file system: other programs' unwritten data too. Beyond this
// much of it, each file is flushed on its own only.
constexpr std::uint64_t kOthersUnwrittenLimit = 64ull * 1024 * 1024;

// The data the whole system has yet to write to its disks, from /proc/meminfo; empty where it
// can't be read.
std::optional<std::uint64_t> unwrittenBytes() {
    std::FILE* info = std::fopen("/proc/meminfo", "re");
    if (info == nullptr) {
        return std::nullopt;
    }
    std::optional<std::uint64_t> bytes;
    char line[128];
    while (std::fgets(line, sizeof line, info) != nullptr) {
        unsigned long long kib = 0;
        if (std::sscanf(line, "Dirty: %llu kB", &kib) == 1) {
            bytes = static_cast<std::uint64_t>(kib) * 1024;
            break;
        }
    }
    std::fclose(info);
    return bytes;
}

} // namespace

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
    std::uint64_t ours = 0;
    std::map<dev_t, int> fileSystems;
    for (const std::size_t i : m_toFlush) {
        struct stat info {};
        if (::fstat(m_files[i]->descriptor(), &info) == 0) {
            ours += static_cast<std::uint64_t>(info.st_size);
            fileSystems.emplace(info.st_dev, m_files[i]->descriptor());
        }
    }
    const auto unwritten = unwrittenBytes();
    if (!unwritten || *unwritten > ours + kOthersUnwrittenLimit) {
        return;
    }
    for (const auto& [device, descriptor] : fileSystems) {
        ::syncfs(descriptor);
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
