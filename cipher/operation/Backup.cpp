// The copy kept of the input when Backup asks for one: Encode makes it of the plain file before
// anything is written, Decode of the locked file once the new file is named.
#include "operation/Operation.h"

#include "operation/OperationSupport.h"

#include "pipeline/Stream.h"

namespace tessel {

using namespace detail;

namespace {

// The folder of a backup copy: its path may run through folders other users can write to, where
// a link they planted must not lead the copy over a file of ours.
Folder backupFolderOf(const Folder& base, const std::string& path) {
    if (path.find('/') == std::string::npos) {
        return base.duplicate();
    }
    const std::string dir = directoryPart(path);
    return Folder::openGuarded(&base, dir, dir.front() == '/' ? dir : joinPath(base.path(), dir));
}

// The copy is written unnamed beside its target, given the source's owner, permissions and
// dates, flushed, and only then named, replacing a file of that name: never half-written. It
// counts as a phase of the operation's progress; a cancel while it is written raises
// CancelRequested, and the unnamed copy goes with its object.
void makeBackup(File& source, const FileState& sourceState, const Place& target, ProgressCounter& progress) {
    NewFile copy = NewFile::createIn(target.folder, target.name);
    progress.carryOver();
    progress.begin(sourceState.size);
    // To its end, whatever it holds now: a copy is of the file, not of what an operation read.
    pump(
        source, 0, copy.file(), [](std::uint8_t*, std::size_t, std::uint64_t) {},
        [&progress](std::uint64_t bytes) {
            progress.report(bytes);
            progress.pollCancel();
        });
    progress.carryOver();
    copy.file().takeAttributesOf(sourceState);
    // A copy of a locked file can be checked for damage as the file itself can.
    if (const auto record = source.attribute(kIntegrityAttribute)) {
        copy.file().setAttribute(kIntegrityAttribute, *record);
    }
    copy.file().sync();
    copy.publishReplacing();
    target.folder.sync();
    copy.file().close();
}

} // namespace

// A backup aimed at the output would be replaced by it, or would replace it; one aimed at the
// input would take its name before the input is removed. Judged by the folder itself (device
// and inode) and the final name, whatever the paths look like.
std::optional<OperationResult> Operation::checkBackupTarget(const Folder& base, const HeldInput& input,
                                                            std::optional<Place>& backup, bool create) const {
    const std::string& backupDir = m_request.backupDir;
    const std::string target = backupDir + m_request.backupFileName;
    try {
        if (create && !isDirectory(backupDir)) {
            if (const auto failed = makeDirPath(backupDir); failed && !isDirectory(backupDir)) {
                throw FileError(failed->step, failed->path, Reason::BackupFolderUnmade, failed->errorNumber);
            }
        }
        if (!create && !isDirectory(backupDir)) {
            // Made only once it is needed; a folder that does not exist yet holds neither file.
            return std::nullopt;
        }
        backup = Place{backupFolderOf(base, target), fileNamePart(target)};
        const FileState backupFolder = backup->folder.state();
        const Folder outputFolder = folderOf(base, m_request.output);
        if (backupFolder.sameFile(outputFolder.state()) && backup->name == fileNamePart(m_request.output)) {
            return refused(QuarnelMessages::MsgBackupIsOutput,
                           failureOf(Step::Backup, backup->shown(), Reason::BackupIsNewFile));
        }
        if (backupFolder.sameFile(input.folder.state()) && backup->name == input.name) {
            return refused(QuarnelMessages::MsgBackupIsInput,
                           failureOf(Step::Backup, backup->shown(), Reason::BackupIsFile));
        }
    } catch (const FileError& error) {
        return make(OperationResult::Kind::Failed,
                    m_encoding ? QuarnelMessages::MsgBackupFailedEncode : QuarnelMessages::MsgBackupFailedDecode,
                    backupFailure(error, target, input.shown));
    }
    return std::nullopt;
}

std::optional<OperationResult> Operation::backUpInput(const Folder& base, const OperationResult& prepared) {
    const bool wanted = prepared.kind == OperationResult::Kind::Done;
    if (!m_encoding || !m_request.backup || m_input.status == StatusInaccessible ||
        (!wanted && m_input.status != StatusLocked)) {
        return std::nullopt;
    }
    try {
        if (!m_backup) {
            if (auto refusal = checkBackupTarget(base, m_input, m_backup, true)) {
                return refusal;
            }
        }
        makeBackup(m_input.file, m_input.state, *m_backup, m_progress);
    } catch (const CancelRequested&) {
        // Before anything of the file was touched, and the copy was never named.
        return make(OperationResult::Kind::Cancelled, "");
    } catch (const FileError& error) {
        return make(OperationResult::Kind::Failed, QuarnelMessages::MsgBackupFailedEncode,
                    backupFailure(error, m_backup ? m_backup->shown() : m_request.backupDir + m_request.backupFileName,
                                  m_input.shown));
    }
    m_result.backupMade = true;
    m_result.backupPath = m_backup->shown();
    return std::nullopt;
}

// Decode keeps a copy of the locked input only once both layers were opened.
bool Operation::keepBackup() {
    require(Phase::FolderFlushed, "keeping its backup");
    if (!m_encoding && m_request.backup) {
        try {
            if (!m_backup) {
                if (auto refusal = checkBackupTarget(baseFolder(), m_input, m_backup, true)) {
                    if (!m_newFile->unpublish()) {
                        refusal->left = {{Left::What::NotRemovedAgain, m_newFile->shown(), {}}};
                    }
                    return end(std::move(*refusal));
                }
            }
            makeBackup(m_input.file, m_input.state, *m_backup, m_progress);
            m_result.backupMade = true;
            m_result.backupPath = m_backup->shown();
        } catch (const CancelRequested&) {
            // The locked file is still whole: the new file goes again and all is as it was.
            OperationResult cancelled = make(OperationResult::Kind::Cancelled, "");
            if (!m_newFile->unpublish()) {
                cancelled.left = {{Left::What::NotRemovedAgain, m_newFile->shown(), {}},
                                  {Left::What::BothFilesThere, {}, {}}};
            }
            return end(std::move(cancelled));
        } catch (const FileError& error) {
            OperationResult failed =
                make(OperationResult::Kind::Failed, QuarnelMessages::MsgBackupFailedDecode,
                     backupFailure(error, m_backup ? m_backup->shown() : m_request.backupDir + m_request.backupFileName,
                                   m_input.shown));
            if (!m_newFile->unpublish()) {
                failed.left = {{Left::What::NotRemovedAgain, m_newFile->shown(), {}},
                               {Left::What::BothFilesThere, {}, {}}};
            }
            return end(std::move(failed));
        }
    }
    m_phase = Phase::BackupKept;
    return true;
}

} // namespace tessel
