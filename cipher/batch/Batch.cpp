#include "batch/Batch.h"

#include "batch/BatchEntry.h"
#include "batch/GroupIo.h"
#include "files/DescriptorBudget.h"
#include "files/SystemCalls.h"
#include "operation/Operation.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace tessel {

namespace {

// Each folder of the group flushed once for all its files; each file is told how that went.
template <typename Group, typename FolderOf, typename Then>
void flushFoldersOf(const Group& group, const FolderOf& folderOf, const Then& then) {
    const auto going = group.live();
    std::vector<const Folder*> folders;
    folders.reserve(going.size());
    for (auto* entry : going) {
        folders.push_back(&folderOf(*entry->operation));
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

// Ran out of space or quota as its new file was named or its input moved aside: the input is as
// it was and the new file gone again, and it may well fit once the blocks its group's removed
// inputs held are free.
bool worthTryingAlone(const OperationResult& result) {
    if (result.kind != OperationResult::Kind::Failed || !result.failure) {
        return false;
    }
    const Failure& failure = *result.failure;
    return (failure.errorNumber == ENOSPC || failure.errorNumber == EDQUOT) &&
           (failure.step == Step::Name || failure.step == Step::Remove);
}

// Where new files stand under hidden names of their own until they are named (a file system
// without anonymous files: FUSE, vfat, exfat), a kill leaves every file of the groups being
// written and flushed under such a name: groups of this many leave only a few.
constexpr std::size_t kOwnNamesGroup = 8;

// Each file of the four groups open at a time (written, flushed, destroyed, closed) holds up to
// three descriptors (its input, its new file, the folder of a backup; folders named alike share
// one; a flush holds one more of the new file), and the rest of the program needs a few dozen.
constexpr std::size_t kDescriptorsPerFile = 12;

// Inputs to be overwritten that are moved aside before their folders are flushed and the first of
// them is overwritten: one flush for that many, and at most that many under names of ours when
// the batch is killed.
constexpr std::size_t kAsideAtOnce = 16;

// Fewer journal commits with larger groups, as long as the descriptors last. The descriptor table
// is grown for those groups here, before the batch's threads start: grown while they run, each
// growth would wait for the kernel.
Batch::Limits fitToDescriptors(Batch::Limits limits) {
    limits.files = descriptors::batchGroup(limits.files, kDescriptorsPerFile);
    return limits;
}

} // namespace

struct Batch::Group {
    std::vector<std::unique_ptr<Entry>> entries;
    // The inputs destroyed, still open.
    std::vector<File> removed;
    std::uint64_t bytes = 0;
    // The entries whose new files are being flushed, in the order given to flush.
    std::vector<Entry*> flushing;
    std::unique_ptr<FlushGroup> flush;

    std::vector<Entry*> live() const {
        std::vector<Entry*> going;
        for (const auto& entry : entries) {
            if (!entry->ended()) {
                going.push_back(entry.get());
            }
        }
        return going;
    }
    bool cancelled() const {
        const auto going = live();
        return std::any_of(going.begin(), going.end(),
                           [](const Entry* entry) { return entry->operation->cancelRequested(); });
    }
};

Batch::Batch(Finished finished) : Batch(std::move(finished), Limits{}) {}

Batch::Batch(Finished finished, Limits limits)
    : m_finished(std::move(finished)), m_limits(fitToDescriptors(limits)), m_filling(std::make_unique<Group>()),
      m_adder(std::this_thread::get_id()),
      m_io(std::make_unique<WorkThreads>(WorkThreads::OnDemand{m_limits.flushThreads + 1})),
      m_writers(std::make_unique<WorkThreads>(WorkThreads::OnDemand{aheadWriters()})) {}

Batch::~Batch() = default;

// Callbacks are the caller's code, written for one thread: they are called one at a time, and
// progress only on the thread that adds, where the caller shows it.
void Batch::serialiseCallbacks(Request& request) {
    if (auto told = request.progress) {
        request.progress = [this, told = std::move(told)](std::uint64_t done, std::uint64_t total) {
            if (std::this_thread::get_id() == m_adder) {
                const std::lock_guard<std::mutex> lock(m_callbacks);
                told(done, total);
            }
        };
    }
    if (auto asked = request.cancel) {
        request.cancel = [this, asked = std::move(asked)] {
            const std::lock_guard<std::mutex> lock(m_callbacks);
            return asked();
        };
    }
    if (auto hook = request.beforeDestroy) {
        request.beforeDestroy = [this, hook = std::move(hook)] {
            const std::lock_guard<std::mutex> lock(m_callbacks);
            hook();
        };
    }
}

void Batch::shareSecrets(Request& request) {
    const auto share = [](SecretText& text, SecretText& last) {
        if (text == last) {
            text = last;
        } else {
            last = text;
        }
    };
    share(request.key1, m_key1);
    share(request.key2, m_key2);
    share(request.words.firstPart, m_words.firstPart);
    share(request.words.secondPart, m_words.secondPart);
    share(request.words.sOffSetNumber, m_words.sOffSetNumber);
    share(request.words.offSetNumber, m_words.offSetNumber);
}

void Batch::add(Request request) {
    serialiseCallbacks(request);
    shareSecrets(request);
    admit(std::make_unique<Entry>(std::move(request)));
}

// A file opened, and written where it could be, joins the group being written.
void Batch::place(std::unique_ptr<Entry> entry) {
    std::vector<std::unique_ptr<Entry>> again;
    if (entry->ended() && underPressure(entry->operation->result()) && (holdsAnything() || !m_ahead.empty())) {
        // A file fails only when it fails on its own: what the files before it hold is let go,
        // and it is tried again, those written ahead after it too. Groups stay smaller from now
        // on, so it need not happen often.
        again = takeBackAhead();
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
        entry->restart();
        entry->operation->hold() && entry->operation->stage();
    }
    if (entry->ended()) {
        const bool cancelled = entry->operation->result().kind == OperationResult::Kind::Cancelled;
        m_filling->entries.push_back(std::move(entry));
        if (cancelled) {
            cancelAll();
        }
    } else {
        if (entry->operation->newFileHasOwnName()) {
            m_limits.files = std::min(m_limits.files, kOwnNamesGroup);
        }
        m_filling->bytes += entry->operation->inputSize();
        m_filling->entries.push_back(std::move(entry));
        if (m_filling->entries.size() >= m_limits.files || m_filling->bytes >= m_limits.bytes) {
            completeCommit();
            startCommit();
        }
    }
    for (auto& next : again) {
        admit(std::move(next));
    }
}

void Batch::finish() {
    placeAllAhead();
    completeCommit();
    startCommit();
    completeCommit();
    finishDestroying();
}

bool Batch::holdsAnything() const {
    return !m_filling->live().empty() || m_committing || m_destroying.valid() || m_closer;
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
        newFiles.push_back(&entry->operation->newFile());
    }
    group.flush = std::make_unique<FlushGroup>(*m_io, newFiles, m_limits.writeOutTogetherFrom);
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
        group.flushing[i]->operation->flushed(flushed[i]);
    }

    // Named, and each folder flushed once: a folder that fails takes back the names given in it.
    for (Entry* entry : group.live()) {
        entry->operation->name();
    }
    flushFoldersOf(
        group, [](const Operation& operation) -> const Folder& { return operation.outputFolder(); },
        [](Entry& entry, const std::optional<Failure>& failure) { entry.operation->folderFlushed(failure); });

    // Every new file of the group is on the disk under its name: now its inputs go, on a thread
    // of our own, while the next group is written. The group before is told after: the closes of
    // its inputs, which wait for the disk, must not hold up the destroying that comes first.
    std::unique_ptr<Group> before = m_destroying.valid() ? m_destroying.get() : nullptr;
    m_destroying = m_io->post([group = std::move(m_committing)]() mutable {
        destroyInputs(*group);
        return std::move(group);
    });
    if (before) {
        closeAndTell(std::move(before));
    }
}

// Runs on the batch's threads: each input destroyed as Run destroys it, each folder flushed once; the
// inputs are kept open for the closer. Inputs to be overwritten are moved aside a few at a time,
// and their folders flushed once for those, before the first zero: a kill leaves only those few
// under names of ours.
void Batch::destroyInputs(Group& group) {
    const auto going = group.live();
    for (std::size_t from = 0; from < going.size(); from += kAsideAtOnce) {
        const std::size_t to = std::min(going.size(), from + kAsideAtOnce);
        std::vector<Entry*> aside;
        std::vector<const Folder*> folders;
        for (std::size_t i = from; i < to; ++i) {
            Operation& operation = *going[i]->operation;
            if (operation.keepBackup() && operation.moveInputAside()) {
                aside.push_back(going[i]);
                if (operation.wipesInput()) {
                    folders.push_back(&operation.inputFolder());
                }
            }
        }
        const auto failures = flushFolders(folders);
        std::size_t next = 0;
        for (Entry* entry : aside) {
            Operation& operation = *entry->operation;
            const std::optional<Failure> failure = operation.wipesInput() ? failures[next++] : std::nullopt;
            if (operation.asideFlushed(failure)) {
                operation.removeInput();
            }
        }
    }
    group.removed.reserve(group.entries.size());
    flushFoldersOf(
        group, [](const Operation& operation) -> const Folder& { return operation.inputFolder(); },
        [&group](Entry& entry, const std::optional<Failure>& failure) {
            entry.operation->finish(failure);
            group.removed.push_back(entry.operation->releaseInput());
        });
}

// The inputs of the group named before are destroyed; its operations are told how they ended.
// What the destroying raised is raised here, on the thread that adds.
void Batch::finishDestroying() {
    if (m_destroying.valid()) {
        closeAndTell(m_destroying.get());
    }
}

// A group whose inputs are destroyed: they are closed on the threads, and its operations told.
void Batch::closeAndTell(std::unique_ptr<Group> group) {
    // One group's inputs are closed at a time: the group before is done first.
    m_closer.reset();
    m_closer = std::make_unique<Closer>(*m_io, std::move(group->removed));
    tryAloneAgain(*group);
    deliver(*group);
}

// A file of the group that found no space to be named in, or to move its input aside, is tried
// again on its own, once the group's removed inputs are closed and their blocks free: a batch of
// files that each fit alone completes. Not after a cancel: nothing more is named then.
void Batch::tryAloneAgain(Group& group) {
    bool freed = false;
    for (const auto& entry : group.entries) {
        const OperationResult first = entry->operation->result();
        if (!worthTryingAlone(first) || entry->operation->cancelRequested()) {
            continue;
        }
        if (!freed) {
            // Closed, the removed inputs set their blocks free; committed, those are free for use.
            m_closer.reset();
            sys::commitEverything();
            freed = true;
        }
        entry->restart();
        if (entry->operation->run().kind == OperationResult::Kind::Refused) {
            entry->told = first;
        }
    }
}

// Nothing not yet named is kept: the unnamed new files go with their entries, and every input
// not yet touched stays as it was.
void Batch::cancelAll() {
    // Those written ahead come after every file being written: cancelled with them, in order.
    for (Ahead& ahead : m_ahead) {
        ahead.written.wait();
        m_filling->entries.push_back(std::move(ahead.entry));
    }
    m_ahead.clear();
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
            entry->operation->cancel();
        }
        deliver(*group);
    }
    m_committing.reset();
    m_filling = std::make_unique<Group>();
}

void Batch::deliver(Group& group) {
    for (const auto& entry : group.entries) {
        m_finished(m_delivered++, entry->told ? *entry->told : entry->operation->result());
    }
    group.entries.clear();
}

} // namespace tessel
