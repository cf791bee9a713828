// Many files flushed to the disk at once, as a database commits a group of transactions: the file
// system can then put them all in a few journal commits instead of one each.
#pragma once

#include "Failure.h"

#include <atomic>
#include <cstddef>
#include <optional>
#include <thread>
#include <vector>

namespace tessel {

class File;

class FlushGroup {
public:
    /// Flushes waited for at once: the more, the fewer journal commits a group takes.
    static constexpr unsigned DefaultThreads = 16;
    /// From this many files on, a group is written out a file system at a time before each file
    /// is flushed: below, their own flushes cost no more.
    static constexpr std::size_t DefaultTogetherFrom = 16;

    /// Starts flushing every file and returns at once. Each file's flush first passes the fault
    /// seam on the calling thread, in the order given, so a test can fail (or end the process at)
    /// the flush of any one file; the flushes themselves then run on up to `threads` threads.
    /// Many files are first written out together, a file system at a time (syncfs), where the
    /// system holds little else unwritten: each file's own flush then finds nothing left to write
    /// and still reports that file's failure. The files must stay open until wait() returned.
    /// togetherFrom: the fewest files that are written out together first.
    FlushGroup(std::vector<File*> files, unsigned threads, std::size_t togetherFrom = DefaultTogetherFrom);
    /// Waits for the flushes still running.
    ~FlushGroup();
    FlushGroup(const FlushGroup&) = delete;
    FlushGroup& operator=(const FlushGroup&) = delete;

    /// Waits for every flush (the calling thread helps) and returns, for each file in the order
    /// given, the failure of its flush, or nothing when it is on the disk. May be called again.
    const std::vector<std::optional<Failure>>& wait();

private:
    void work();
    void writeOutTogether();

    std::vector<File*> m_files;
    std::size_t m_togetherFrom;
    // The files the seam let through; the others failed already.
    std::vector<std::size_t> m_toFlush;
    // Each thread writes only the entries of the files it took, so no entry is shared.
    std::vector<int> m_errors;
    std::vector<std::optional<Failure>> m_failures;
    std::atomic<std::size_t> m_next{0};
    // The first thread to start writes the files out together; the others wait for it.
    std::atomic<bool> m_together{false};
    std::atomic<bool> m_writtenOut{false};
    bool m_waited = false;
    // Last, so that its threads are joined before anything they use goes.
    std::vector<std::jthread> m_pool;
};

} // namespace tessel
