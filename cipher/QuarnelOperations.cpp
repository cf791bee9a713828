// Encode and Decode: the places where a user's file is destroyed on purpose. The input is only
// wiped or deleted once the new file is complete, flushed to the disk and proven to give back the
// input's exact bytes.
#include "Quarnel.h"

#include "BodyCipher.h"
#include "FileLayer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <vector>

namespace tessel {

namespace {

constexpr std::size_t kCompareChunk = 35 * kBlockSize;

std::string fileNamePart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string directoryPart(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool headerMatches(const std::array<std::uint8_t, TQuarnel::HeaderSize>& header, const ByteString& key) {
    return std::memcmp(header.data(), TQuarnel::Marker, TQuarnel::MarkerSize) == 0 &&
           header[27] == TQuarnel::KeyCheckA(key) && header[28] == TQuarnel::KeyCheckB(key);
}

// Peels both layers of a locked file in one stream and compares the result with a plain file.
// True only when every byte matches and both files end together.
class LayerPeeler {
public:
    LayerPeeler(const ByteString& outerKey, const ByteString& innerKey)
        : m_outerKey(outerKey), m_innerKey(innerKey),
          m_outer(TQuarnel::KeyCheckA(outerKey), TQuarnel::KeyCheckB(outerKey)),
          m_inner(TQuarnel::KeyCheckA(innerKey), TQuarnel::KeyCheckB(innerKey)) {}

    template <typename Report> bool matches(const std::string& lockedName, const std::string& plainName, Report report) {
        File locked = File::openForReading(lockedName);
        File plain = File::openForReading(plainName);
        locked.adviseSequential();
        plain.adviseSequential();
        std::array<std::uint8_t, TQuarnel::HeaderSize> header{};
        locked.readExact(header.data(), header.size());
        if (!headerMatches(header, m_outerKey)) {
            return false;
        }
        std::vector<std::uint8_t> body(kCompareChunk);
        std::vector<std::uint8_t> expected(kCompareChunk);
        std::array<std::uint8_t, TQuarnel::HeaderSize> innerHeader{};
        std::size_t innerHeaderSize = 0;
        std::uint64_t outerOffset = 0;
        std::uint64_t innerOffset = 0;
        while (const std::size_t n = locked.readUpTo(body.data(), body.size())) {
            m_outer.decode(body.data(), n, outerOffset);
            outerOffset += n;
            std::size_t used = 0;
            if (innerHeaderSize < innerHeader.size()) {
                used = std::min(n, innerHeader.size() - innerHeaderSize);
                std::memcpy(innerHeader.data() + innerHeaderSize, body.data(), used);
                innerHeaderSize += used;
                if (innerHeaderSize == innerHeader.size() && !headerMatches(innerHeader, m_innerKey)) {
                    return false;
                }
            }
            const std::size_t rest = n - used;
            m_inner.decode(body.data() + used, rest, innerOffset);
            innerOffset += rest;
            if (plain.readUpTo(expected.data(), rest) != rest ||
                std::memcmp(expected.data(), body.data() + used, rest) != 0) {
                return false;
            }
            report(n);
        }
        std::uint8_t extra = 0;
        return innerHeaderSize == innerHeader.size() && plain.readUpTo(&extra, 1) == 0;
    }

private:
    const ByteString& m_outerKey;
    const ByteString& m_innerKey;
    BodyCipher m_outer;
    BodyCipher m_inner;
};

// The new file was read back and did not give the input: treated like any failed step.
class VerificationFailed : public std::runtime_error {
public:
    VerificationFailed() : std::runtime_error("the new file does not give back the input") {}
};

struct InputFacts {
    std::uint64_t size = 0;
    mode_t mode = 0600;
};

InputFacts inputFacts(const std::string& name) {
    File input = File::openForReading(name);
    InputFacts facts{input.size(), input.mode()};
    input.close();
    return facts;
}

// Gives the new file the input's permission bits (it was made readable by us only) and makes its
// data and its name durable before anything of the input is destroyed.
void secureOutput(const std::string& name, mode_t mode) {
    File output = File::openForReading(name);
    output.setMode(mode);
    output.sync();
    output.close();
    syncDirectoryOf(name);
}

void startWriteback(const std::string& name) {
    File output = File::openForReading(name);
    output.startWriteback(0, 0);
    output.close();
}

void removeQuietly(const std::string& name) noexcept {
    try {
        removeIfExists(name);
    } catch (const FileError&) {
        // Nothing better to do while already reporting a failure; the name stays on disk.
    }
}

} // namespace

void TQuarnel::Execute(char action) {
    if (action != 'c' && action != 'd') {
        return;
    }
    if (!KeysDerived()) {
        m_infoBox->Show(MsgKeyWordsMissing);
        return;
    }
    if (isReservedName(m_fileIn) || isReservedName(m_fileOut)) {
        m_infoBox->Show(MsgReservedName);
        return;
    }
    if (action == 'c') {
        encodeOperation();
    } else {
        decodeOperation();
    }
}

// Refuses an input whose status is not the one the operation needs; otherwise clears what an
// interrupted run may have left, so the operation starts clean.
bool TQuarnel::inputHasStatus(std::uint8_t wanted) {
    const std::uint8_t status = GetFileStatus(m_fileIn);
    if (status != wanted) {
        if (status == StatusInaccessible) {
            m_infoBox->Show(MsgFileNotExist);
        } else {
            m_infoBox->Show(status == StatusLocked ? MsgFileLocked : MsgFileNotLocked);
        }
        return false;
    }
    removeTemporaries();
    return true;
}

void TQuarnel::encodeOperation() {
    if (m_backup) {
        makeBackup();
    }
    if (!inputHasStatus(StatusFree)) {
        return;
    }
    GuardState state;
    try {
        const InputFacts input = inputFacts(m_fileIn);
        beginProgress(3 * input.size + 2 * HeaderSize + (m_security ? input.size : 0));
        EncodePass(m_fileIn, DummyFileName, m_key1);
        m_writeBehind = true;
        EncodePass(DummyFileName, m_fileOut, m_key2);
        m_writeBehind = false;
        state.outputMade = true;
        removeFile(DummyFileName);
        replaceInput(m_fileOut, m_fileIn, input.mode, false, state);
    } catch (const std::exception&) {
        m_writeBehind = false;
        failGuarded(state);
    }
}

void TQuarnel::decodeOperation() {
    if (!inputHasStatus(StatusLocked)) {
        return;
    }
    GuardState state;
    try {
        const InputFacts input = inputFacts(m_fileIn);
        beginProgress(3 * input.size + (m_security ? input.size : 0));
        if (!DecodePass(m_fileIn, DummyFileName, m_key2)) {
            m_infoBox->Show(MsgPasswordIncorrect);
            return;
        }
        m_writeBehind = true;
        state.outputMade = DecodePass(DummyFileName, m_fileOut, m_key1);
        m_writeBehind = false;
        removeFile(DummyFileName);
        if (!state.outputMade) {
            m_infoBox->Show(MsgPasswordIncorrect);
            return;
        }
        replaceInput(m_fileIn, m_fileOut, input.mode, m_backup, state);
    } catch (const std::exception&) {
        m_writeBehind = false;
        failGuarded(state);
    }
}

// The new file exists. Make it durable, prove it gives back the plain bytes, and only then
// destroy the input.
void TQuarnel::replaceInput(const std::string& lockedName, const std::string& plainName, unsigned mode,
                            bool backupFirst, GuardState& state) {
    // The disk starts writing the output while it is read back; the flush then finds little to do.
    startWriteback(m_fileOut);
    LayerPeeler peeler(m_key2, m_key1);
    if (!peeler.matches(lockedName, plainName, [this](std::uint64_t n) { report(n); })) {
        throw VerificationFailed();
    }
    secureOutput(m_fileOut, static_cast<mode_t>(mode));
    if (backupFirst) {
        makeBackup();
    }
    state.destroying = true;
    if (m_security) {
        WipeFile(m_fileIn);
    }
    removeFile(m_fileIn);
}

void TQuarnel::failGuarded(const GuardState& state) {
    removeTemporaries();
    // Until the input is touched, a failure leaves things as they were: the input, no output.
    // Once the input is being destroyed, the verified output is all the user has.
    if (state.outputMade && !state.destroying) {
        removeQuietly(m_fileOut);
    }
    m_infoBox->Show(MsgInternalProblem);
}

void TQuarnel::makeBackup() {
    try {
        if (!isDirectory(m_backupDir)) {
            MakeDirPath(m_backupDir);
        }
        const std::string target = m_backupDir + m_backupFileName;
        // After a decode the output is the user's restored file: a backup aimed at the same name
        // would replace it with a copy of the locked input.
        std::error_code error;
        if (std::filesystem::equivalent(target, m_fileOut, error)) {
            return;
        }
        copyReplace(m_fileIn, target);
    } catch (const std::exception&) {
        // The backup is a convenience on top of an operation that keeps the user's data whole by
        // itself: its failure does not stop or fail the operation.
    }
}

void TQuarnel::WipeFile(const std::string& fileName) {
    // In place, without truncating: re-creating the file would free the old blocks with the data
    // still on them and write the zeros somewhere else.
    File file = File::openExisting(fileName);
    const std::uint64_t size = file.size();
    const std::vector<char> zeros(BlockSize, 0);
    for (std::uint64_t offset = 0; offset < size; offset += BlockSize) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(BlockSize, size - offset));
        file.writeAllAt(zeros.data(), n, offset);
        report(n);
    }
    file.sync();
    file.close();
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

void TQuarnel::removeTemporaries() noexcept {
    removeQuietly(TempFileName);
    removeQuietly(DummyFileName);
}

bool TQuarnel::isReservedName(const std::string& fileName) const {
    const std::string name = fileNamePart(fileName);
    if (name != TempFileName && name != DummyFileName) {
        return false;
    }
    std::error_code error;
    const bool here = std::filesystem::equivalent(directoryPart(fileName), ".", error);
    return here || error;
}

} // namespace tessel
