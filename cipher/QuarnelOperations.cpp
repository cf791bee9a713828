// Encode and Decode: the places where a user's file is destroyed on purpose.
//
// The input is opened once and everything happens through that descriptor. The new file is
// written without a name beside the output, flushed, read back and proven to give the input's
// exact bytes, and only then named (never in place of an existing file). The input is destroyed
// last, and only while its name still leads to the very file that was read, unchanged: its name
// is removed first, then, with Security, its blocks are overwritten through the descriptor.
#include "Quarnel.h"

#include "BodyCipher.h"
#include "FileLayer.h"
#include "Stream.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace tessel {

namespace {

// The two layers of a locked file: the outer one (second key) around the inner one (first key).
// In the outer body the inner header comes first, so plain byte p sits at outer body offset 29 + p.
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

// Both headers of a locked file: what stands before its body.
constexpr std::uint64_t kTwoHeaders = 2 * LockedHeader::Size;

std::string inQuotes(const std::string& name) {
    return "\"" + name + "\"";
}

// A failure of one step: what the user is told beneath the component's message.
std::string failedStep(const char* step, const std::exception& error) {
    return std::string(step) + " failed: " + error.what();
}

// The new file was read back and did not give the input: treated like any failed step.
class VerificationFailed : public std::runtime_error {
public:
    explicit VerificationFailed(const std::string& name)
        : std::runtime_error(inQuotes(name) + " does not give back the input's bytes when read back") {}
};

// The input was written to while it was read: what was read is not what the file holds.
class InputChanged : public std::runtime_error {
public:
    explicit InputChanged(const std::string& name)
        : std::runtime_error(inQuotes(name) + " was written to while it was read; nothing was written") {}
};

} // namespace

// The input of one operation, held open from the first look at it to its destruction.
struct TQuarnel::HeldInput {
    std::string name;
    File file;
    FileState state;
    std::uint8_t status = StatusInaccessible;
};

void TQuarnel::Execute(char action) {
    if (action != 'c' && action != 'd') {
        return;
    }
    if (!KeysDerived()) {
        m_infoBox->Show(MsgKeyWordsMissing);
        return;
    }
    runOperation(action == 'c');
}

// Opens the input and refuses, before anything is written, what the operation could not finish
// safely: a link, a file with other names, a file its folder would not let us remove. A status
// other than the wanted one is left for the caller to report at its place in the order.
bool TQuarnel::holdInput(HeldInput& input, std::uint8_t wanted) {
    input.name = m_fileIn;
    if (m_fileIn.empty()) {
        return true;
    }
    try {
        const std::optional<FileState> atName = stateAt(m_fileIn);
        if (atName && atName->isSymbolicLink()) {
            m_infoBox->ShowFailure(MsgSymbolicLink,
                                   inQuotes(m_fileIn) + " is a link to " + inQuotes(linkTarget(m_fileIn)));
            return false;
        }
    } catch (const FileError&) {
        // Not even the name can be looked at: the open below fails too and gives status 2.
    }
    try {
        input.file = File::openInput(m_fileIn);
        input.state = input.file.state();
        std::array<std::uint8_t, MarkerSize> marker{};
        input.file.readExactAt(marker.data(), marker.size(), 0);
        input.status = LockedHeader::startsWithMarker(marker.data()) ? StatusLocked : StatusFree;
    } catch (const FileError&) {
        input.status = StatusInaccessible;
        return true;
    }
    if (input.status != wanted) {
        return true;
    }
    if (input.state.links > 1) {
        m_infoBox->ShowFailure(MsgHardLinks,
                               inQuotes(m_fileIn) + " has " + std::to_string(input.state.links) + " names");
        return false;
    }
    try {
        checkRemovable(m_fileIn, input.state);
    } catch (const FileError& error) {
        m_infoBox->ShowFailure(MsgNotRemovable, error.what());
        return false;
    }
    return true;
}

void TQuarnel::runOperation(bool encoding) {
    const std::uint8_t wanted = encoding ? StatusFree : StatusLocked;
    HeldInput input;
    if (!holdInput(input, wanted)) {
        return;
    }
    // Encode copies the input before anything else, even when the encode is then refused.
    if (encoding && m_backup && input.status != StatusInaccessible) {
        std::string failure;
        if (!makeBackup(input.file, input.state.mode & 07777, failure)) {
            m_infoBox->ShowFailure(MsgBackupFailedEncode, failure);
            return;
        }
    }
    if (input.status != wanted) {
        if (input.status == StatusInaccessible) {
            m_infoBox->Show(MsgFileNotExist);
        } else {
            m_infoBox->Show(input.status == StatusLocked ? MsgFileLocked : MsgFileNotLocked);
        }
        return;
    }

    const char* step = "Reading the locked file";
    std::optional<NewFile> output;
    try {
        const std::uint64_t size = input.state.size;
        beginProgress(2 * size + (m_security ? size : 0));
        input.file.adviseSequential();

        LockedHeader inner;
        LockedHeader outer;
        if (encoding) {
            inner = composeHeader(m_key1);
            outer = composeHeader(m_key2);
        } else {
            // Both layers' key checks come from the first 58 bytes, before anything is written.
            input.file.readExactAt(outer.bytes().data(), LockedHeader::Size, 0);
            if (!outer.checksKey(m_key2)) {
                m_infoBox->Show(MsgPasswordIncorrect);
                return;
            }
            input.file.readExactAt(inner.bytes().data(), LockedHeader::Size, LockedHeader::Size);
            TwoLayers(inner, outer).unlockInnerHeader(inner);
            if (!inner.checksKey(m_key1)) {
                m_infoBox->Show(MsgPasswordIncorrect);
                return;
            }
        }
        const TwoLayers layers(inner, outer);

        step = "Writing the new file";
        // An existing output is refused now rather than after the whole file was written; naming
        // the new file below refuses it again, should one appear meanwhile.
        if (stateAt(m_fileOut)) {
            throw FileError("create", m_fileOut, "it exists already, and Tessel never replaces a file");
        }
        output.emplace(NewFile::createFor(m_fileOut));
        File& out = output->file();
        const auto progress = [this](std::uint64_t n) { report(n); };
        if (encoding) {
            LockedHeader lockedInner = inner;
            layers.lockInnerHeader(lockedInner);
            out.writeAll(outer.bytes().data(), LockedHeader::Size);
            out.writeAll(lockedInner.bytes().data(), LockedHeader::Size);
            pump(
                input.file, 0, out,
                [&layers](std::uint8_t* data, std::size_t n, std::uint64_t offset) { layers.lock(data, n, offset); },
                progress, true);
        } else {
            pump(
                input.file, kTwoHeaders, out,
                [&layers](std::uint8_t* data, std::size_t n, std::uint64_t offset) { layers.unlock(data, n, offset); },
                progress, true);
        }
        out.sync();
        if (!input.file.state().sameFileUnchanged(input.state)) {
            throw InputChanged(m_fileIn);
        }

        step = "Checking the new file";
        File& locked = encoding ? out : input.file;
        File& plain = encoding ? input.file : out;
        // Decode read the input's headers already; Encode checks that its own came out as meant.
        if (encoding) {
            LockedHeader readOuter;
            LockedHeader readInner;
            out.readExactAt(readOuter.bytes().data(), LockedHeader::Size, 0);
            out.readExactAt(readInner.bytes().data(), LockedHeader::Size, LockedHeader::Size);
            layers.unlockInnerHeader(readInner);
            if (readOuter.bytes() != outer.bytes() || readInner.bytes() != inner.bytes()) {
                throw VerificationFailed(m_fileOut);
            }
        }
        if (!sameAfter(
                locked, kTwoHeaders,
                [&layers](std::uint8_t* data, std::size_t n, std::uint64_t offset) { layers.unlock(data, n, offset); },
                plain, 0, progress)) {
            if (!input.file.state().sameFileUnchanged(input.state)) {
                throw InputChanged(m_fileIn);
            }
            throw VerificationFailed(m_fileOut);
        }

        step = "Naming the new file";
        out.setMode(input.state.mode & 07777);
        output->publish();
        syncDirectoryOf(m_fileOut);
    } catch (const InputChanged& error) {
        m_infoBox->ShowFailure(encoding ? MsgChangedWhileEncoding : MsgChangedWhileDecoding, error.what());
        return;
    } catch (const std::exception& error) {
        // Nothing of the input was touched; what was written goes too, named already or not (the
        // folder's flush may fail after the name was given), so things are as they were.
        if (output) {
            output->unpublish();
        }
        m_infoBox->ShowFailure(MsgInternalProblem, failedStep(step, error));
        return;
    }

    // Decode keeps a copy of the locked input only once both layers were opened.
    if (!encoding && m_backup) {
        std::string failure;
        if (!makeBackup(input.file, input.state.mode & 07777, failure)) {
            output->unpublish();
            m_infoBox->ShowFailure(MsgBackupFailedDecode, failure);
            return;
        }
    }
    destroyInput(input, *output, encoding);
    try {
        output->file().close();
    } catch (const FileError&) {
        // The file is named, flushed and checked: closing it can lose nothing any more.
    }
}

void TQuarnel::destroyInput(HeldInput& input, NewFile& output, bool encoding) {
    if (m_beforeDestroy) {
        m_beforeDestroy();
    }
    // The name must still lead to the file that was read, and that file must be as it was read:
    // anything written to it since, or put in its place, is in no output.
    try {
        const FileState held = input.file.state();
        const std::optional<FileState> atName = stateAt(input.name);
        if (!held.sameFileUnchanged(input.state) || !atName || !atName->sameFileUnchanged(input.state)) {
            m_infoBox->ShowFailure(encoding ? MsgChangedWhileEncoding : MsgChangedWhileDecoding,
                                   inQuotes(input.name) + " is no longer the file that was read; both were kept, and " +
                                       inQuotes(m_fileOut) + " holds what was read");
            return;
        }
        removeFile(input.name);
    } catch (const FileError& error) {
        // The name stays, so nothing was overwritten: leave things as they were before we started.
        output.unpublish();
        m_infoBox->ShowFailure(MsgInternalProblem, failedStep("Removing the input", error) + "; it was kept, and " +
                                                       inQuotes(m_fileOut) + " was not kept");
        return;
    }
    try {
        syncDirectoryOf(input.name);
        if (m_security) {
            WipeFile(input.file);
        }
        input.file.close();
    } catch (const FileError& error) {
        m_infoBox->ShowFailure(MsgWipeFailed, failedStep("Overwriting the input", error) + "; " + inQuotes(input.name) +
                                                  " was removed, " + inQuotes(m_fileOut) + " holds its data");
    }
}

bool TQuarnel::makeBackup(File& source, mode_t mode, std::string& failure) {
    try {
        if (!isDirectory(m_backupDir)) {
            MakeDirPath(m_backupDir);
        }
        const std::string target = m_backupDir + m_backupFileName;
        // After a decode the output is the user's restored file: a backup aimed at the same name
        // would replace it with a copy of the locked input.
        std::error_code error;
        if (std::filesystem::equivalent(target, m_fileOut, error)) {
            return true;
        }
        copyReplace(source, target, mode);
        return true;
    } catch (const std::exception& error) {
        failure = failedStep("Making the backup copy", error);
        return false;
    }
}

void TQuarnel::WipeFile(const std::string& fileName) {
    File file = File::openExisting(fileName);
    WipeFile(file);
    file.close();
}

void TQuarnel::WipeFile(File& file) {
    // In place, without truncating: re-creating the file would free the old blocks with the data
    // still on them and write the zeros somewhere else.
    const std::uint64_t size = file.size();
    const std::vector<char> zeros(BlockSize, 0);
    for (std::uint64_t offset = 0; offset < size; offset += BlockSize) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(BlockSize, size - offset));
        file.writeAllAt(zeros.data(), n, offset);
        report(n);
    }
    file.sync();
}

void TQuarnel::MakeDirPath(const std::string& dir) {
    const std::string path = dir + "/";
    std::string prefix;
    for (const char c : path) {
        prefix += c;
        if (c == '/') {
            try {
                makeDirectory(prefix);
            } catch (const FileError&) {
                // Levels that exist, the root, and a doubled separator at the end all land here.
            }
        }
    }
}

} // namespace tessel
