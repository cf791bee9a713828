#include "Batch.h"

#include "FlushGroup.h"
#include "QuarnelStages.h"
#include "SystemCalls.h"
#include "Workers.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <utility>

namespace tessel {

namespace {

// Flushes each folder once, however many files of the group are in it and through however many
// descriptors it is held. Returns, for each folder given, the failure of its flush or nothing.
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

// Each folder of the group flushed once for all its files; each file is told how that went.
template <typename Group, typename FolderOf, typename Then>
void flushFoldersOf(const Group& group, const FolderOf& folderOf, const Then& then) {
    const auto going = group.live();
    std::vector<const Folder*> folders;
    folders.reserve(going.size());
    for (auto* entry : going) {
        folders.push_back(&folderOf(*entry->staged));
    }
    const auto failures = flushFolders(folders);
    for (std::size_t i = 0; i < going.size(); ++i) {
        then(*going[i], failures[i]);
    }
}

// A full file system, or a process out of descriptors: the files still pending may hold what is
// missing (the blocks of their new files and of inputs not yet removed, their descriptors).
bool underPressure(const OperationResult& result) {
    if (!result.failure) {
        return false;
    }
    const int error = result.failure->errorNumber;
    return error == ENOSPC || error == EDQUOT || error == EMFILE || error == ENFILE;
}

} // namespace

// Closes the inputs a group removed, on a few threads of its own. The last close of a removed
// file frees its blocks, which on a file system that discards freed blocks waits for the disk
// a file at a time (on this machine about 120 us for a file of 4 KiB, more than it takes to lock
// one), and need not hold up anything else.
class Batch::Closer {
public:
    Closer(std::vector<File> files, unsigned threads) : m_files(std::move(files)) {
        m_pool = startWorkers(std::min<std::size_t>(threads, m_files.size()), [this] { work(); });
        if (m_pool.empty()) {
            work();
        }
    }
    Closer(const Closer&) = delete;
    Closer& operator=(const Closer&) = delete;
    ~Closer() = default;

private:
    void work() {
        for (std::size_t k = m_next++; k < m_files.size(); k = m_next++) {
            // Nothing to report: the file was removed, its new file flushed and named.
            m_files[k] = File();
        }
    }

    std::vector<File> m_files;
    std::atomic<std::size_t> m_next{0};
    // Last, so that its threads are joined before the files go.
    std::vector<std::jthread> m_pool;
};

struct Batch::Entry {
    explicit Entry(TQuarnel component) : quarnel(std::move(component)) {}

    TQuarnel quarnel;
    // Empty once the operation ended, which lets go of its files at once.
    std::unique_ptr<Staged> staged = std::make_unique<Staged>();
    std::optional<OperationResult> ended;

    void end(OperationResult result) {
        ended = std::move(result);
        staged.reset();
    }
};

struct Batch::Group {
    std::vector<std::unique_ptr<Entry>> entries;
    // The inputs destroyed, still open.
    std::vector<File> removed;
    std::uint64_t bytes = 0;
    // The entries whose new files are being flushed, in the order given to flush.
    std::vector<Entry*> flushing;
    // Last, so that its threads are done before the files they flush go.
    std::unique_ptr<FlushGroup> flush;

    std::vector<Entry*> live() const {
        std::vector<Entry*> going;
        for (const auto& entry : entries) {
            if (!entry->ended) {
                going.push_back(entry.get());
            }
        }
        return going;
    }
    bool cancelled() const {
        const auto going = live();
        return std::any_of(going.begin(), going.end(),
                           [](const Entry* entry) { return entry->quarnel.m_cancel && entry->quarnel.m_cancel(); });
    }
};

Batch::Batch(char action, Finished finished) : Batch(action, std::move(finished), Limits{}) {}

Batch::Batch(char action, Finished finished, Limits limits)
    : m_action(action), m_finished(std::move(finished)), m_limits(limits), m_filling(std::make_unique<Group>()),
      m_adder(std::this_thread::get_id()) {
    // Fewer journal commits with larger groups, as long as the descriptors last: each file of the
    // four groups open at a time (written, flushed, destroyed, closed) holds up to three (its
    // input, its new file, the folder of a backup; folders named alike share one), and the rest
    // of the program needs a few dozen.
    constexpr std::size_t kPerFile = 12;
    struct rlimit open {};
    if (::getrlimit(RLIMIT_NOFILE, &open) == 0 && open.rlim_cur != RLIM_INFINITY) {
        const rlim_t forTheRest = 64 + sys::openDescriptorCount();
        const std::size_t fit = open.rlim_cur > forTheRest ? (open.rlim_cur - forTheRest) / kPerFile : 1;
        m_limits.files = std::clamp<std::size_t>(fit, 1, std::max<std::size_t>(m_limits.files, 1));
    }
}

Batch::~Batch() = default;

// Callbacks are the caller's code, written for one thread: they are called one at a time, and
// progress only on the thread that adds, where the caller shows it.
void Batch::serialiseCallbacks(TQuarnel& quarnel) {
    if (quarnel.m_progress) {
        quarnel.m_progress = [this, told = std::move(quarnel.m_progress)](std::uint64_t done, std::uint64_t total) {
            if (std::this_thread::get_id() == m_adder) {
                const std::lock_guard<std::mutex> lock(m_callbacks);
                told(done, total);
            }
        };
    }
    if (quarnel.m_cancel) {
        quarnel.m_cancel = [this, asked = std::move(quarnel.m_cancel)] {
            const std::lock_guard<std::mutex> lock(m_callbacks);
            return asked();
        };
    }
    if (quarnel.m_beforeDestroy) {
        quarnel.m_beforeDestroy = [this, hook = std::move(quarnel.m_beforeDestroy)] {
            const std::lock_guard<std::mutex> lock(m_callbacks);
            hook();
        };
    }
}

void Batch::add(TQuarnel quarnel) {
    serialiseCallbacks(quarnel);
    auto entry = std::make_unique<Entry>(std::move(quarnel));
    auto ended = entry->quarnel.stage(m_action, *entry->staged);
    if (ended && underPressure(*ended) && holdsAnything()) {
        // A file fails only when it fails on its own: what the files before it hold is let go,
        // and it is tried again. Groups stay smaller from now on, so it need not happen often.
        std::size_t pending = m_filling->entries.size();
        std::uint64_t pendingBytes = m_filling->bytes;
        if (m_committing) {
            pending += m_committing->entries.size();
            pendingBytes += m_committing->bytes;
        }
        if (pending > 0) {
            m_limits.files = std::min(m_limits.files, std::max<std::size_t>(1, pending / 2));
            m_limits.bytes = std::min(m_limits.bytes, std::max<std::uint64_t>(1, pendingBytes / 2));
        }
        letGo();
        entry->staged = std::make_unique<Staged>();
        ended = entry->quarnel.stage(m_action, *entry->staged);
    }
    if (ended) {
        const bool cancelled = ended->kind == OperationResult::Kind::Cancelled;
        entry->end(std::move(*ended));
        m_filling->entries.push_back(std::move(entry));
        if (cancelled) {
            cancelAll();
        }
        return;
    }
    m_filling->bytes += entry->staged->input.state.size;
    m_filling->entries.push_back(std::move(entry));
    if (m_filling->entries.size() >= m_limits.files || m_filling->bytes >= m_limits.bytes) {
        completeCommit();
        startCommit();
    }
}

void Batch::finish() {
    completeCommit();
    startCommit();
    completeCommit();
    finishDestroying();
}

bool Batch::holdsAnything() const {
    return !m_filling->live().empty() || m_committing || m_destroying || m_closer;
}

// Everything pending is committed and its removed inputs closed: their blocks are free only then.
void Batch::letGo() {
    finish();
    m_closer.reset();
}

// The group written last starts to flush; the next one is written meanwhile.
void Batch::startCommit() {
    if (m_filling->entries.empty()) {
        return;
    }
    if (m_filling->cancelled()) {
        cancelAll();
        return;
    }
    m_committing = std::exchange(m_filling, std::make_unique<Group>());
    Group& group = *m_committing;
    group.flushing = group.live();
    std::vector<File*> newFiles;
    newFiles.reserve(group.flushing.size());
    for (Entry* entry : group.flushing) {
        newFiles.push_back(&entry->staged->newFile->file());
    }
    group.flush =
        std::make_unique<FlushGroup>(std::move(newFiles), m_limits.flushThreads, m_limits.writeOutTogetherFrom);
}

void Batch::completeCommit() {
    if (!m_committing) {
        return;
    }
    Group& group = *m_committing;
    // One that fails to flush is abandoned alone.
    const auto& flushed = group.flush->wait();
    if (group.cancelled()) {
        cancelAll();
        return;
    }
    for (std::size_t i = 0; i < group.flushing.size(); ++i) {
        if (flushed[i]) {
            group.flushing[i]->end(group.flushing[i]->quarnel.abandon(*group.flushing[i]->staged, *flushed[i]));
        }
    }

    // Named, and each folder flushed once: a folder that fails takes back the names given in it.
    for (Entry* entry : group.live()) {
        if (auto ended = entry->quarnel.nameOutput(*entry->staged)) {
            entry->end(std::move(*ended));
        }
    }
    flushFoldersOf(
        group, [](const Staged& staged) -> const Folder& { return staged.output->folder; },
        [](Entry& entry, const std::optional<Failure>& failure) {
            if (failure) {
                entry.end(entry.quarnel.abandon(*entry.staged, *failure));
            }
        });

    // Every new file of the group is on the disk under its name: now its inputs go, on a thread
    // of our own, while the next group is written. The group before is told first.
    finishDestroying();
    m_destroying = std::move(m_committing);
    try {
        m_destroyer = std::jthread([this] {
            try {
                destroyInputs(*m_destroying);
            } catch (...) {
                // Handed to the thread that adds, which raises it as it would have raised it itself.
                m_destroyerFailure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: the inputs go here and now.
        destroyInputs(*m_destroying);
    }
}

// Runs on m_destroyer: each input destroyed as Run destroys it, each folder flushed once; the
// inputs are kept open for the closer.
void Batch::destroyInputs(Group& group) {
    for (Entry* entry : group.live()) {
        if (auto ended = entry->quarnel.keepBackup(*entry->staged)) {
            entry->end(std::move(*ended));
        } else if (auto removed = entry->quarnel.removeInput(*entry->staged)) {
            entry->end(std::move(*removed));
        }
    }
    group.removed.reserve(group.entries.size());
    flushFoldersOf(
        group, [](const Staged& staged) -> const Folder& { return staged.input.folder; },
        [&group](Entry& entry, const std::optional<Failure>& failure) {
            entry.staged->keepInputOpen = true;
            OperationResult done = entry.quarnel.finishInput(*entry.staged, failure);
            group.removed.push_back(std::move(entry.staged->input.file));
            entry.end(std::move(done));
        });
}

// The inputs of the group named before are destroyed; its operations are told how they ended.
void Batch::finishDestroying() {
    if (m_destroyer.joinable()) {
        m_destroyer.join();
    }
    if (m_destroyerFailure) {
        std::rethrow_exception(std::exchange(m_destroyerFailure, nullptr));
    }
    if (m_destroying) {
        deliver(*m_destroying);
        // One group's inputs are closed at a time: the group before is done first.
        m_closer.reset();
        m_closer = std::make_unique<Closer>(std::move(m_destroying->removed), m_limits.flushThreads);
        m_destroying.reset();
    }
}

// Nothing not yet named is kept: the unnamed new files go with their entries, and every input
// not yet touched stays as it was.
void Batch::cancelAll() {
    // A group already named is done: its inputs go as they would have.
    finishDestroying();
    for (Group* group : {m_committing.get(), m_filling.get()}) {
        if (group == nullptr) {
            continue;
        }
        if (group->flush) {
            group->flush->wait();
        }
        for (Entry* entry : group->live()) {
            OperationResult cancelled = entry->staged->result;
            cancelled.kind = OperationResult::Kind::Cancelled;
            entry->end(std::move(cancelled));
        }
        deliver(*group);
    }
    m_committing.reset();
    m_filling = std::make_unique<Group>();
}

void Batch::deliver(Group& group) {
    for (const auto& entry : group.entries) {
        m_finished(m_delivered++, *entry->ended);
    }
    group.entries.clear();
}

} // namespace tessel
