// Many descriptors on a few threads: what a batch asks of the disk for a whole group of files at
// once (flushes of the new files, of their folders, the closes of the removed inputs), on threads
// started once for the batch's life. Each piece of work owns what it works on, so none depends on
// the order its caller lets go of things.
#pragma once

#include "facts/Failure.h"
#include "files/File.h"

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

/// A few threads that take work in the order it is given. A spread job (many items) is also done
/// by whoever waits for it, so work goes on with fewer threads than asked for, or none.
class IoThreads {
public:
    /// Items of one job, taken by an index the threads count up together.
    class Spread;

    /// Starts up to count threads; fewer, or none, where the system gives no more.
    explicit IoThreads(unsigned count);
    /// Does every piece of work given, then joins the threads.
    ~IoThreads();
    IoThreads(const IoThreads&) = delete;
    IoThreads& operator=(const IoThreads&) = delete;

    /// Runs each(i) for every i < count on the threads and on the waiter, once first() returned
    /// (it runs once, on whichever takes the job first). each must not raise.
    std::shared_ptr<Spread> spread(std::size_t count, std::function<void()> first,
                                   std::function<void(std::size_t)> each);
    /// Runs work on one of the threads (here and now where there is none); its result, or what
    /// it raised, comes with the future.
    template <typename Work> auto post(Work work) -> std::future<decltype(work())> {
        auto task = std::make_shared<std::packaged_task<decltype(work())()>>(std::move(work));
        auto result = task->get_future();
        enqueue([task] { (*task)(); });
        return result;
    }
    std::size_t threads() const { return m_threads.size(); }

private:
    void enqueue(std::function<void()> work);
    void serve();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    bool m_stopping = false;
    // Last, so that they are joined before the queue goes.
    std::vector<std::jthread> m_threads;
};

class IoThreads::Spread {
public:
    Spread(std::size_t count, std::function<void()> first, std::function<void(std::size_t)> each)
        : m_count(count), m_first(std::move(first)), m_each(std::move(each)) {}
    /// Takes items until none is left; returns once every item is done, by whoever took it.
    void wait();
    /// Takes items until none is left.
    void work();

private:
    const std::size_t m_count;
    std::function<void()> m_first;
    std::function<void(std::size_t)> m_each;
    std::atomic<bool> m_firstTaken{false};
    std::atomic<bool> m_firstDone{false};
    std::atomic<std::size_t> m_next{0};
    std::atomic<std::size_t> m_done{0};
};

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
    /// each file's own flush then finds nothing left to write and still reports that file's
    /// failure. The group flushes descriptors of its own for the files: they may be closed
    /// meanwhile. togetherFrom: the fewest files that are written out together first.
    FlushGroup(IoThreads& threads, const std::vector<File*>& files, std::size_t togetherFrom = DefaultTogetherFrom);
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
    std::shared_ptr<IoThreads::Spread> m_spread;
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
    Closer(IoThreads& threads, std::vector<File> files);
    /// Returns once every file is closed.
    ~Closer();
    Closer(const Closer&) = delete;
    Closer& operator=(const Closer&) = delete;

private:
    std::shared_ptr<IoThreads::Spread> m_spread;
};

} // namespace tessel
