// The fixed format's transform: two layers of the body cipher, written in one stream, with the
// checksum kept beside the locked file.
#include "Transform.h"

#include "OperationSupport.h"

#include "BodyCipher.h"
#include "Stream.h"

#include <algorithm>
#include <array>

namespace tessel {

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

LockedHeader composeHeader(TQuarnel& quarnel, const ByteString& key) {
    quarnel.ComposeOwnerField();
    return LockedHeader::compose(quarnel.OwnerField(), key);
}

class FixedTransform final : public Transform {
public:
    std::optional<OperationResult> write(StageWork& work) override;
};

} // namespace

// The fixed format's two layers, written in one stream.
std::optional<OperationResult> FixedTransform::write(StageWork& work) {
    const bool encoding = work.encoding;
    HeldInput& input = work.input;
    OperationResult& result = work.result;
    const Place& output = work.output;
    std::optional<NewFile>& newFile = work.newFile;
    TQuarnel& quarnel = work.quarnel;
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
            return refused(TQuarnel::MsgDamaged, lengthDiffers(input.shown, input.state.size, *stored));
        }
    }

    LockedHeader inner;
    LockedHeader outer;
    if (encoding) {
        inner = composeHeader(quarnel, quarnel.FKey1());
        outer = composeHeader(quarnel, quarnel.FKey2());
    } else {
        // Both layers' key checks come from the two headers, before anything is written. A
        // check that fails on a file whose checksum no longer matches is the damage speaking,
        // not the key words.
        const auto wrongKeyWords = [&] {
            if (stored && !checksumMatches(input.file, *stored)) {
                return refused(TQuarnel::MsgDamaged, checksumDiffers(input.shown));
            }
            return refused(TQuarnel::MsgPasswordIncorrect);
        };
        std::array<std::uint8_t, LockedHeader::BothHeaders> headers{};
        input.file.readExactAt(headers.data(), headers.size(), 0);
        std::copy_n(headers.begin(), LockedHeader::Size, outer.bytes().begin());
        std::copy_n(headers.begin() + LockedHeader::Size, LockedHeader::Size, inner.bytes().begin());
        if (!outer.checksKey(quarnel.FKey2())) {
            return wrongKeyWords();
        }
        TwoLayers(inner, outer).unlockInnerHeader(inner);
        if (!inner.checksKey(quarnel.FKey1())) {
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

    if (auto exists = existingOutput(output)) {
        return exists;
    }
    work.progress.pollCancel();
    newFile.emplace(NewFile::createIn(output.folder, output.name));
    File& out = newFile->file();
    const auto progress = [&work](std::uint64_t n) {
        work.progress.report(n);
        work.progress.pollCancel();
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
        return refused(TQuarnel::MsgDamaged, checksumDiffers(input.shown));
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
            OperationResult::Kind::Failed, TQuarnel::MsgInternalProblem,
            Failure{Step::ReadBack, newFile->shown(), {}, 0, "the new file does not give back the input's bytes"});
    }

    work.progress.pollCancel();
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

std::unique_ptr<Transform> fixedTransform() {
    return std::make_unique<FixedTransform>();
}

} // namespace tessel
