// The one way a front end takes chosen files through an Encode or a Decode: the names proposed
// for them (the ".Tessel" rule both ways, a free name where that one is taken), what refuses a
// file before the work, the run (one file at once, several in a batch's groups) and the summing
// up. The command line and the window, for one file and for several, go through it.
#pragma once

#include "Quarnel.h"
#include "facts/OperationResult.h"
#include "facts/Tally.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tessel {

class Batch;
class Folder;
class StrongKeyring;

/// Whether a name is taken (by anything: a file, a folder, a link).
using NameTaken = std::function<bool(const std::string& name)>;

/// The output name proposed for the file called name; none for no name. A file that isn't
/// locked gets ".Tessel" appended; where that is taken, a number before its ending: "letter
/// (2).txt.Tessel", "letter (3).txt.Tessel", ... A locked file gets its name back without
/// ".Tessel"; where it has no such ending, or that name is taken, a free name that says it was
/// opened: "letter (opened).txt", "letter (opened 2).txt", ... (for a name without the ending:
/// "report.lck (opened)"). Names are bytes: only "." is looked for, which no encoding of a
/// name uses for anything else.
std::string proposedOutputName(const std::string& name, bool locked, const NameTaken& taken);

/// Whether a name is taken in the held folder, looked up there without following a link; a name
/// that can't be looked at counts as taken.
NameTaken nameTakenIn(std::shared_ptr<const Folder> folder);

class WorkPlan {
public:
    /// Told each file's outcome with its index (the files counted in the order they were taken)
    /// once it is known: at once for a file refused or run alone, once its group is done in a
    /// batch (the batch's files in their order).
    using Told = std::function<void(std::size_t index, const OperationResult& result)>;

    /// several: the files go through a batch's groups (one flush for many), rather than each
    /// alone as it comes.
    WorkPlan(char action, bool several, Told told);
    ~WorkPlan();
    WorkPlan(const WorkPlan&) = delete;
    WorkPlan& operator=(const WorkPlan&) = delete;

    /// What refuses action on the file set up in quarnel, known before a key word is used or a byte read
    /// (none when nothing does), names looked up relative to base. An Encode of a locked file
    /// with a backup asked for is left to the run: it copies the input first, and then refuses,
    /// as one file always did.
    static std::optional<OperationResult> refusal(char action, TQuarnel& quarnel, const Folder* base, bool locked);

    /// Takes a file refused before the work: told at once and counted. Its index.
    std::size_t refuse(const OperationResult& refusal);
    /// Runs the file set up in quarnel: at once when alone, in its group in a batch. Its index.
    /// The plan's files share one password hash for the new strong files, and one for each salt
    /// among the files opened.
    std::size_t run(TQuarnel& quarnel);
    /// Waits for the files still in a group; every outcome is told when it returns.
    void finish();

    const Tally& tally() const { return m_tally; }

private:
    void tell(std::size_t index, const OperationResult& result);

    char m_action;
    Told m_told;
    Tally m_tally;
    std::shared_ptr<StrongKeyring> m_keyring;
    std::size_t m_taken = 0;
    // The indices of the files in the batch whose outcome is not told yet, oldest first.
    std::deque<std::size_t> m_inBatch;
    // Last: finished, or dropped, before what it tells of goes.
    std::unique_ptr<Batch> m_batch;
};

} // namespace tessel
