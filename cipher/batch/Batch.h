// Many Encodes or Decodes committed in groups, as a database commits transactions: the new files
// of a group are written and checked one after another, then flushed together, named, their
// folders flushed once, and only then are the group's inputs destroyed and their folders flushed
// once more. While one group is flushed, and the inputs of the one before it are destroyed on the
// batch's own threads (batch/GroupIo.h, started as the work needs them), the next one is written.
// Middle-sized files are written a few at a time on threads of their own, so that one file's
// reading, cipher and writing overlap another's. Every file keeps the guarantees of a single Run,
// which drives the very same Operation.
#pragma once

#include "batch/GroupIo.h"
#include "facts/OperationResult.h"
#include "operation/Request.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessel {

class Closer;
class WorkThreads;

class Batch {
public:
    struct Limits {
        /// A group is committed once it holds this many files (fewer where the process may not
        /// open three descriptors for each file of four groups, as each holds until it is done)...
        std::size_t files = 512;
        /// ...or this many bytes of input, whichever comes first: what the disk is asked to
        /// write at once.
        std::uint64_t bytes = 64ull * 1024 * 1024;
        /// Flushes waited for at once, and so the batch's threads (one more destroys inputs): the
        /// more, the fewer journal commits a group takes.
        unsigned flushThreads = FlushGroup::DefaultThreads;
        /// From this many files on, a group is written out a file system at a time before each
        /// file is flushed (FlushGroup): below, their own flushes cost no more.
        std::size_t writeOutTogetherFrom = FlushGroup::DefaultTogetherFrom;
    };
    /// Told the outcome of each operation, in the order they were added, once its group is done.
    using Finished = std::function<void(std::size_t index, const OperationResult& result)>;

    explicit Batch(Finished finished);
    Batch(Finished finished, Limits limits);
    /// Whatever is not yet committed is dropped: its new files go, its inputs stay.
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    /// Runs the operation the request asks for (as Run would) up to its complete, checked,
    /// unnamed new file; a full group is then committed. Where that fails for want of space or
    /// descriptors (ENOSPC, EDQUOT, EMFILE, ENFILE) while other files are pending, those are
    /// committed first, which frees what they hold, and the file is tried again; groups are
    /// smaller from then on. One that finds no space to name its new file or move its input aside
    /// is tried again alone once its group's removed inputs are closed. The request's cancel
    /// check is asked as in Run, and again before a group is named: cancelled, every operation
    /// whose new file is not named yet ends Cancelled, its input untouched and no new file left.
    /// The request's callbacks are called one at a time; the cancel check and the hook before the
    /// input is destroyed may be called on the batch's own threads, and progress made there (a
    /// middle-sized file written ahead, a wipe) is not told.
    /// A file that fails is told as its outcome, never raised. What is raised is what the
    /// callbacks raise (the request's, and Finished) and std::bad_alloc: a hook that raised on
    /// the batch's threads is raised by the add or finish that next waits for them. After that
    /// the batch is only fit to be destroyed, which drops whatever it holds uncommitted.
    void add(Request request);
    /// Commits the operations added so far. Raises as add does.
    void finish();

private:
    struct Entry;
    struct Group;
    // A file being written ahead, and when that is done.
    struct Ahead {
        std::unique_ptr<Entry> entry;
        std::future<void> written;
    };

    void serialiseCallbacks(Request& request);
    void shareSecrets(Request& request);
    void admit(std::unique_ptr<Entry> entry);
    void place(std::unique_ptr<Entry> entry);
    void takeAhead();
    void placeAllAhead();
    std::vector<std::unique_ptr<Entry>> takeBackAhead();
    bool holdsAnything() const;
    void letGo();
    void startCommit();
    void completeCommit();
    static void destroyInputs(Group& group);
    void finishDestroying();
    void closeAndTell(std::unique_ptr<Group> group);
    void tryAloneAgain(Group& group);
    void cancelAll();
    void deliver(Group& group);

    Finished m_finished;
    Limits m_limits;
    // The group being written, the one whose new files are being flushed meanwhile, and the one
    // whose inputs are being destroyed on the batch's threads (handed back once done).
    std::unique_ptr<Group> m_filling;
    std::unique_ptr<Group> m_committing;
    std::future<std::unique_ptr<Group>> m_destroying;
    std::size_t m_delivered = 0;
    // The thread that adds; progress told on another one is not passed on.
    std::thread::id m_adder;
    std::mutex m_callbacks;
    // The key words and keys of the file added last: the files after it that have the same share
    // their memory, which is guarded, and costs system calls to make and to free.
    SecretText m_key1;
    SecretText m_key2;
    StrongWords m_words;
    // Closes the inputs of the group destroyed last.
    std::unique_ptr<Closer> m_closer;
    // Last, so that every piece of work given to them is done before anything it works on goes,
    // and started after m_limits, whose sizing grows the descriptor table before any thread runs.
    std::unique_ptr<WorkThreads> m_io;
    // The middle-sized files being written ahead, in the order added, and the threads that write
    // them: last of all, so that none is still written once anything else goes.
    std::deque<Ahead> m_ahead;
    std::unique_ptr<WorkThreads> m_writers;
};

} // namespace tessel
