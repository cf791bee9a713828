#include "operation/Operation.h"

#include "operation/OperationSupport.h"
#include "operation/Transform.h"

#include "pipeline/Stream.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace tessel {

using namespace detail;

namespace {

const char* phaseName(Operation::Phase phase) {
    switch (phase) {
    case Operation::Phase::Ready:
        return "ready";
    case Operation::Phase::Held:
        return "held";
    case Operation::Phase::Staged:
        return "staged";
    case Operation::Phase::Flushed:
        return "flushed";
    case Operation::Phase::Named:
        return "named";
    case Operation::Phase::FolderFlushed:
        return "folder flushed";
    case Operation::Phase::BackupKept:
        return "backup kept";
    case Operation::Phase::InputAside:
        return "moved aside";
    case Operation::Phase::AsideFlushed:
        return "moved aside on the disk";
    case Operation::Phase::InputRemoved:
        return "input removed";
    case Operation::Phase::Finished:
        return "finished";
    case Operation::Phase::Ended:
        return "ended";
    }
    return "unknown";
}

// A flush done here, for a driver of one file: its failure, or nothing.
template <typename Flushable> std::optional<Failure> flushOf(const Flushable& flushable) {
    // Only a FileError becomes a value for the next phase to judge; any other exception passes
    // through to the caller.
    try {
        flushable();
    } catch (const FileError& error) {
        return error.failure();
    }
    return std::nullopt;
}

} // namespace

void ProgressCounter::begin(std::uint64_t total) {
    m_done = 0;
    m_total = total;
    if (const auto& told = m_request.progress) {
        told(m_carried, m_carried + total);
    }
}

void ProgressCounter::carryOver() {
    m_carried += m_done;
    m_done = 0;
    m_total = 0;
}

void ProgressCounter::report(std::uint64_t bytes) {
    m_done += bytes;
    if (const auto& told = m_request.progress) {
        told(m_carried + m_done, m_carried + std::max(m_total, m_done));
    }
}

bool ProgressCounter::cancelRequested() const {
    const auto& asked = m_request.cancel;
    return asked && asked();
}

void ProgressCounter::pollCancel() const {
    if (cancelRequested()) {
        // CancelRequested has no base class, so handlers for FileError let it through; stage()
        // catches it and ends the operation as Cancelled.
        throw CancelRequested{};
    }
}

Operation::Operation(Request request)
    : m_request(std::move(request)), m_encoding(m_request.encoding()), m_progress(m_request) {}

Operation::~Operation() = default;

OperationResult Operation::run() {
    if (hold() && stage() && flushed(flushOf([this] { m_newFile->file().sync(); })) && name() &&
        folderFlushed(flushOf([this] { m_output->folder.sync(); })) && keepBackup() && moveInputAside() &&
        asideFlushed(wipesInput() ? flushOf([this] { m_input.folder.sync(); }) : std::nullopt) && removeInput()) {
        finish(flushOf([this] { m_input.folder.sync(); }));
        closeInput();
    }
    return m_result;
}

// A phase run out of order is a caller's mistake, so it throws instead of becoming a result.
// Calling flushed() too early gives "an operation can't be flushed when it is held, only when it
// is staged".
void Operation::require(Phase expected, const char* wanted) const {
    if (m_phase != expected) {
        throw std::logic_error(std::string("an operation can't be ") + wanted + " when it is " + phaseName(m_phase) +
                               ", only when it is " + phaseName(expected));
    }
}

// Taken by value, so closeInput() and releaseInput() can pass m_result itself without moving it
// onto itself. It returns false so that a phase can end and report "stop" in one statement.
bool Operation::end(OperationResult result) {
    m_result = std::move(result);
    m_phase = Phase::Ended;
    // An unnamed new file goes with its object; the input stays as it is.
    m_newFile.reset();
    m_input = HeldInput{};
    m_backup.reset();
    m_output.reset();
    return false;
}

const OperationResult& Operation::result() const {
    require(Phase::Ended, "asked for its outcome");
    return m_result;
}

File& Operation::newFile() {
    // Tests the object and not the phase: end() resets it, so a reference obtained earlier must
    // not be used once the operation has ended.
    if (!m_newFile) {
        throw std::logic_error(std::string("an operation has no new file when it is ") + phaseName(m_phase));
    }
    return m_newFile->file();
}

const Folder& Operation::outputFolder() const {
    if (!m_output) {
        throw std::logic_error(std::string("an operation has no output when it is ") + phaseName(m_phase));
    }
    return m_output->folder;
}

const Folder& Operation::inputFolder() const {
    if (m_phase == Phase::Ready || m_phase == Phase::Ended) {
        throw std::logic_error(std::string("an operation holds no input when it is ") + phaseName(m_phase));
    }
    return m_input.folder;
}

bool Operation::stage() {
    require(Phase::Held, "staged");
    try {
        const std::uint64_t size = m_input.state.size;
        m_progress.begin(2 * size + (m_request.wipe ? size : 0));
        if (size > kIoChunk) {
            // A file that one read takes whole gains nothing from read-ahead.
            m_input.file.adviseSequential();
        }
        const bool strong = m_encoding ? m_request.strong : m_input.kind == LockedKind::Strong;
        m_result.strong = strong;
        m_result.encoding = m_encoding;
        StageWork work{m_request, m_encoding, m_input, *m_output, m_newFile, m_result, m_progress};
        if (auto ended = (strong ? strongTransform() : fixedTransform())->write(work)) {
            return end(std::move(*ended));
        }
    } catch (const CancelRequested&) {
        // Nothing was named yet: the unnamed file goes with the new file's object.
        OperationResult cancelled = m_result;
        cancelled.kind = OperationResult::Kind::Cancelled;
        return end(std::move(cancelled));
    } catch (const FileError& error) {
        return abandon(error.failure());
    } catch (const std::system_error& error) {
        // A large file is read back, and a strong one sealed, on threads beside this one; where
        // the system gives none, the file stays as it was.
        return abandon(failureOf(Step::Write, m_input.shown, Reason::NoThread, error.code().value()));
    }
    m_phase = Phase::Staged;
    return true;
}

// Nothing of the input was touched; what was written goes too, named already or not (the folder's
// flush may fail after the name was given), so things are as they were.
bool Operation::abandon(const Failure& failure) {
    OperationResult failed = make(OperationResult::Kind::Failed, QuarnelMessages::MsgInternalProblem, failure);
    if (m_newFile && !m_newFile->unpublish()) {
        failed.left = {{Left::What::WrittenNotRemovedAgain, m_newFile->shown(), {}}};
    }
    failed.backupMade = m_result.backupMade;
    failed.backupPath = m_result.backupPath;
    return end(std::move(failed));
}

bool Operation::flushed(const std::optional<Failure>& failure) {
    require(Phase::Staged, "flushed");
    if (failure) {
        return abandon(*failure);
    }
    m_phase = Phase::Flushed;
    return true;
}

bool Operation::name() {
    require(Phase::Flushed, "named");
    try {
        // A failure to give the name, for instance because a file has appeared there since the
        // earlier check, abandons the new file and leaves the input alone.
        m_newFile->publish();
    } catch (const FileError& error) {
        return abandon(error.failure());
    }
    m_phase = Phase::Named;
    return true;
}

bool Operation::folderFlushed(const std::optional<Failure>& failure) {
    require(Phase::Named, "told its folder is flushed");
    if (failure) {
        return abandon(*failure);
    }
    m_phase = Phase::FolderFlushed;
    return true;
}

bool Operation::moveInputAside() {
    require(Phase::BackupKept, "moving its input aside");
    if (auto ended = moveAsideChecked()) {
        return end(std::move(*ended));
    }
    m_phase = Phase::InputAside;
    return true;
}

bool Operation::asideFlushed(const std::optional<Failure>& failure) {
    require(Phase::InputAside, "told its input's folder is flushed");
    if (failure) {
        return end(putInputBack(*failure));
    }
    m_phase = Phase::AsideFlushed;
    return true;
}

bool Operation::removeInput() {
    require(Phase::AsideFlushed, "removing its input");
    if (auto ended = wipeAndRemove()) {
        return end(std::move(*ended));
    }
    m_phase = Phase::InputRemoved;
    return true;
}

// After the removal, and after the flush of the input's folder (which failed when unflushed
// says why): what the operation comes to.
void Operation::finish(const std::optional<Failure>& unflushed) {
    require(Phase::InputRemoved, "finished");
    OperationResult& done = m_result;
    // A record that is there but can't be read is not "no checksum": the user hears of it.
    if (done.kind == OperationResult::Kind::Done && done.integrity == OperationResult::Integrity::Unreadable) {
        done.kind = OperationResult::Kind::DoneWithWarning;
        done.message = QuarnelMessages::MsgChecksumUnreadable;
    }
    if (unflushed) {
        done.kind = OperationResult::Kind::DoneWithWarning;
        done.message = QuarnelMessages::MsgRemovalNotFlushed;
        done.failure = unflushed;
        done.left.clear();
    }
    if (m_wipeFailure) {
        applyWipeFailure(*m_wipeFailure);
    }
    m_phase = Phase::Finished;
}

void Operation::applyWipeFailure(const Failure& wipeFailure) {
    Failure failure = wipeFailure;
    failure.step = Step::Wipe;
    m_result.kind = OperationResult::Kind::DoneWithWarning;
    m_result.message = QuarnelMessages::MsgWipeFailed;
    m_result.failure = failure;
    m_result.left = {{Left::What::Removed, m_input.shown, {}}, {Left::What::HoldsItsData, m_newFile->shown(), {}}};
}

void Operation::closeInput() {
    require(Phase::Finished, "closing its input");
    // Closing is where a file system may tell of a write that failed: the wipe's.
    try {
        m_input.file.close();
    } catch (const FileError& error) {
        // This must run before end(), because the note needs the names held in m_input and
        // m_newFile.
        applyWipeFailure(error.failure());
    }
    try {
        m_newFile->file().close();
    } catch (const FileError&) {
        // The file is named, flushed and checked: closing it can lose nothing any more.
    }
    end(std::move(m_result));
}

File Operation::releaseInput() {
    require(Phase::Finished, "handing its input over");
    // Moved out first, because end() replaces m_input and would otherwise let go of the file the
    // caller is to receive.
    File input = std::move(m_input.file);
    end(std::move(m_result));
    return input;
}

void Operation::cancel() {
    // After naming, dropping the new file's object no longer removes the file, so a cancel could
    // not put things back as they were.
    if (m_phase != Phase::Ready && m_phase != Phase::Held && m_phase != Phase::Staged && m_phase != Phase::Flushed) {
        throw std::logic_error(std::string("an operation can't be cancelled when it is ") + phaseName(m_phase));
    }
    OperationResult cancelled = m_result;
    cancelled.kind = OperationResult::Kind::Cancelled;
    end(std::move(cancelled));
}

} // namespace tessel
