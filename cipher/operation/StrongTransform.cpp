// The strong format's transform: the same phases around it as the fixed format's (hold the
// input, write an unnamed file, read it back, then name it), with keys from the password hash
// and chunks that prove their own integrity.
#include "operation/Transform.h"

#include "operation/OperationSupport.h"
#include "strong/StrongHeader.h"
#include "strong/StrongKeys.h"
#include "strong/StrongStream.h"

#include <cerrno>

namespace tessel {

using namespace detail;

namespace {

OperationResult damaged(const HeldInput& input, Reason reason) {
    return refused(QuarnelMessages::MsgDamaged, failureOf(Step::Check, input.shown, reason));
}

OperationResult noMemoryForKey(const StrongCost& cost) {
    return refused(QuarnelMessages::MsgNoMemoryForKey,
                   failureOf(Step::Check, {}, Reason::HashMemory, ENOMEM, {cost.memoryKiB / 1024, 0, 0}));
}

// Why a header can't be used, before any key is made from it; nothing when it can.
std::optional<OperationResult> headerRefusal(const HeldInput& input, const StrongHeader& header) {
    switch (header.problem()) {
    case StrongHeader::Problem::None:
        return std::nullopt;
    case StrongHeader::Problem::NotStrong:
    case StrongHeader::Problem::Damaged:
        return damaged(input, Reason::HeaderDamaged);
    case StrongHeader::Problem::Unknown:
        return refused(QuarnelMessages::MsgUnknownKind, failureOf(Step::Check, input.shown, Reason::UnknownVersion, 0,
                                                                  {header.bytes()[StrongHeader::VersionOffset], 0, 0}));
    case StrongHeader::Problem::TooCostly: {
        const StrongCost cost = header.cost();
        return refused(QuarnelMessages::MsgTooCostly,
                       failureOf(Step::Check, input.shown, Reason::TooCostly, 0,
                                 {cost.passes, cost.memoryKiB / 1024, header.bytes()[StrongHeader::ChunkLogOffset]}));
    }
    }
    return std::nullopt;
}

// What a strong file is written or read with: its header (for a new file without its stream
// header and checks yet), where its chunks are (read only), and the run's master key.
struct Keyed {
    StrongHeader header;
    std::optional<StrongLayout> layout;
    std::shared_ptr<const sodium::Secret> master;
};

// The header and master key of a new file, or those of the file read; the refusal where the
// header can't be used. Sizes and costs are judged from the header before any memory is taken
// for the key.
std::optional<OperationResult> keyFor(bool encoding, HeldInput& input, StrongKeyring& keyring, const StrongWords& words,
                                      const std::string& owner, Keyed& keyed) {
    if (encoding) {
        const auto run = keyring.forEncoding(words);
        if (!run) {
            return noMemoryForKey(keyring.cost());
        }
        StrongHeader::FileValue value{};
        sodium::random(value);
        keyed.header = StrongHeader::compose(run->cost, run->cipher, run->salt, value, owner);
        keyed.master = run->master;
        return std::nullopt;
    }
    const std::uint64_t size = input.state.size;
    if (size < StrongHeader::Size) {
        return damaged(input, Reason::CutInHeader);
    }
    input.file.readExactAt(keyed.header.bytes().data(), StrongHeader::Size, 0);
    if (auto refusal = headerRefusal(input, keyed.header)) {
        return refusal;
    }
    keyed.layout = StrongLayout::of(size, keyed.header);
    if (!keyed.layout) {
        return damaged(input, Reason::EndsInsideChunk);
    }
    keyed.master = keyring.forDecoding(words, keyed.header.salt(), keyed.header.cost());
    if (!keyed.master) {
        return noMemoryForKey(keyed.header.cost());
    }
    return std::nullopt;
}

// What Encode and Decode of a strong file work with once its keys are known and the new file is
// open.
struct StrongStage {
    StageWork& work;
    Keyed& keyed;
    const StrongFileKeys& keys;
    File& out;
    ChunkDone progress;

    // The failure where the new file doesn't give back what it should: the input changed, or the
    // disk gave other bytes than were written.
    OperationResult readBackFailed(const StrongRead& back) const {
        if (auto changed = changedWhileRead(work.input, work.encoding)) {
            return *changed;
        }
        // The verdict on the chunk read back says why the new file is not what was written.
        Failure failure = back.failure(Step::ReadBack, work.newFile->shown(), keyed.layout ? keyed.layout->chunks : 0);
        failure.because = failure.reason;
        failure.reason = Reason::NotGivenBack;
        return make(OperationResult::Kind::Failed, QuarnelMessages::MsgInternalProblem, failure);
    }
};

// Encode: the input sealed into the new file, then the new file as the disk gives it back: its
// header, every chunk opened with its keys, and the plain bytes the input's. A large file is read
// back on a second thread right behind the writing, so that the second pass of the cipher costs
// no time of its own.
std::optional<OperationResult> lockInto(const StrongStage& stage) {
    HeldInput& input = stage.work.input;
    File& out = stage.out;
    StrongHeader& header = stage.keyed.header;
    const std::uint64_t size = input.state.size;
    const std::uint64_t lockedSize = StrongLayout::lockedSize(size, header);
    stage.keyed.layout = StrongLayout::of(lockedSize, header);
    const auto readBack = [&](const ChunkDone& done, WrittenSoFar* written, const StrongSinks& sinks) {
        if (written != nullptr && !written->await(StrongHeader::Size)) {
            return StrongRead{StrongRead::Verdict::Short, 1, 0};
        }
        StrongHeader back;
        out.readExactAt(back.bytes().data(), StrongHeader::Size, 0);
        if (back.bytes() != header.bytes()) {
            return StrongRead{StrongRead::Verdict::Differs, 0, 0};
        }
        return strongUnlock(out, lockedSize, back, stage.keys, sinks, done, written);
    };
    StrongRead back;
    if (size < kReadBackBesideFrom) {
        strongLock(input.file, size, out, header, stage.keys, stage.progress);
        back = readBack(stage.progress, nullptr, StrongSinks{nullptr, &input.file, nullptr});
    } else {
        // What the chunks read back open to is held against the checksum of the plain bytes as
        // they were read, not against the input read again: the input is read from the disk once,
        // however little memory there is.
        stage.work.progress.begin(size + (stage.work.request.wipe ? size : 0));
        Integrity plainRead;
        Integrity givenBack;
        writeWithReaderBeside(
            [&](WrittenSoFar& written) {
                strongLock(input.file, size, out, header, stage.keys, stage.progress, &written, &plainRead);
            },
            [&](WrittenSoFar& written) {
                back = readBack([](std::uint64_t) {}, &written, StrongSinks{nullptr, nullptr, &givenBack});
            });
        if (back.verdict == StrongRead::Verdict::Whole && givenBack.record() != plainRead.record()) {
            back = StrongRead{StrongRead::Verdict::Differs, 0, 0};
        }
    }
    if (auto changed = changedWhileRead(input, true)) {
        return changed;
    }
    if (back.verdict != StrongRead::Verdict::Whole || out.size() != lockedSize) {
        return stage.readBackFailed(back);
    }
    return std::nullopt;
}

// Decode: every chunk opened is proof of what the plain bytes are; the new file read back must
// then hold exactly those, which their checksum tells without opening the chunks again. A large
// file is read back on a second thread right behind the writing.
std::optional<OperationResult> openInto(const StrongStage& stage) {
    HeldInput& input = stage.work.input;
    File& out = stage.out;
    const StrongHeader& header = stage.keyed.header;
    const StrongLayout& layout = *stage.keyed.layout;
    const std::uint64_t size = input.state.size;
    Integrity written;
    StrongRead read;
    IntegrityRecord back;
    if (layout.plainSize < kReadBackBesideFrom) {
        read = strongUnlock(input.file, size, header, stage.keys, StrongSinks{&out, nullptr, &written}, stage.progress);
        back = checksumOf(out, stage.progress);
    } else {
        stage.work.progress.begin(layout.plainSize + (stage.work.request.wipe ? size : 0));
        writeWithReaderBeside(
            [&](WrittenSoFar& soFar) {
                read = strongUnlock(input.file, size, header, stage.keys, StrongSinks{&out, nullptr, &written, &soFar},
                                    stage.progress);
            },
            [&](WrittenSoFar& soFar) {
                back = checksumOf(
                    out, [](std::uint64_t) {}, &soFar);
            });
    }
    if (auto changed = changedWhileRead(input, false)) {
        return changed;
    }
    if (read.verdict != StrongRead::Verdict::Whole) {
        return refused(QuarnelMessages::MsgDamaged, read.failure(Step::Check, input.shown, layout.chunks));
    }
    if (back != written.record()) {
        return stage.readBackFailed(StrongRead{StrongRead::Verdict::Differs, 0, 0});
    }
    // Every chunk's tag is the check: no checksum beside the file is needed.
    stage.work.result.integrity = OperationResult::Integrity::Checked;
    return std::nullopt;
}

class StrongTransform final : public Transform {
public:
    std::optional<OperationResult> write(StageWork& work) override;
};

} // namespace

std::optional<OperationResult> StrongTransform::write(StageWork& work) {
    const bool encoding = work.encoding;
    HeldInput& input = work.input;
    Request& request = work.request;
    if (!request.keyring) {
        request.keyring = std::make_shared<StrongKeyring>();
    }
    Keyed keyed;
    if (auto refusal = keyFor(encoding, input, *request.keyring, request.words, request.owner, keyed)) {
        return refusal;
    }
    const StrongFileKeys keys(*keyed.master, keyed.header.fileValue());
    if (!encoding && !keys.checksHeader(keyed.header)) {
        return refused(QuarnelMessages::MsgPasswordIncorrect);
    }

    work.progress.pollCancel();
    if (auto exists = existingOutput(work.output)) {
        return exists;
    }
    const std::uint64_t plainSize = encoding ? input.state.size : keyed.layout->plainSize;
    work.progress.begin(2 * plainSize + (request.wipe ? input.state.size : 0));
    File& out = work.newFile.emplace(NewFile::createIn(work.output.folder, work.output.name)).file();
    const StrongStage stage{work, keyed, keys, out, [&work](std::uint64_t n) {
                                work.progress.report(n);
                                work.progress.pollCancel();
                            }};
    if (auto ended = encoding ? lockInto(stage) : openInto(stage)) {
        return ended;
    }
    work.progress.pollCancel();
    out.takeAttributesOf(input.state);
    copyUserAttributes(input.file, out);
    return std::nullopt;
}

std::unique_ptr<Transform> strongTransform() {
    return std::make_unique<StrongTransform>();
}

} // namespace tessel
