// The first phase: the input held and every refusal met before a byte is written.
#include "operation/Operation.h"

#include "operation/OperationSupport.h"

#include <array>
#include <cerrno>
#include <climits>

namespace tessel {

using namespace detail;

Folder Operation::baseFolder() const {
    const auto& folder = m_request.folder;
    return folder ? folder->duplicate() : Folder::current();
}

bool Operation::hold() {
    require(Phase::Ready, "held");
    if (!m_request.keysDerived) {
        return end(refused(QuarnelMessages::MsgKeyWordsMissing));
    }
    try {
        const Folder base = baseFolder();
        OperationResult prepared = prepare(base, m_input, m_backup);
        // Encode copies the input before anything else, even when the encode is then refused.
        if (auto ended = backUpInput(base, prepared)) {
            return end(std::move(*ended));
        }
        if (prepared.kind != OperationResult::Kind::Done) {
            prepared.backupMade = m_result.backupMade;
            prepared.backupPath = m_result.backupPath;
            return end(std::move(prepared));
        }
        const std::string& fileOut = m_request.output;
        m_result.output = fileOut;
        try {
            m_output = Place{folderOf(base, fileOut), fileNamePart(fileOut)};
        } catch (const FileError& error) {
            return abandon(error.failure());
        }
    } catch (const FileError& error) {
        // Before anything was written: the folder of a name could not even be opened.
        return end(make(OperationResult::Kind::Failed, QuarnelMessages::MsgInternalProblem, error.failure()));
    }
    m_phase = Phase::Held;
    return true;
}

OperationResult Operation::precheck() {
    require(Phase::Ready, "prechecked");
    try {
        const Folder base = baseFolder();
        HeldInput input;
        std::optional<Place> backup;
        return prepare(base, input, backup);
    } catch (const FileError& error) {
        return refused(QuarnelMessages::MsgFileNotExist, error.failure());
    }
}

// Opens the input and refuses, before anything is written, what the operation could not finish
// safely: a link, a file with other names, a file its folder would not let us remove. A status
// other than the wanted one is left for the caller to report at its place in the order.
std::optional<OperationResult> Operation::holdInput(const Folder& base, HeldInput& input, std::uint8_t wanted) {
    const std::string& fileIn = m_request.input;
    input.shown = fileIn;
    if (fileIn.empty()) {
        input.whyInaccessible = failureOf(Step::Open, {}, Reason::NoFileChosen);
        return std::nullopt;
    }
    try {
        input.folder = folderOf(base, fileIn);
        input.name = fileNamePart(fileIn);
        input.shown = input.folder.shown(input.name);
        const std::optional<FileState> atName = input.folder.stateOf(input.name);
        if (!atName) {
            input.whyInaccessible = failureOf(Step::Open, input.shown, Reason::NoSuchFile, ENOENT);
            return std::nullopt;
        }
        if (atName->isSymbolicLink()) {
            const std::string target = input.folder.linkTarget(input.name);
            return refused(QuarnelMessages::MsgSymbolicLink,
                           failureBetween(Step::Open, input.shown, target, 0, Reason::LinkTo));
        }
        input.file = input.folder.openInput(input.name);
        input.state = input.file.openedState();
        std::array<std::uint8_t, kKindBytes> start{};
        const std::size_t n = input.file.readAtLeast(start.data(), start.size(), start.size(), 0);
        if (n < LockedHeader::MarkerSize) {
            input.whyInaccessible = tooShort(input.shown);
            return std::nullopt;
        }
        input.kind = lockedKindOf(std::span(start.data(), n));
        input.status = input.kind == LockedKind::None ? StatusFree : StatusLocked;
    } catch (const FileError& error) {
        input.status = StatusInaccessible;
        input.whyInaccessible = explained(error.failure());
        return std::nullopt;
    }
    if (input.status != wanted) {
        return std::nullopt;
    }
    if (input.state.links > 1) {
        return refused(QuarnelMessages::MsgHardLinks,
                       failureOf(Step::Check, input.shown, Reason::HardLinks, 0, {input.state.links, 0, 0}));
    }
    try {
        input.folder.checkRemovable(input.file, input.state);
    } catch (const FileError& error) {
        return refused(QuarnelMessages::MsgNotRemovable, error.failure());
    }
    return std::nullopt;
}

// Everything before the first byte is written: the input held, the refusals, the backup's target.
OperationResult Operation::prepare(const Folder& base, HeldInput& input, std::optional<Place>& backup) {
    const bool encoding = m_encoding;
    const std::uint8_t wanted = encoding ? StatusFree : StatusLocked;
    if (auto refusal = holdInput(base, input, wanted)) {
        return *refusal;
    }
    if (m_request.backup && input.status == wanted) {
        if (auto refusal = checkBackupTarget(base, input, backup, false)) {
            return *refusal;
        }
    }
    // Decode judges a file by the checksum kept beside it before it judges the marker: a locked
    // file damaged there (or cut below it) is damaged, not "not locked".
    if (!encoding && input.status != wanted && input.file.isOpen()) {
        if (auto damage = damageOf(input.file, input.state.size, input.shown)) {
            return refused(QuarnelMessages::MsgDamaged, std::move(*damage));
        }
    }
    if (input.status == StatusInaccessible) {
        return refused(QuarnelMessages::MsgFileNotExist, input.whyInaccessible);
    }
    if (input.status != wanted) {
        return refused(input.status == StatusLocked ? QuarnelMessages::MsgFileLocked
                                                    : QuarnelMessages::MsgFileNotLocked);
    }
    if (!encoding && input.kind == LockedKind::Fixed && m_request.strongOnly) {
        return refused(QuarnelMessages::MsgNotStrong, notAuthenticated(input.shown));
    }
    // A name no file system here holds would fail only when the new file is named, after all the
    // work: refused before any of it.
    if (const std::string name = fileNamePart(m_request.output); name.size() > NAME_MAX) {
        return refused(QuarnelMessages::MsgNameTooLong, failureOf(Step::Name, m_request.output, Reason::NameTooLong,
                                                                  ENAMETOOLONG, {name.size(), NAME_MAX, 0}));
    }
    return make(OperationResult::Kind::Done, "");
}

} // namespace tessel
