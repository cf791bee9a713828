// BatchRun: several files encoded or decoded at once, on the batch the command line
// uses (group commit, every file with the guarantees of a single run). It is planned and checked
// on the window's thread, run on the operation's, and summed up on the window's again.
#pragma once

#include "OperationRunner.h"
#include "Quarnel.h"
#include "WorkPlan.h"
#include "facts/OperationResult.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace tessel {

class Folder;

/// A file of a batch: its name in a folder held open, and where that folder was when it was chosen.
struct BatchFile {
    std::shared_ptr<const Folder> folder;
    QString name;
    QString where;
};

class BatchRun {
public:
    /// Plans action ('c' or 'd') for the files, each looked up in its own folder, with the
    /// settings of model (key words, owner, backup folder, security): Encode names each new file
    /// with the locked-file ending (or a free one beside a taken one), Decode gives each its name
    /// back (or a free one beside it), and
    /// a backup copy is called after its file. Files refused as things stand (Preflight) are
    /// refused here, before a key word is asked for again or a byte is read.
    BatchRun(const TQuarnel& model, char action, const std::vector<BatchFile>& files);

    char action() const { return m_action; }
    /// How many files the batch works on: those not refused before it starts.
    int planned() const;
    /// The paths of the files the batch will work on, where they were chosen.
    QStringList plannedPaths() const;
    /// On the operation's thread: runs the planned files, reporting bytes of input over the whole
    /// batch and the file being worked on. Raises nothing.
    void run(OperationRunner::Worker& worker);

    /// "n locked, m refused" (or opened, for Decode), with failures and cancels where any.
    QString summary() const;
    /// One line per file that was not done as asked: its name, the message and its cause.
    QString details() const;
    /// True when every file was done without a warning.
    bool allDone() const;
    /// The new files, by their paths when they were made.
    QStringList outputs() const;

private:
    struct File {
        // As the summary names it: by its path where the batch spans folders.
        QString name;
        QString where;
        TQuarnel quarnel;
        std::uint64_t size;
        OperationResult result;
        bool refused = false;
    };
    char m_action;
    // Every file chosen, the refused ones with their refusal, in the order they were chosen.
    std::vector<File> m_files;
    // Which of m_files each of the plan's files is: the plan counts them as it takes them.
    std::vector<std::size_t> m_taken;
    std::unique_ptr<WorkPlan> m_plan;
};

} // namespace tessel
