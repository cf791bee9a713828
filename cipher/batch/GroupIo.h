// Many descriptors on a few threads: what a batch asks of the disk for a whole group of files at
// once (flushes of the new files, of their folders, the closes of the removed inputs), on threads
// started once for the batch's life. Each piece of work owns what it works on, so none depends on
// the order its caller lets go of things.
#pragma once

#include "facts/Failure.h"
#include "files/File.h"
#include "pipeline/WorkThreads.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tessel {

class Folder;

/// Many files flushed to the disk at once, as a database commits a group of transactions: the
/// file system can then put them all in a few journal commits instead of one each.
class FlushGroup {
public:
    /// Flushes waited for at once: the more, the fewer journal commits a group takes.
    static constexpr unsigned DefaultThreads = 16;
    /// From this many files on, a group is written out a file system at a time before each file
    /// is flushed: below, their own flushes cost no more.
    static constexpr std::size_t DefaultTogetherFrom = 16;

    /// Starts flushing every file and returns at once. Each file's flush first passes the fault
    /// seam here, in the order given, so a test can fail (or end the process at) the flush of any
    /// one file; the flushes themselves then run on the threads. Many files are first written out
    /// together, a file system at a time (syncfs), where the system holds little else unwritten:
    /// on a file system whose syncfs is known to make its files durable and to report a failure
    /// in writing any of them, that is their flush; elsewhere, or when it fails, each file's own
    /// flush then finds little left to write and reports that file's failure. The files are given
    /// in the order they were made. The group flushes descriptors of its own for the files: they
    /// may be closed meanwhile. togetherFrom: the fewest files that are written out together first.
    FlushGroup(WorkThreads& threads, const std::vector<File*>& files, std::size_t togetherFrom = DefaultTogetherFrom);
    /// Waits for the flushes still running.
    ~FlushGroup();
    FlushGroup(const FlushGroup&) = delete;
    FlushGroup& operator=(const FlushGroup&) = delete;

    /// Waits for every flush (the calling thread helps) and returns, for each file in the order
    /// given, the failure of its flush, or nothing when it is on the disk. May be called again.
    const std::vector<std::optional<Failure>>& wait();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::vector<std::optional<Failure>> m_failures;
    std::shared_ptr<WorkThreads::Spread> m_spread;
    bool m_waited = false;
};

/// Flushes each folder once, however many files of a group are in it and through however many
/// descriptors it is held. Returns, for each folder given, the failure of its flush or nothing.
std::vector<std::optional<Failure>> flushFolders(const std::vector<const Folder*>& folders);

/// Closes files on the threads: the last close of a removed file frees its blocks, which on a file
/// system that discards freed blocks waits for the disk a file at a time, and need hold up
/// nothing else. Nothing to report: the files were removed, their new files flushed and named.
class Closer {
public:
    Closer(WorkThreads& threads, std::vector<File> files);
    /// Returns once every file is closed.
    ~Closer();
    Closer(const Closer&) = delete;
    Closer& operator=(const Closer&) = delete;

private:
    std::shared_ptr<WorkThreads::Spread> m_spread;
};

} // namespace tessel
