#include "Batch.h"

#include "FlushGroup.h"
#include "QuarnelStages.h"

#include <map>
#include <optional>
#include <utility>

namespace tessel {

namespace {

// Flushes each folder once, however many files of the group are in it and through however many
// descriptors it is held. Returns, for each folder given, the failure of its flush or nothing.
std::vector<std::optional<Failure>> flushFolders(const std::vector<const Folder*>& folders) {
    std::vector<std::optional<Failure>> failures(folders.size());
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::optional<Failure>> flushed;
    for (std::size_t i = 0; i < folders.size(); ++i) {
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
    }
    return failures;
}

} // namespace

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

Batch::Batch(char action, Finished finished) : Batch(action, std::move(finished), Limits{}) {}

Batch::Batch(char action, Finished finished, Limits limits)
    : m_action(action), m_finished(std::move(finished)), m_limits(limits) {}

Batch::~Batch() = default;

void Batch::add(TQuarnel quarnel) {
    auto entry = std::make_unique<Entry>(std::move(quarnel));
    if (auto ended = entry->quarnel.stage(m_action, *entry->staged)) {
        const bool cancelled = ended->kind == OperationResult::Kind::Cancelled;
        entry->end(std::move(*ended));
        m_group.push_back(std::move(entry));
        if (cancelled) {
            cancelGroup();
        }
        return;
    }
    m_groupBytes += entry->staged->input.state.size;
    m_group.push_back(std::move(entry));
    if (m_group.size() >= m_limits.files || m_groupBytes >= m_limits.bytes) {
        commit();
    }
}

void Batch::finish() {
    if (!m_group.empty()) {
        commit();
    }
}

std::vector<Batch::Entry*> Batch::live() const {
    std::vector<Entry*> entries;
    for (const auto& entry : m_group) {
        if (!entry->ended) {
            entries.push_back(entry.get());
        }
    }
    return entries;
}

// Until the first new file of the group is named, a stop leaves every input as it was: the
// unnamed files go with their entries.
void Batch::cancelGroup() {
    for (Entry* entry : live()) {
        OperationResult cancelled = entry->staged->result;
        cancelled.kind = OperationResult::Kind::Cancelled;
        entry->end(std::move(cancelled));
    }
    deliver();
}

void Batch::commit() {
    for (Entry* entry : live()) {
        if (entry->quarnel.m_cancel && entry->quarnel.m_cancel()) {
            cancelGroup();
            return;
        }
    }

    // The new files, flushed together; one that fails to flush is abandoned alone.
    const std::vector<Entry*> entries = live();
    std::vector<File*> newFiles;
    for (Entry* entry : entries) {
        newFiles.push_back(&entry->staged->newFile->file());
    }
    const auto flushed = flushTogether(newFiles, m_limits.flushThreads);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (flushed[i]) {
            entries[i]->end(entries[i]->quarnel.abandon(*entries[i]->staged, *flushed[i]));
        }
    }

    // Each folder of the group flushed once for all its files; each file is told how that went.
    const auto flushFoldersOf = [this](const auto& folderOf, const auto& then) {
        const std::vector<Entry*> going = live();
        std::vector<const Folder*> folders;
        for (Entry* entry : going) {
            folders.push_back(&folderOf(*entry->staged));
        }
        const auto failures = flushFolders(folders);
        for (std::size_t i = 0; i < going.size(); ++i) {
            then(*going[i], failures[i]);
        }
    };

    // Named, and each folder flushed once: a folder that fails takes back the names given in it.
    for (Entry* entry : live()) {
        if (auto ended = entry->quarnel.nameOutput(*entry->staged)) {
            entry->end(std::move(*ended));
        }
    }
    flushFoldersOf([](const Staged& staged) -> const Folder& { return staged.output->folder; },
                   [](Entry& entry, const std::optional<Failure>& failure) {
                       if (failure) {
                           entry.end(entry.quarnel.abandon(*entry.staged, *failure));
                       }
                   });

    // Every new file of the group is on the disk under its name: now the inputs go.
    for (Entry* entry : live()) {
        if (auto ended = entry->quarnel.keepBackup(*entry->staged)) {
            entry->end(std::move(*ended));
        } else if (auto removed = entry->quarnel.removeInput(*entry->staged)) {
            entry->end(std::move(*removed));
        }
    }
    flushFoldersOf([](const Staged& staged) -> const Folder& { return staged.input.folder; },
                   [](Entry& entry, const std::optional<Failure>& failure) {
                       entry.end(entry.quarnel.finishInput(*entry.staged, failure));
                   });
    deliver();
}

void Batch::deliver() {
    for (const auto& entry : m_group) {
        m_finished(m_delivered++, *entry->ended);
    }
    m_group.clear();
    m_groupBytes = 0;
}

} // namespace tessel
