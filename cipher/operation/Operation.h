// One Encode or Decode as the sequence of its phases. Run drives one operation through all of them;
// a batch drives many, a phase at a time over a group, and does a group's flushes together. Either
// way the order is this object's: each phase refuses to run before the one it follows.
//
// Every name is looked up once, relative to a folder held open. The input is opened once and
// everything happens through that descriptor. The new file is written without a name beside the
// output, flushed, read back and proven to give the input's exact bytes, given the input's owner,
// permissions and dates, and only then named (never in place of an existing file). The input is
// destroyed last: its name is moved aside to a private name, which must lead to the very file
// that was read, unchanged; with Security its blocks are then overwritten through the descriptor
// and flushed, and only then is it removed.
#pragma once

#include "facts/FileStatus.h"
#include "facts/Messages.h"
#include "facts/OperationResult.h"
#include "files/FileLayer.h"
#include "operation/LockedKind.h"
#include "operation/Request.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tessel {

// A name as the user gave it: the folder that holds it, opened once, and its last part.
struct Place {
    Folder folder;
    std::string name;
    std::string shown() const { return folder.shown(name); }
};

// The input of one operation, held open from the first look at it to its destruction.
struct HeldInput {
    Folder folder;
    std::string name;
    std::string shown;
    File file;
    FileState state;
    std::uint8_t status = StatusInaccessible;
    LockedKind kind = LockedKind::None;
    std::optional<Failure> whyInaccessible;
};

// Progress over all the phases of one operation, and the user's cancel, asked as it is told.
class ProgressCounter {
public:
    explicit ProgressCounter(const Request& request) : m_request(request) {}
    void begin(std::uint64_t total);
    void report(std::uint64_t bytes);
    /// What was counted so far stays done, ahead of what the next begin counts: the backup copy
    /// is one more phase of the same progress.
    void carryOver();
    /// Raises CancelRequested when the user asked to stop.
    void pollCancel() const;
    bool cancelRequested() const;

private:
    const Request& m_request;
    std::uint64_t m_carried = 0;
    std::uint64_t m_done = 0;
    std::uint64_t m_total = 0;
};

/// From this size of input on, the new file is read back beside the writing, on a thread of its
/// own; below, the one thread that stages does both in turn, which costs less than a thread.
inline constexpr std::uint64_t kReadBackBesideFrom = 8ull << 20;

class Transform;

class Operation {
public:
    /// Where an operation stands: the last phase it finished, or Ended once its outcome is known.
    enum class Phase {
        /// Nothing done yet.
        Ready,
        /// The input is open and passed every check; a backup Encode keeps is made.
        Held,
        /// The new file is complete, checked against the input and given its attributes, but
        /// neither flushed nor named; the input is untouched.
        Staged,
        /// The new file is on the disk.
        Flushed,
        /// The new file has its name.
        Named,
        /// The new file's folder is on the disk: the new file survives a power cut.
        FolderFlushed,
        /// The copy Decode keeps is made.
        BackupKept,
        /// The input's name is moved aside to a name of ours, where it proved to be the very
        /// file that was read, unchanged.
        InputAside,
        /// That move is on the disk (flushed with the input's folder, where the input is to be
        /// overwritten): no zero is written before.
        AsideFlushed,
        /// The input's name is gone (its blocks overwritten first with Security).
        InputRemoved,
        /// The input's folder was flushed; what the operation comes to is known.
        Finished,
        Ended,
    };

    /// The operation a request asks for.
    explicit Operation(Request request);
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    /// Every phase for one file, back to back. Raises nothing.
    OperationResult run();
    /// The refusals hold() would meet as things stand, without writing anything: Done when it
    /// would go ahead. Leaves the operation as it was.
    OperationResult precheck();

    // The phases, in order. Each returns true when the next may follow, and false when the
    // operation ended there (result() says how); each raises std::logic_error when the operation
    // is not in the phase before it, and nothing else.

    /// Opens the input and refuses what could not be finished safely; Encode's backup is made.
    bool hold();
    /// Writes the new file unnamed, reads it back and gives it its attributes.
    bool stage();
    /// Told how the new file's flush went (Batch flushes many at once); a failure abandons it.
    bool flushed(const std::optional<Failure>& failure);
    /// Gives the new file its name; never replaces a file.
    bool name();
    /// Told how the flush of the new file's folder went; a failure takes the name back.
    bool folderFlushed(const std::optional<Failure>& failure);
    /// Decode keeps a copy of the locked input, when asked to.
    bool keepBackup();
    /// Moves the input's name aside, while it is the very file that was read, unchanged.
    bool moveInputAside();
    /// Whether the input is to be overwritten: then the move aside must reach the disk (the
    /// input's folder flushed) before removeInput(), and asideFlushed() be told how that went.
    bool wipesInput() const { return m_request.wipe; }
    /// Told how the flush of the input's folder after the move went; a failure gives the input its
    /// name back and takes the new file's away. Tell it nothing failed where the input is not to
    /// be overwritten.
    bool asideFlushed(const std::optional<Failure>& failure);
    /// Destroys the input (overwritten first with Security), while it is still the very file
    /// that was read and nothing else wrote to it; what another program wrote is kept.
    bool removeInput();
    /// Told how the flush of the input's folder went: the outcome is known.
    void finish(const std::optional<Failure>& unflushed);
    /// Closes the removed input (a failure there is the wipe's); the operation ends.
    void closeInput();
    /// Hands the removed input over, still open, for the caller to close (which frees its blocks);
    /// the operation ends.
    File releaseInput();

    /// Ends the operation Cancelled, any time before its new file is named: whatever was written
    /// goes, the input stays as it was.
    void cancel();

    Phase phase() const { return m_phase; }
    /// What the operation was asked to do.
    const Request& request() const { return m_request; }
    bool ended() const { return m_phase == Phase::Ended; }
    /// What the operation came to; only once it ended.
    const OperationResult& result() const;
    /// Whether the request's cancel check asks to stop.
    bool cancelRequested() const { return m_progress.cancelRequested(); }

    // What the phases work on, for a driver that flushes them itself.
    /// The new file, from Staged until the operation ends.
    File& newFile();
    /// Whether the new file stands under a hidden name of its own until it is named (a file
    /// system without anonymous files); false once there is none.
    bool newFileHasOwnName() const { return m_newFile && m_newFile->hasOwnName(); }
    const Folder& outputFolder() const;
    const Folder& inputFolder() const;
    std::uint64_t inputSize() const { return m_input.state.size; }

private:
    void require(Phase expected, const char* wanted) const;
    // Ends the operation with this outcome and lets go of every file it holds.
    bool end(OperationResult result);
    bool abandon(const Failure& failure);
    Folder baseFolder() const;
    OperationResult prepare(const Folder& base, HeldInput& input, std::optional<Place>& backup);
    std::optional<OperationResult> holdInput(const Folder& base, HeldInput& input, std::uint8_t wanted);
    std::optional<OperationResult> checkBackupTarget(const Folder& base, const HeldInput& input,
                                                     std::optional<Place>& backup, bool create) const;
    std::optional<OperationResult> backUpInput(const Folder& base, const OperationResult& prepared);
    std::optional<OperationResult> moveAsideChecked();
    std::optional<OperationResult> wipeAndRemove();
    OperationResult putInputBack(const Failure& failure);
    OperationResult keepChanged(const Failure& cause, bool overwritten);
    OperationResult keptOverwritten(const Failure& failure) const;
    OperationResult failedKeepingBoth(const char* message, std::optional<Failure> failure,
                                      std::vector<Left> left) const;
    const char* changedMessage() const;
    void applyWipeFailure(const Failure& failure);

    Request m_request;
    bool m_encoding;
    Phase m_phase = Phase::Ready;
    ProgressCounter m_progress;
    HeldInput m_input;
    std::optional<Place> m_backup;
    std::optional<Place> m_output;
    std::optional<NewFile> m_newFile;
    // The input's name of ours, once moved aside.
    std::string m_aside;
    // What the operation comes to if every phase left succeeds; once ended, what it came to.
    OperationResult m_result;
    // Why overwriting the input before its removal failed; finish says so.
    std::optional<Failure> m_wipeFailure;
};

} // namespace tessel
