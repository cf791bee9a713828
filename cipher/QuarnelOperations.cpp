// Encode and Decode: the places where a user's file is destroyed on purpose.
//
// Every name is looked up once, relative to a folder held open. The input is opened once and
// everything happens through that descriptor. The new file is written without a name beside the
// output, flushed, read back and proven to give the input's exact bytes, given the input's owner,
// permissions and dates, and only then named (never in place of an existing file). The input is
// destroyed last: its name is moved aside to a private name, which must lead to the very file
// that was read, unchanged; with Security its blocks are then overwritten through the descriptor
// and flushed, and only then is it removed.
#include "Quarnel.h"

#include "OperationSupport.h"
#include "QuarnelStages.h"

#include "BodyCipher.h"
#include "FileLayer.h"
#include "Integrity.h"
#include "Sentences.h"
#include "Stream.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tessel {

namespace detail {

Failure explained(Failure failure) {
    if (sys::meansProtected(failure.errorNumber) && failure.step == Step::Open) {
        failure.reason = "it is immutable or append-only (chattr)";
    } else if (failure.errorNumber == EROFS) {
        failure.reason = "it is on a read-only file system";
    } else if (failure.errorNumber == EACCES && failure.reason.empty()) {
        failure.reason = "you may not write it";
    } else if (failure.errorNumber == ENOENT && failure.reason.empty()) {
        failure.reason = "there is no such file";
    }
    return failure;
}

Failure tooShort(const std::string& shown) {
    return Failure{Step::Read, shown, {}, 0, "it is shorter than " + std::to_string(TQuarnel::MarkerSize) + " bytes"};
}

OperationResult make(OperationResult::Kind kind, const char* message, std::optional<Failure> failure,
                     std::string note) {
    OperationResult result;
    result.kind = kind;
    result.message = message;
    result.failure = std::move(failure);
    result.note = std::move(note);
    return result;
}

OperationResult refused(const char* message, std::optional<Failure> failure) {
    return make(OperationResult::Kind::Refused, message, std::move(failure));
}

// The owner and group the new file can keep, and the permission bits that go with them: set-id
// bits only stay with the owner (and group) they were given for, as cp does.
void giveInputsAttributes(File& out, const FileState& input) {
    const uid_t me = ::geteuid();
    bool ownerKept = input.owner == me;
    bool groupKept = false;
    if (me == 0 || input.owner == me) {
        try {
            out.setOwner(me == 0 ? input.owner : static_cast<uid_t>(-1), input.group);
            ownerKept = true;
            groupKept = true;
        } catch (const FileError& error) {
            // Not allowed here (a group we are not in, a file system that keeps one owner): the
            // file stays ours, which is what any copy we make would be.
            if (error.errorNumber() != EPERM && error.errorNumber() != EINVAL) {
                throw;
            }
        }
    }
    if (!groupKept) {
        groupKept = out.state().group == input.group;
    }
    mode_t mode = input.mode & 07777;
    if (!ownerKept) {
        mode &= ~static_cast<mode_t>(S_ISUID);
    }
    if (!groupKept) {
        mode &= ~static_cast<mode_t>(S_ISGID);
    }
    out.setMode(mode);
    out.setTimes(input.accessed, input.modified);
}

std::optional<OperationResult> existingOutput(const TQuarnel::Place& output) {
    if (!output.folder.stateOf(output.name)) {
        return std::nullopt;
    }
    return refused(
        TQuarnel::MsgInternalProblem,
        Failure{Step::Name, output.shown(), {}, EEXIST, "it exists already, and Tessel never replaces a file"});
}

std::optional<OperationResult> changedWhileRead(TQuarnel::HeldInput& input, bool encoding) {
    const FileState now = input.file.state();
    if (now.sameFileUnchanged(input.state)) {
        return std::nullopt;
    }
    return make(OperationResult::Kind::Failed,
                encoding ? TQuarnel::MsgChangedWhileEncoding : TQuarnel::MsgChangedWhileDecoding,
                Failure{Step::Read, input.shown, {}, 0, now.changeSince(input.state) + " while it was read"},
                "nothing was written");
}

// The folder of a backup copy: its path may run through folders other users can write to, where
// a link they planted must not lead the copy over a file of ours.
Folder backupFolderOf(const Folder& base, const std::string& path) {
    if (path.find('/') == std::string::npos) {
        return base.duplicate();
    }
    const std::string dir = directoryPart(path);
    return Folder::openGuarded(&base, dir, dir.front() == '/' ? dir : joinPath(base.path(), dir));
}

void copyUserAttributes(File& from, File& to) {
    for (const std::string& name : from.attributeNames()) {
        if (name.rfind("user.", 0) != 0 || name == kIntegrityAttribute) {
            continue;
        }
        if (const auto value = from.attribute(name.c_str())) {
            to.setAttribute(name.c_str(), *value);
        }
    }
}

} // namespace detail

using namespace detail;

namespace {

// The two layers of a locked file: the outer one (second key) around the inner one (first key).
// In the outer body the inner header comes first, so plain byte p sits at outer body offset
// LockedHeader::Size + p.
class TwoLayers {
public:
    TwoLayers(const LockedHeader& inner, const LockedHeader& outer)
        : m_inner(inner.storedA(), inner.storedB()), m_outer(outer.storedA(), outer.storedB()) {}

    void lock(std::uint8_t* data, std::size_t n, std::uint64_t plainOffset) const {
        m_inner.encode(data, n, plainOffset);
        m_outer.encode(data, n, plainOffset + LockedHeader::Size);
    }
    void unlock(std::uint8_t* data, std::size_t n, std::uint64_t plainOffset) const {
        m_outer.decode(data, n, plainOffset + LockedHeader::Size);
        m_inner.decode(data, n, plainOffset);
    }
    /// The inner header as it stands in the outer body, and back.
    void lockInnerHeader(LockedHeader& header) const { m_outer.encode(header.bytes().data(), LockedHeader::Size, 0); }
    void unlockInnerHeader(LockedHeader& header) const { m_outer.decode(header.bytes().data(), LockedHeader::Size, 0); }

private:
    BodyCipher m_inner;
    BodyCipher m_outer;
};

// A failed step of the backup copy, about the copy (path) made from the input (other path).
Failure backupFailure(const FileError& error, const std::string& target, const std::string& input) {
    Failure failure = error.failure();
    failure.step = Step::Backup;
    failure.path = target;
    failure.otherPath = input;
    return failure;
}

// Opens the folder of path relative to base (links the user typed are followed; the last part
// is looked up later, relative to that folder, never through a link).
Folder folderOf(const Folder& base, const std::string& path) {
    if (path.find('/') == std::string::npos) {
        return base.duplicate();
    }
    const std::string dir = directoryPart(path);
    const std::string shown = dir.front() == '/' ? dir : joinPath(base.path(), dir);
    return Folder::open(&base, dir, shown);
}

// The integrity record beside a locked file: none, the record, or why the one there can't be read.
struct StoredIntegrity {
    std::optional<IntegrityRecord> record;
    std::string unreadable;
};

StoredIntegrity storedIntegrity(File& file) {
    StoredIntegrity stored;
    const auto value = file.attribute(kIntegrityAttribute);
    if (!value) {
        return stored;
    }
    const DecodedIntegrityRecord decoded = IntegrityRecord::decode(*value);
    switch (decoded.status) {
    case IntegrityRecordStatus::Valid:
        stored.record = decoded.record;
        break;
    case IntegrityRecordStatus::UnknownVersion:
        stored.unreadable = "its checksum is stored in a later version's form, which this one can't read";
        break;
    case IntegrityRecordStatus::UnknownAlgorithm:
        stored.unreadable = "its checksum was made with an algorithm this version does not know";
        break;
    case IntegrityRecordStatus::Malformed:
        stored.unreadable = "what is stored as its checksum is not a checksum record";
        break;
    }
    return stored;
}

Failure lengthDiffers(const std::string& shown, std::uint64_t size, const IntegrityRecord& stored) {
    return Failure{Step::Check,
                   shown,
                   {},
                   0,
                   "it is " + std::to_string(size) + " bytes long, and was " + std::to_string(stored.length) +
                       " when it was locked"};
}

Failure checksumDiffers(const std::string& shown) {
    return Failure{Step::Check, shown, {}, 0, "its checksum is not the one stored when it was locked"};
}

// Reads the whole file for its checksum: only asked where the file is about to be refused for
// something its damage could explain.
bool checksumMatches(File& file, const IntegrityRecord& stored) {
    Integrity checksum;
    std::vector<std::uint8_t> buffer(kIoChunk);
    for (std::uint64_t offset = 0;;) {
        const std::size_t n = file.readAt(buffer.data(), buffer.size(), offset);
        if (n == 0) {
            break;
        }
        checksum.update(buffer.data(), n);
        offset += n;
    }
    return compareIntegrity(checksum.record(), stored) == IntegrityVerdict::Match;
}

// What differs between a file and the record stored beside it; nothing where they agree or no
// record can be read.
std::optional<Failure> damageOf(File& file, std::uint64_t size, const std::string& shown) {
    const StoredIntegrity stored = storedIntegrity(file);
    if (!stored.record) {
        return std::nullopt;
    }
    if (stored.record->length != size) {
        return lengthDiffers(shown, size, *stored.record);
    }
    if (!checksumMatches(file, *stored.record)) {
        return checksumDiffers(shown);
    }
    return std::nullopt;
}

} // namespace

Folder TQuarnel::baseFolder() const {
    return m_folder ? m_folder->duplicate() : Folder::current();
}

void TQuarnel::pollCancel() const {
    if (m_cancel && m_cancel()) {
        throw CancelRequested{};
    }
}

void TQuarnel::Execute(char action) {
    ShowResult(Run(action));
}

void TQuarnel::ShowResult(const OperationResult& result) {
    if (!showsMessage(result)) {
        return;
    }
    const std::string detail = result.detail();
    if (detail.empty()) {
        m_infoBox->Show(result.message);
    } else {
        m_infoBox->ShowFailure(result.message, detail);
    }
}

// Opens the input and refuses, before anything is written, what the operation could not finish
// safely: a link, a file with other names, a file its folder would not let us remove. A status
// other than the wanted one is left for the caller to report at its place in the order.
std::optional<OperationResult> TQuarnel::holdInput(const Folder& base, HeldInput& input, std::uint8_t wanted) {
    input.shown = m_fileIn;
    if (m_fileIn.empty()) {
        input.whyInaccessible = Failure{Step::Open, {}, {}, 0, "no file was chosen"};
        return std::nullopt;
    }
    try {
        input.folder = folderOf(base, m_fileIn);
        input.name = fileNamePart(m_fileIn);
        input.shown = input.folder.shown(input.name);
        const std::optional<FileState> atName = input.folder.stateOf(input.name);
        if (!atName) {
            input.whyInaccessible = Failure{Step::Open, input.shown, {}, ENOENT, "there is no such file"};
            return std::nullopt;
        }
        if (atName->isSymbolicLink()) {
            const std::string target = input.folder.linkTarget(input.name);
            return refused(MsgSymbolicLink,
                           Failure{Step::Open, input.shown, target, 0, "it is a link to " + quoted({}, target)});
        }
        input.file = input.folder.openInput(input.name);
        input.state = input.file.openedState();
        std::array<std::uint8_t, kKindBytes> start{};
        const std::size_t n = input.file.readAtLeast(start.data(), start.size(), start.size(), 0);
        if (n < MarkerSize) {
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
            MsgHardLinks,
            Failure{Step::Check, input.shown, {}, 0, "it has " + std::to_string(input.state.links) + " names"});
    }
    try {
        input.folder.checkRemovable(input.file, input.state);
    } catch (const FileError& error) {
        return refused(MsgNotRemovable, error.failure());
    }
    return std::nullopt;
}

// A backup aimed at the output would be replaced by it, or would replace it; one aimed at the
// input would take its name before the input is removed. Judged by the folder itself (device
// and inode) and the final name, whatever the paths look like.
std::optional<OperationResult> TQuarnel::checkBackupTarget(const Folder& base, const HeldInput& input,
                                                           std::optional<Place>& backup, bool create, bool encoding) {
    const std::string target = m_backupDir + m_backupFileName;
    try {
        if (create && !isDirectory(m_backupDir)) {
            if (const auto failed = MakeDirPath(m_backupDir); failed && !isDirectory(m_backupDir)) {
                throw FileError(
                    Failure{failed->step, failed->path, {}, failed->errorNumber, "its folder can't be made"});
            }
        }
        if (!create && !isDirectory(m_backupDir)) {
            // Made only once it is needed; a folder that does not exist yet holds neither file.
            return std::nullopt;
        }
        backup = Place{backupFolderOf(base, target), fileNamePart(target)};
        const FileState backupFolder = backup->folder.state();
        const Folder outputFolder = folderOf(base, m_fileOut);
        if (backupFolder.sameFile(outputFolder.state()) && backup->name == fileNamePart(m_fileOut)) {
            return refused(MsgBackupIsOutput,
                           Failure{Step::Backup, backup->shown(), {}, 0, "it is the new file's own name"});
        }
        if (backupFolder.sameFile(input.folder.state()) && backup->name == input.name) {
            return refused(MsgBackupIsInput,
                           Failure{Step::Backup, backup->shown(), {}, 0, "it is the file's own name"});
        }
    } catch (const FileError& error) {
        return make(OperationResult::Kind::Failed, encoding ? MsgBackupFailedEncode : MsgBackupFailedDecode,
                    backupFailure(error, target, input.shown));
    }
    return std::nullopt;
}

OperationResult TQuarnel::Precheck(char action) {
    if (action != 'c' && action != 'd') {
        return make(OperationResult::Kind::Refused, "");
    }
    const bool encoding = action == 'c';
    try {
        const Folder base = baseFolder();
        HeldInput input;
        std::optional<Place> backup;
        return prepare(base, encoding, input, backup);
    } catch (const FileError& error) {
        return refused(MsgFileNotExist, error.failure());
    }
}

// Everything before the first byte is written: the input held, the refusals, the backup's target.
OperationResult TQuarnel::prepare(const Folder& base, bool encoding, HeldInput& input, std::optional<Place>& backup) {
    const std::uint8_t wanted = encoding ? StatusFree : StatusLocked;
    if (auto refusal = holdInput(base, input, wanted)) {
        return *refusal;
    }
    if (m_backup && input.status == wanted) {
        if (auto refusal = checkBackupTarget(base, input, backup, false, encoding)) {
            return *refusal;
        }
    }
    // Decode judges a file by the checksum kept beside it before it judges the marker: a locked
    // file damaged there (or cut below it) is damaged, not "not locked".
    if (!encoding && input.status != wanted && input.file.isOpen()) {
        if (auto damage = damageOf(input.file, input.state.size, input.shown)) {
            return refused(MsgDamaged, std::move(*damage));
        }
    }
    if (input.status == StatusInaccessible) {
        return refused(MsgFileNotExist, input.whyInaccessible);
    }
    if (input.status != wanted) {
        return refused(input.status == StatusLocked ? MsgFileLocked : MsgFileNotLocked);
    }
    // A name no file system here holds would fail only when the new file is named, after all the
    // work: refused before any of it.
    if (const std::string name = fileNamePart(m_fileOut); name.size() > NAME_MAX) {
        return refused(MsgNameTooLong,
                       Failure{Step::Name,
                               m_fileOut,
                               {},
                               ENAMETOOLONG,
                               "its name is " + std::to_string(name.size()) +
                                   " bytes long, and a file system allows at most " + std::to_string(NAME_MAX)});
    }
    return make(OperationResult::Kind::Done, "");
}

OperationResult TQuarnel::Run(char action) {
    Staged staged;
    if (auto ended = stage(action, staged)) {
        return *ended;
    }
    return commit(staged);
}

std::optional<OperationResult> TQuarnel::stage(char action, Staged& staged) {
    if (action != 'c' && action != 'd') {
        return make(OperationResult::Kind::Refused, "");
    }
    if (!KeysDerived()) {
        return refused(MsgKeyWordsMissing);
    }
    try {
        return writeOutput(action == 'c', staged);
    } catch (const FileError& error) {
        // Before anything was written: the folder of a name could not even be opened.
        return make(OperationResult::Kind::Failed, MsgInternalProblem, error.failure());
    }
}

// One operation is its phases run back to back; a batch runs the same phases, each over a group of
// files at once (Batch.h).
OperationResult TQuarnel::commit(Staged& staged) {
    try {
        staged.newFile->file().sync();
    } catch (const FileError& error) {
        return abandon(staged, error.failure());
    }
    if (auto ended = nameOutput(staged)) {
        return *ended;
    }
    try {
        staged.output->folder.sync();
    } catch (const FileError& error) {
        return abandon(staged, error.failure());
    }
    if (auto ended = keepBackup(staged)) {
        return *ended;
    }
    if (auto ended = removeInput(staged)) {
        return *ended;
    }
    std::optional<Failure> unflushed;
    try {
        staged.input.folder.sync();
    } catch (const FileError& error) {
        unflushed = error.failure();
    }
    return finishInput(staged, unflushed);
}

std::optional<OperationResult> TQuarnel::writeOutput(bool encoding, Staged& staged) {
    staged.encoding = encoding;
    const Folder base = baseFolder();
    HeldInput& input = staged.input;
    std::optional<Place>& backup = staged.backup;
    OperationResult prepared = prepare(base, encoding, input, backup);

    // Encode copies the input before anything else, even when the encode is then refused.
    const bool wanted = prepared.kind == OperationResult::Kind::Done;
    bool backupMade = false;
    if (encoding && m_backup && input.status != StatusInaccessible && (wanted || input.status == StatusLocked)) {
        try {
            if (!backup) {
                if (auto refusal = checkBackupTarget(base, input, backup, true, encoding)) {
                    return *refusal;
                }
            }
            makeBackup(input.file, input.state, *backup);
            backupMade = true;
        } catch (const FileError& error) {
            return make(OperationResult::Kind::Failed, MsgBackupFailedEncode,
                        backupFailure(error, backup ? backup->shown() : m_backupDir + m_backupFileName, input.shown));
        }
    }
    const std::string backupPath = backupMade ? backup->shown() : std::string();
    if (!wanted) {
        prepared.backupMade = backupMade;
        prepared.backupPath = backupPath;
        return prepared;
    }

    OperationResult& result = staged.result;
    result.output = m_fileOut;
    result.backupMade = backupMade;
    result.backupPath = backupPath;
    std::optional<Place>& output = staged.output;
    try {
        output = Place{folderOf(base, m_fileOut), fileNamePart(m_fileOut)};
        const std::uint64_t size = input.state.size;
        beginProgress(2 * size + (m_security ? size : 0));
        if (size > kIoChunk) {
            // A file that one read takes whole gains nothing from read-ahead.
            input.file.adviseSequential();
        }
        const bool strong = encoding ? m_strong : input.kind == LockedKind::Strong;
        result.strong = strong;
        return strong ? writeStrong(encoding, staged) : writeFixed(encoding, staged);
    } catch (const CancelRequested&) {
        // Nothing was named yet: the unnamed file goes with newFile.
        result.kind = OperationResult::Kind::Cancelled;
        return result;
    } catch (const FileError& error) {
        return abandon(staged, error.failure());
    }
}

// The fixed format's two layers, written in one stream.
std::optional<OperationResult> TQuarnel::writeFixed(bool encoding, Staged& staged) {
    HeldInput& input = staged.input;
    OperationResult& result = staged.result;
    std::optional<Place>& output = staged.output;
    std::optional<NewFile>& newFile = staged.newFile;
    const std::uint64_t size = input.state.size;

    // The checksum of the locked file's bytes, kept beside it: Encode stores the one of what
    // it writes, Decode compares the one stored with what it reads. Its length is judged
    // before anything else of the file: one cut short is damaged, not a riddle.
    Integrity checksum;
    std::optional<IntegrityRecord> stored;
    if (!encoding) {
        const StoredIntegrity record = storedIntegrity(input.file);
        stored = record.record;
        if (!record.unreadable.empty()) {
            result.integrity = OperationResult::Integrity::Unreadable;
            result.failure = Failure{Step::Check, input.shown, {}, 0, record.unreadable};
        }
        if (stored && stored->length != input.state.size) {
            return refused(MsgDamaged, lengthDiffers(input.shown, input.state.size, *stored));
        }
    }

    LockedHeader inner;
    LockedHeader outer;
    if (encoding) {
        inner = composeHeader(m_key1);
        outer = composeHeader(m_key2);
    } else {
        // Both layers' key checks come from the two headers, before anything is written. A
        // check that fails on a file whose checksum no longer matches is the damage speaking,
        // not the key words.
        const auto wrongKeyWords = [&] {
            if (stored && !checksumMatches(input.file, *stored)) {
                return refused(MsgDamaged, checksumDiffers(input.shown));
            }
            return refused(MsgPasswordIncorrect);
        };
        std::array<std::uint8_t, LockedHeader::BothHeaders> headers{};
        input.file.readExactAt(headers.data(), headers.size(), 0);
        std::copy_n(headers.begin(), LockedHeader::Size, outer.bytes().begin());
        std::copy_n(headers.begin() + LockedHeader::Size, LockedHeader::Size, inner.bytes().begin());
        if (!outer.checksKey(m_key2)) {
            return wrongKeyWords();
        }
        TwoLayers(inner, outer).unlockInnerHeader(inner);
        if (!inner.checksKey(m_key1)) {
            return wrongKeyWords();
        }
    }
    const TwoLayers layers(inner, outer);

    if (!encoding) {
        checksum.update(outer.bytes().data(), LockedHeader::Size);
        LockedHeader lockedInner = inner;
        layers.lockInnerHeader(lockedInner);
        checksum.update(lockedInner.bytes().data(), LockedHeader::Size);
    }

    if (auto exists = existingOutput(*output)) {
        return exists;
    }
    pollCancel();
    newFile.emplace(NewFile::createIn(output->folder, output->name));
    File& out = newFile->file();
    const auto progress = [this](std::uint64_t n) {
        report(n);
        pollCancel();
    };
    // The body is read as long as the input was when it was opened: changedWhileRead below
    // tells whether it grew or shrank meanwhile.
    const std::uint64_t plainSize = encoding ? size : size - std::min<std::uint64_t>(size, LockedHeader::BothHeaders);
    Pumped pumped;
    if (encoding) {
        LockedHeader lockedInner = inner;
        layers.lockInnerHeader(lockedInner);
        std::array<std::uint8_t, LockedHeader::BothHeaders> headers{};
        std::copy(outer.bytes().begin(), outer.bytes().end(), headers.begin());
        std::copy(lockedInner.bytes().begin(), lockedInner.bytes().end(), headers.begin() + LockedHeader::Size);
        checksum.update(headers.data(), headers.size());
        pumped = pump(
            input.file, 0, out,
            [&layers, &checksum](std::uint8_t* data, std::size_t n, std::uint64_t offset) {
                layers.lock(data, n, offset);
                checksum.update(data, n);
            },
            progress, PumpOptions{plainSize, headers, true});
    } else {
        pumped = pump(
            input.file, LockedHeader::BothHeaders, out,
            [&layers, &checksum](std::uint8_t* data, std::size_t n, std::uint64_t offset) {
                checksum.update(data, n);
                layers.unlock(data, n, offset);
            },
            progress, PumpOptions{plainSize, {}, true});
    }
    if (auto changed = changedWhileRead(input, encoding)) {
        return changed;
    }

    if (stored && compareIntegrity(checksum.record(), *stored) != IntegrityVerdict::Match) {
        return refused(MsgDamaged, checksumDiffers(input.shown));
    }
    if (!encoding && result.integrity != OperationResult::Integrity::Unreadable) {
        result.integrity = stored ? OperationResult::Integrity::Checked : OperationResult::Integrity::Unchecked;
    }

    File& locked = encoding ? out : input.file;
    File& plain = encoding ? input.file : out;
    // Decode read the input's headers already; Encode checks that its own came out as meant.
    bool same = true;
    if (encoding) {
        std::array<std::uint8_t, LockedHeader::BothHeaders> headers{};
        out.readExactAt(headers.data(), headers.size(), 0);
        LockedHeader readOuter;
        LockedHeader readInner;
        std::copy_n(headers.begin(), LockedHeader::Size, readOuter.bytes().begin());
        std::copy_n(headers.begin() + LockedHeader::Size, LockedHeader::Size, readInner.bytes().begin());
        layers.unlockInnerHeader(readInner);
        same = readOuter.bytes() == outer.bytes() && readInner.bytes() == inner.bytes();
    }
    // What the input gave is still at hand for a small file; the new file is always read.
    KnownBytes known;
    (encoding ? known.b : known.a) = pumped.source;
    same = same &&
           sameAfter(
               locked, LockedHeader::BothHeaders,
               [&layers](std::uint8_t* data, std::size_t n, std::uint64_t offset) { layers.unlock(data, n, offset); },
               plain, 0, plainSize, progress, known);
    if (!same) {
        if (auto changed = changedWhileRead(input, encoding)) {
            return changed;
        }
        return make(
            OperationResult::Kind::Failed, MsgInternalProblem,
            Failure{Step::ReadBack, newFile->shown(), {}, 0, "the new file does not give back the input's bytes"});
    }

    pollCancel();
    giveInputsAttributes(out, input.state);
    copyUserAttributes(input.file, out);
    if (encoding) {
        // Where the file system keeps no such attributes the file still locks; the user is told
        // it can't be checked for damage.
        result.integrity = out.setAttribute(kIntegrityAttribute, checksum.record().encode())
                               ? OperationResult::Integrity::Recorded
                               : OperationResult::Integrity::NotRecorded;
    }
    return std::nullopt;
}

// Nothing of the input was touched; what was written goes too, named already or not (the folder's
// flush may fail after the name was given), so things are as they were.
OperationResult TQuarnel::abandon(Staged& staged, const Failure& failure) {
    OperationResult failed = make(OperationResult::Kind::Failed, MsgInternalProblem, failure);
    if (staged.newFile && !staged.newFile->unpublish()) {
        failed.note = noteName(staged.newFile->shown()) + " was written and could not be removed again";
    }
    failed.backupMade = staged.result.backupMade;
    failed.backupPath = staged.result.backupPath;
    return failed;
}

std::optional<OperationResult> TQuarnel::nameOutput(Staged& staged) {
    try {
        staged.newFile->publish();
    } catch (const FileError& error) {
        return abandon(staged, error.failure());
    }
    return std::nullopt;
}

// Decode keeps a copy of the locked input only once both layers were opened.
std::optional<OperationResult> TQuarnel::keepBackup(Staged& staged) {
    if (staged.encoding || !m_backup) {
        return std::nullopt;
    }
    const bool encoding = false;
    HeldInput& input = staged.input;
    std::optional<Place>& backup = staged.backup;
    std::optional<NewFile>& newFile = staged.newFile;
    try {
        if (!backup) {
            if (auto refusal = checkBackupTarget(baseFolder(), input, backup, true, encoding)) {
                if (!newFile->unpublish()) {
                    refusal->note = noteName(newFile->shown()) + " could not be removed again";
                }
                return *refusal;
            }
        }
        makeBackup(input.file, input.state, *backup);
        staged.result.backupMade = true;
        staged.result.backupPath = backup->shown();
    } catch (const FileError& error) {
        OperationResult failed =
            make(OperationResult::Kind::Failed, MsgBackupFailedDecode,
                 backupFailure(error, backup ? backup->shown() : m_backupDir + m_backupFileName, input.shown));
        if (!newFile->unpublish()) {
            failed.note = noteName(newFile->shown()) + " could not be removed again: both files are there";
        }
        return failed;
    }
    return std::nullopt;
}

// The input is destroyed last, and only while it is the very file that was read, unchanged:
// everything up to the removal of its name.
std::optional<OperationResult> TQuarnel::removeInput(Staged& staged) {
    HeldInput& input = staged.input;
    NewFile& output = *staged.newFile;
    const bool encoding = staged.encoding;
    OperationResult& done = staged.result;
    done.kind = OperationResult::Kind::Done;
    if (m_beforeDestroy) {
        m_beforeDestroy();
    }
    const char* changed = encoding ? MsgChangedWhileEncoding : MsgChangedWhileDecoding;
    const std::string keptNote = "both were kept, and " + noteName(output.shown()) + " holds what was read";
    const auto warn = [&done](const char* message, std::optional<Failure> failure, std::string note = {}) {
        done.kind = OperationResult::Kind::DoneWithWarning;
        done.message = message;
        done.failure = std::move(failure);
        done.note = std::move(note);
        return done;
    };
    const auto failNamingKept = [&done](const char* message, std::optional<Failure> failure, std::string note) {
        done.kind = OperationResult::Kind::Failed;
        done.message = message;
        done.failure = std::move(failure);
        done.note = std::move(note);
        return done;
    };

    // Anything written to the held file since it was read is in no output.
    std::string aside;
    try {
        const FileState held = input.file.state();
        if (held.links == 0) {
            // Removed by somebody else, or replaced by a file renamed onto its name: either way
            // the name is not ours to touch any more, and the new file keeps what was read.
            if (input.folder.stateOf(input.name)) {
                return failNamingKept(changed, Failure{Step::Remove, input.shown, {}, 0, "another file took its name"},
                                      keptNote);
            }
            return warn(MsgInputGone, Failure{Step::Remove, input.shown, {}, ENOENT, {}});
        }
        if (!held.sameFileUnchanged(input.state)) {
            return failNamingKept(changed, Failure{Step::Remove, input.shown, {}, 0, held.changeSince(input.state)},
                                  keptNote);
        }
        // The name goes aside first, to a name only we use, and is looked at there: whatever is
        // renamed onto the input's name from now on is not touched.
        aside = input.folder.moveAside(input.name);
    } catch (const FileError& error) {
        if (error.errorNumber() == ENOENT) {
            // Somebody else removed it: the new file, complete and named, is all there is now.
            return warn(MsgInputGone, error.failure());
        }
        // The name stays, so nothing was overwritten: leave things as they were before we started.
        return failNamingKept(
            MsgInternalProblem, error.failure(),
            noteName(input.shown) + " was kept, and " + noteName(output.shown()) +
                (output.unpublish() ? " was removed again" : " could not be removed again: both are there"));
    }

    // Gives the input its name back and removes ours: things as they were before we started.
    const auto undo = [&](const FileError& error) {
        std::string note = noteName(input.shown) + " was kept";
        try {
            input.folder.renameNoReplace(aside, input.name);
        } catch (const FileError&) {
            note = noteName(input.shown) + " was kept as " + noteName(input.folder.shown(aside));
        }
        if (output.unpublish()) {
            note += ", and " + noteName(output.shown()) + " was removed again";
        } else {
            note += ", and " + noteName(output.shown()) + " could not be removed again: both are there";
        }
        return failNamingKept(MsgInternalProblem, error.failure(), note);
    };
    std::optional<FileState> atAside;
    try {
        atAside = input.folder.stateOf(aside);
    } catch (const FileError& error) {
        return undo(error);
    }
    // The rename itself changed the file's status time: identity and contents are what count here.
    if (!atAside || !atAside->sameFileSameData(input.state)) {
        // Another file (or this one, changed) had the name: give it back.
        const std::string what = atAside ? atAside->changeSince(input.state) : "it was moved";
        try {
            input.folder.renameNoReplace(aside, input.name);
            return failNamingKept(changed, Failure{Step::Remove, input.shown, {}, 0, what}, keptNote);
        } catch (const FileError&) {
            // The name was taken again meanwhile: leave it where a user sees it, and say so.
        }
        for (int attempt = 1; attempt <= KeptNameTries; ++attempt) {
            const std::string visible = input.name + ".kept" + (attempt > 1 ? "-" + std::to_string(attempt) : "");
            try {
                input.folder.renameNoReplace(aside, visible);
                return failNamingKept(changed, Failure{Step::Remove, input.shown, {}, 0, what},
                                      "the file that had its name was kept as " +
                                          noteName(input.folder.shown(visible)) + ", and " + noteName(output.shown()) +
                                          " holds what was read");
            } catch (const FileError& error) {
                if (error.errorNumber() != EEXIST) {
                    break;
                }
            }
        }
        return failNamingKept(changed, Failure{Step::Remove, input.shown, {}, 0, what},
                              "the file that had its name was kept as " + noteName(input.folder.shown(aside)) +
                                  ", and " + noteName(output.shown()) + " holds what was read");
    }

    // With Security the blocks are overwritten while a name of ours still leads to them, and
    // flushed, before that name goes: a kill leaves at most this one input part overwritten under
    // that name, never a removed input whose blocks still hold its data.
    if (m_security) {
        try {
            WipeFile(input.file);
            done.wiped = true;
        } catch (const FileError& error) {
            staged.wipeFailure = error.failure();
        }
    }
    try {
        input.folder.remove(aside);
    } catch (const FileError& error) {
        if (!m_security) {
            return undo(error);
        }
        // Overwritten, or partly: nothing to give back, the new file holds the data now.
        return warn(MsgWipedNotRemoved, error.failure(),
                    noteName(input.folder.shown(aside)) + " is what is left of it, and " + noteName(output.shown()) +
                        " holds its data");
    }
    return std::nullopt;
}

// After the removal, and after the flush of the input's folder (which failed when unflushed
// says why): what the wipe came to, and the files let go.
OperationResult TQuarnel::finishInput(Staged& staged, const std::optional<Failure>& unflushed) {
    HeldInput& input = staged.input;
    OperationResult& done = staged.result;
    // A record that is there but can't be read is not "no checksum": the user hears of it.
    if (done.kind == OperationResult::Kind::Done && done.integrity == OperationResult::Integrity::Unreadable) {
        done.kind = OperationResult::Kind::DoneWithWarning;
        done.message = MsgChecksumUnreadable;
    }
    if (unflushed) {
        done.kind = OperationResult::Kind::DoneWithWarning;
        done.message = MsgRemovalNotFlushed;
        done.failure = unflushed;
        done.note.clear();
    }
    std::optional<Failure> wipeFailure = staged.wipeFailure;
    try {
        if (!staged.keepInputOpen) {
            input.file.close();
        }
    } catch (const FileError& error) {
        wipeFailure = error.failure();
    }
    if (wipeFailure) {
        Failure failure = *wipeFailure;
        failure.step = Step::Wipe;
        done.kind = OperationResult::Kind::DoneWithWarning;
        done.message = MsgWipeFailed;
        done.failure = failure;
        done.note = noteName(input.shown) + " was removed, " + noteName(staged.newFile->shown()) + " holds its data";
        return done;
    }
    try {
        staged.newFile->file().close();
    } catch (const FileError&) {
        // The file is named, flushed and checked: closing it can lose nothing any more.
    }
    return done;
}

// The copy is written unnamed beside its target, given the source's owner, permissions and
// dates, flushed, and only then named, replacing a file of that name: never half-written.
void TQuarnel::makeBackup(File& source, const FileState& sourceState, const Place& target) {
    NewFile copy = NewFile::createIn(target.folder, target.name);
    // To its end, whatever it holds now: a copy is of the file, not of what an operation read.
    pump(
        source, 0, copy.file(), [](std::uint8_t*, std::size_t, std::uint64_t) {}, [](std::uint64_t) {});
    giveInputsAttributes(copy.file(), sourceState);
    // A copy of a locked file can be checked for damage as the file itself can.
    if (const auto record = source.attribute(kIntegrityAttribute)) {
        copy.file().setAttribute(kIntegrityAttribute, *record);
    }
    copy.file().sync();
    copy.publishReplacing();
    target.folder.sync();
    copy.file().close();
}

void TQuarnel::WipeFile(const std::string& fileName) {
    File file = File::openExisting(fileName);
    WipeFile(file);
    file.close();
}

void TQuarnel::WipeFile(File& file) {
    // In place, without truncating: re-creating the file would free the old blocks with the data
    // still on them and write the zeros somewhere else. Only where the file holds data: a hole
    // has no blocks to clear, and zeros written there would take space (a sparse file can be far
    // larger than its disk).
    const std::uint64_t size = file.size();
    const std::vector<char> zeros(kWipeChunk, 0);
    std::uint64_t done = 0;
    for (auto range = file.dataRange(0); range && range->second > range->first && range->first < size;
         range = file.dataRange(range->second)) {
        const std::uint64_t end = std::min(range->second, size);
        report(range->first - done);
        for (std::uint64_t offset = range->first; offset < end; offset += kWipeChunk) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kWipeChunk, end - offset));
            file.writeAllAt(zeros.data(), n, offset);
            report(n);
        }
        done = end;
    }
    report(size - done);
    file.sync();
}

std::optional<Failure> TQuarnel::MakeDirPath(const std::string& dir) {
    const std::string path = dir + "/";
    std::optional<Failure> first;
    std::string prefix;
    for (const char c : path) {
        prefix += c;
        if (c == '/') {
            try {
                makeDirectory(prefix);
            } catch (const FileError& error) {
                // Levels that exist, the root, and a doubled separator at the end say EEXIST.
                if (error.errorNumber() != EEXIST && !first) {
                    first = error.failure();
                }
            }
        }
    }
    return first;
}

} // namespace tessel
