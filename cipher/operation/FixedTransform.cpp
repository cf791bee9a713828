// The fixed format's transform: two layers of the body cipher, written in one stream, with the
// checksum kept beside the locked file.
#include "operation/Transform.h"

#include "operation/OperationSupport.h"

#include "fixed/BodyCipher.h"
#include "pipeline/ReaderBeside.h"
#include "pipeline/Stream.h"
#include "strong/StrongStream.h"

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

LockedHeader composeHeader(const Request& request, std::string_view key) {
    return LockedHeader::compose(composeOwnerField(request.owner, request.filler), key);
}

// The checksum stored beside a locked file being opened, judged by its length before anything
// else of the file: one cut short is damaged, not a riddle. The refusal where it is.
std::optional<OperationResult> readStoredChecksum(HeldInput& input, OperationResult& result,
                                                  std::optional<IntegrityRecord>& stored) {
    const StoredIntegrity record = storedIntegrity(input.file);
    stored = record.record;
    if (record.unreadable != Reason::None) {
        result.integrity = OperationResult::Integrity::Unreadable;
        result.failure = failureOf(Step::Check, input.shown, record.unreadable);
    }
    if (stored && stored->length != input.state.size) {
        return refused(QuarnelMessages::MsgDamaged, lengthDiffers(input.shown, input.state.size, *stored));
    }
    return std::nullopt;
}

// The two headers of a locked file being opened, each layer's key checked before anything is
// written. A check that fails on a file whose checksum no longer matches is the damage speaking,
// not the key words.
std::optional<OperationResult> readHeaders(const Request& request, HeldInput& input,
                                           const std::optional<IntegrityRecord>& stored, LockedHeader& inner,
                                           LockedHeader& outer) {
    const auto wrongKeyWords = [&] {
        if (stored && !checksumMatches(input.file, *stored)) {
            return refused(QuarnelMessages::MsgDamaged, checksumDiffers(input.shown));
        }
        return refused(QuarnelMessages::MsgPasswordIncorrect);
    };
    // A note that starts with the marker but can't hold both headers: refused for what it is,
    // not as a read that failed.
    if (input.state.size < LockedHeader::BothHeaders) {
        return refused(QuarnelMessages::MsgTooShortToOpen,
                       failureOf(Step::Check, input.shown, Reason::TooShortToOpen, 0,
                                 {input.state.size, LockedHeader::BothHeaders, 0}));
    }
    std::array<std::uint8_t, LockedHeader::BothHeaders> headers{};
    input.file.readExactAt(headers.data(), headers.size(), 0);
    std::copy_n(headers.begin(), LockedHeader::Size, outer.bytes().begin());
    std::copy_n(headers.begin() + LockedHeader::Size, LockedHeader::Size, inner.bytes().begin());
    if (!outer.checksKey(request.key2)) {
        return wrongKeyWords();
    }
    TwoLayers(inner, outer).unlockInnerHeader(inner);
    if (!inner.checksKey(request.key1)) {
        return wrongKeyWords();
    }
    return std::nullopt;
}

// Whether the new locked file starts with the headers meant (a file still being written is waited
// for until they are written).
bool headersAsMeant(File& out, const TwoLayers& layers, const LockedHeader& inner, const LockedHeader& outer,
                    WrittenSoFar* written) {
    if (written != nullptr && !written->await(LockedHeader::BothHeaders)) {
        return false;
    }
    std::array<std::uint8_t, LockedHeader::BothHeaders> headers{};
    out.readExactAt(headers.data(), headers.size(), 0);
    LockedHeader readOuter;
    LockedHeader readInner;
    std::copy_n(headers.begin(), LockedHeader::Size, readOuter.bytes().begin());
    std::copy_n(headers.begin() + LockedHeader::Size, LockedHeader::Size, readInner.bytes().begin());
    layers.unlockInnerHeader(readInner);
    return readOuter.bytes() == outer.bytes() && readInner.bytes() == inner.bytes();
}

// Whether a small file's new file gives back what was read, once it is written: Encode's own
// headers as meant, and the locked body, unlocked, the plain bytes (what the input gave is still
// at hand; the new file is always read).
bool readBackMatches(bool encoding, File& input, File& out, const TwoLayers& layers, const LockedHeader& inner,
                     const LockedHeader& outer, std::uint64_t plainSize, const Pumped& pumped,
                     const ChunkDone& progress) {
    File& locked = encoding ? out : input;
    File& plain = encoding ? input : out;
    if (encoding && !headersAsMeant(out, layers, inner, outer, nullptr)) {
        return false;
    }
    KnownBytes known;
    (encoding ? known.b : known.a) = pumped.source;
    return sameAfter(
        locked, LockedHeader::BothHeaders,
        [&layers](std::uint8_t* data, std::size_t n, std::uint64_t offset) { layers.unlock(data, n, offset); }, plain,
        0, plainSize, progress, known);
}

// Both headers as they stand at the start of the locked file.
std::array<std::uint8_t, LockedHeader::BothHeaders> lockedHeaders(const TwoLayers& layers, const LockedHeader& inner,
                                                                  const LockedHeader& outer) {
    LockedHeader lockedInner = inner;
    layers.lockInnerHeader(lockedInner);
    std::array<std::uint8_t, LockedHeader::BothHeaders> headers{};
    std::copy(outer.bytes().begin(), outer.bytes().end(), headers.begin());
    std::copy(lockedInner.bytes().begin(), lockedInner.bytes().end(), headers.begin() + LockedHeader::Size);
    return headers;
}

// The files and layers of one transform, and how many plain bytes it moves.
struct Body {
    bool encoding;
    File& input;
    File& out;
    const TwoLayers& layers;
    const LockedHeader& inner;
    const LockedHeader& outer;
    std::uint64_t plainSize;
};

// What writing the body came to: the pump's account and, for a file read back beside the writing,
// whether the new file gives back the input's bytes (otherwise that is asked once it is written).
struct Written {
    Pumped pumped;
    std::optional<bool> readBack;
};

// Writes the new file's headers (encode) and body, the checksum updated with the locked bytes.
Written writeBody(const Body& body, std::span<const std::uint8_t> headers, Integrity& checksum, StageWork& work,
                  const ChunkDone& progress) {
    const bool encoding = body.encoding;
    File& input = body.input;
    File& out = body.out;
    const TwoLayers& layers = body.layers;
    const std::uint64_t plainSize = body.plainSize;
    // plain: the checksum of the plain bytes as the writer has them, where it is kept.
    const auto pumpAll = [&](WrittenSoFar* written, Integrity* plain) {
        if (encoding) {
            return pump(
                input, 0, out,
                [&layers, &checksum, plain](std::uint8_t* data, std::size_t n, std::uint64_t offset) {
                    if (plain != nullptr) {
                        plain->update(data, n);
                    }
                    layers.lock(data, n, offset);
                    checksum.update(data, n);
                },
                progress, PumpOptions{plainSize, headers, true, written});
        }
        return pump(
            input, LockedHeader::BothHeaders, out,
            [&layers, &checksum, plain](std::uint8_t* data, std::size_t n, std::uint64_t offset) {
                checksum.update(data, n);
                layers.unlock(data, n, offset);
                if (plain != nullptr) {
                    plain->update(data, n);
                }
            },
            progress, PumpOptions{plainSize, {}, true, written});
    };
    Written written;
    if (plainSize < kReadBackBesideFrom) {
        written.pumped = pumpAll(nullptr, nullptr);
        return written;
    }
    // A large file is read back on a second thread right behind the writing, and what the new
    // file gives back is held against the checksum of the plain bytes the writer had: the input
    // is read from the disk once, however little memory there is. The reader has layers of its
    // own, which make their tables as they go.
    work.progress.begin(plainSize + (work.request.wipe ? work.input.state.size : 0));
    const TwoLayers readLayers(body.inner, body.outer);
    Integrity plainWritten;
    std::optional<IntegrityRecord> givenBack;
    writeWithReaderBeside([&](WrittenSoFar& soFar) { pumpAll(&soFar, &plainWritten); },
                          [&](WrittenSoFar& soFar) {
                              const ChunkDone unseen = [](std::uint64_t) {};
                              if (!encoding) {
                                  givenBack = checksumOf(out, unseen, &soFar);
                              } else if (headersAsMeant(out, readLayers, body.inner, body.outer, &soFar)) {
                                  givenBack = checksumOf(
                                      out, unseen, &soFar, LockedHeader::BothHeaders,
                                      [&readLayers](std::uint8_t* data, std::size_t n, std::uint64_t offset) {
                                          readLayers.unlock(data, n, offset);
                                      });
                              }
                          });
    written.readBack = givenBack == plainWritten.record();
    return written;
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
    std::optional<NewFile>& newFile = work.newFile;
    const Request& request = work.request;
    const std::uint64_t size = input.state.size;

    // The checksum of the locked file's bytes, kept beside it: Encode stores the one of what
    // it writes, Decode compares the one stored with what it reads.
    Integrity checksum;
    std::optional<IntegrityRecord> stored;
    LockedHeader inner;
    LockedHeader outer;
    if (encoding) {
        inner = composeHeader(request, request.key1);
        outer = composeHeader(request, request.key2);
    } else if (auto refusal = readStoredChecksum(input, result, stored)) {
        return refusal;
    } else if (auto wrong = readHeaders(request, input, stored, inner, outer)) {
        return wrong;
    }
    const TwoLayers layers(inner, outer);
    // The headers as they stand in the locked file, which begin its checksum.
    const auto headers = lockedHeaders(layers, inner, outer);
    checksum.update(headers.data(), headers.size());

    if (auto exists = existingOutput(work.output)) {
        return exists;
    }
    work.progress.pollCancel();
    newFile.emplace(NewFile::createIn(work.output.folder, work.output.name));
    File& out = newFile->file();
    const ChunkDone progress = [&work](std::uint64_t n) {
        work.progress.report(n);
        work.progress.pollCancel();
    };
    // The body is read as long as the input was when it was opened: changedWhileRead below
    // tells whether it grew or shrank meanwhile.
    const std::uint64_t plainSize = encoding ? size : size - std::min<std::uint64_t>(size, LockedHeader::BothHeaders);
    const auto [pumped, readBack] =
        writeBody({encoding, input.file, out, layers, inner, outer, plainSize}, headers, checksum, work, progress);
    if (auto changed = changedWhileRead(input, encoding)) {
        return changed;
    }

    if (stored && compareIntegrity(checksum.record(), *stored) != IntegrityVerdict::Match) {
        return refused(QuarnelMessages::MsgDamaged, checksumDiffers(input.shown));
    }
    if (!encoding && result.integrity != OperationResult::Integrity::Unreadable) {
        result.integrity = stored ? OperationResult::Integrity::Checked : OperationResult::Integrity::Unchecked;
    }

    // A small file is read back now, after the checks above, as it was written: on this thread.
    const bool same =
        readBack ? *readBack
                 : readBackMatches(encoding, input.file, out, layers, inner, outer, plainSize, pumped, progress);
    if (!same) {
        if (auto changed = changedWhileRead(input, encoding)) {
            return changed;
        }
        return make(OperationResult::Kind::Failed, QuarnelMessages::MsgInternalProblem,
                    failureOf(Step::ReadBack, newFile->shown(), Reason::NotGivenBack));
    }

    work.progress.pollCancel();
    out.takeAttributesOf(input.state);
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
