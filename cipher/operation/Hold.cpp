// The first phase: the input held and every refusal met before a byte is written.
#include "Operation.h"

#include "OperationSupport.h"
#include "Sentences.h"

#include <array>
#include <cerrno>
#include <climits>

namespace tessel {

using namespace detail;

Folder Operation::baseFolder() const {
    const auto& folder = m_quarnel.folder();
    return folder ? folder->duplicate() : Folder::current();
}

bool Operation::hold() {
    require(Phase::Ready, "held");
    if (m_action != 'c' && m_action != 'd') {
        return end(make(OperationResult::Kind::Refused, ""));
    }
    if (!m_quarnel.KeysDerived()) {
        return end(refused(TQuarnel::MsgKeyWordsMissing));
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
        const std::string& fileOut = m_quarnel.File_Out();
        m_result.output = fileOut;
        try {
            m_output = Place{folderOf(base, fileOut), fileNamePart(fileOut)};
        } catch (const FileError& error) {
            return abandon(error.failure());
        }
    } catch (const FileError& error) {
        // Before anything was written: the folder of a name could not even be opened.
        return end(make(OperationResult::Kind::Failed, TQuarnel::MsgInternalProblem, error.failure()));
    }
    m_phase = Phase::Held;
    return true;
}

OperationResult Operation::precheck() {
    require(Phase::Ready, "prechecked");
    if (m_action != 'c' && m_action != 'd') {
        return make(OperationResult::Kind::Refused, "");
    }
    try {
        const Folder base = baseFolder();
        HeldInput input;
        std::optional<Place> backup;
        return prepare(base, input, backup);
    } catch (const FileError& error) {
        return refused(TQuarnel::MsgFileNotExist, error.failure());
    }
}

// Opens the input and refuses, before anything is written, what the operation could not finish
// safely: a link, a file with other names, a file its folder would not let us remove. A status
// other than the wanted one is left for the caller to report at its place in the order.
std::optional<OperationResult> Operation::holdInput(const Folder& base, HeldInput& input, std::uint8_t wanted) {
    const std::string& fileIn = m_quarnel.File_In();
    input.shown = fileIn;
    if (fileIn.empty()) {
        input.whyInaccessible = Failure{Step::Open, {}, {}, 0, "no file was chosen"};
        return std::nullopt;
    }
    try {
        input.folder = folderOf(base, fileIn);
        input.name = fileNamePart(fileIn);
        input.shown = input.folder.shown(input.name);
        const std::optional<FileState> atName = input.folder.stateOf(input.name);
        if (!atName) {
            input.whyInaccessible = Failure{Step::Open, input.shown, {}, ENOENT, "there is no such file"};
            return std::nullopt;
        }
        if (atName->isSymbolicLink()) {
            const std::string target = input.folder.linkTarget(input.name);
            return refused(TQuarnel::MsgSymbolicLink,
                           Failure{Step::Open, input.shown, target, 0, "it is a link to " + quoted({}, target)});
        }
        input.file = input.folder.openInput(input.name);
        input.state = input.file.openedState();
        std::array<std::uint8_t, kKindBytes> start{};
        const std::size_t n = input.file.readAtLeast(start.data(), start.size(), start.size(), 0);
        if (n < TQuarnel::MarkerSize) {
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
        return refused(
            TQuarnel::MsgHardLinks,
            Failure{Step::Check, input.shown, {}, 0, "it has " + std::to_string(input.state.links) + " names"});
    }
    try {
        input.folder.checkRemovable(input.file, input.state);
    } catch (const FileError& error) {
        return refused(TQuarnel::MsgNotRemovable, error.failure());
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
    if (m_quarnel.Backup() && input.status == wanted) {
        if (auto refusal = checkBackupTarget(base, input, backup, false)) {
            return *refusal;
        }
    }
    // Decode judges a file by the checksum kept beside it before it judges the marker: a locked
    // file damaged there (or cut below it) is damaged, not "not locked".
    if (!encoding && input.status != wanted && input.file.isOpen()) {
        if (auto damage = damageOf(input.file, input.state.size, input.shown)) {
            return refused(TQuarnel::MsgDamaged, std::move(*damage));
        }
    }
    if (input.status == StatusInaccessible) {
        return refused(TQuarnel::MsgFileNotExist, input.whyInaccessible);
    }
    if (input.status != wanted) {
        return refused(input.status == StatusLocked ? TQuarnel::MsgFileLocked : TQuarnel::MsgFileNotLocked);
    }
    if (!encoding && input.kind == LockedKind::Fixed && m_quarnel.StrongOnly()) {
        return refused(TQuarnel::MsgNotStrong, notAuthenticated(input.shown));
    }
    // A name no file system here holds would fail only when the new file is named, after all the
    // work: refused before any of it.
    if (const std::string name = fileNamePart(m_quarnel.File_Out()); name.size() > NAME_MAX) {
        return refused(TQuarnel::MsgNameTooLong,
                       Failure{Step::Name,
                               m_quarnel.File_Out(),
                               {},
                               ENAMETOOLONG,
                               "its name is " + std::to_string(name.size()) +
                                   " bytes long, and a file system allows at most " + std::to_string(NAME_MAX)});
    }
    return make(OperationResult::Kind::Done, "");
}

} // namespace tessel
