// The strong format's writer and reader inside an operation: the same phases as the fixed
// format's (hold the input, write an unnamed file, read it back, then name it), with keys from
// the password hash and chunks that prove their own integrity.
#include "Quarnel.h"

#include "FileLayer.h"
#include "OperationSupport.h"
#include "QuarnelStages.h"
#include "strong/StrongHeader.h"
#include "strong/StrongKeys.h"
#include "strong/StrongStream.h"

#include <cerrno>

namespace tessel {

using namespace detail;

namespace {

OperationResult damaged(const TQuarnel::HeldInput& input, std::string reason) {
    return refused(TQuarnel::MsgDamaged, Failure{Step::Check, input.shown, {}, 0, std::move(reason)});
}

OperationResult noMemoryForKey(const StrongCost& cost) {
    return refused(TQuarnel::MsgNoMemoryForKey,
                   Failure{Step::Check,
                           {},
                           {},
                           ENOMEM,
                           "the password hash needs " + std::to_string(cost.memoryKiB / 1024) + " MiB of memory"});
}

// Why a header can't be used, before any key is made from it; nothing when it can.
std::optional<OperationResult> headerRefusal(const TQuarnel::HeldInput& input, const StrongHeader& header) {
    switch (header.problem()) {
    case StrongHeader::Problem::None:
        return std::nullopt;
    case StrongHeader::Problem::NotStrong:
    case StrongHeader::Problem::Damaged:
        return damaged(input, "its header is damaged: the header's checksum does not match");
    case StrongHeader::Problem::Unknown:
        return refused(TQuarnel::MsgUnknownKind,
                       Failure{Step::Check,
                               input.shown,
                               {},
                               0,
                               "its header is of version " +
                                   std::to_string(header.bytes()[StrongHeader::VersionOffset]) +
                                   ", or names a key or cipher that this version does not know"});
    case StrongHeader::Problem::TooCostly: {
        const StrongCost cost = header.cost();
        return refused(TQuarnel::MsgTooCostly,
                       Failure{Step::Check,
                               input.shown,
                               {},
                               0,
                               "its key takes " + std::to_string(cost.passes) + " passes over " +
                                   std::to_string(cost.memoryKiB / 1024) + " MiB in chunks of 2^" +
                                   std::to_string(header.bytes()[StrongHeader::ChunkLogOffset]) +
                                   " bytes; Tessel allows " + std::to_string(StrongLimits::MinPasses) + " to " +
                                   std::to_string(StrongLimits::MaxPasses) + " passes over " +
                                   std::to_string(StrongLimits::MinMemoryKiB / 1024) + " to " +
                                   std::to_string(StrongLimits::MaxMemoryKiB / 1024) + " MiB"});
    }
    }
    return std::nullopt;
}

} // namespace

std::optional<OperationResult> TQuarnel::writeStrong(bool encoding, Staged& staged) {
    HeldInput& input = staged.input;
    OperationResult& result = staged.result;
    const Place& output = *staged.output;
    const std::uint64_t size = input.state.size;
    const StrongWords words{m_password1, m_password2, m_offSet2, m_offSet1};
    if (!m_keyring) {
        m_keyring = std::make_shared<StrongKeyring>();
    }

    StrongHeader header;
    std::optional<StrongLayout> layout;
    std::shared_ptr<const sodium::Secret> master;
    if (encoding) {
        const auto run = m_keyring->forEncoding(words);
        if (!run) {
            return noMemoryForKey(m_keyring->cost());
        }
        StrongHeader::FileValue value{};
        sodium::random(value);
        header = StrongHeader::compose(run->cost, run->salt, value, m_owner);
        master = run->master;
    } else {
        // Sizes and costs are judged from the header before any memory is taken for the key.
        if (size < StrongHeader::Size) {
            return damaged(input, "it is cut short: it ends inside its header");
        }
        input.file.readExactAt(header.bytes().data(), StrongHeader::Size, 0);
        if (auto refusal = headerRefusal(input, header)) {
            return refusal;
        }
        layout = StrongLayout::of(size, header.chunkSize());
        if (!layout) {
            return damaged(input, "it ends inside a chunk: it was cut short, or bytes were added to it");
        }
        master = m_keyring->forDecoding(words, header.salt(), header.cost());
        if (!master) {
            return noMemoryForKey(header.cost());
        }
    }
    const StrongFileKeys keys(*master, header.fileValue());
    if (!encoding && !keys.checksHeader(header)) {
        return refused(MsgPasswordIncorrect);
    }

    pollCancel();
    if (auto exists = existingOutput(output)) {
        return exists;
    }
    const std::uint64_t plainSize = encoding ? size : layout->plainSize;
    beginProgress(2 * plainSize + (m_security ? size : 0));
    const auto progress = [this](std::uint64_t n) {
        report(n);
        pollCancel();
    };
    File& out = staged.newFile.emplace(NewFile::createIn(output.folder, output.name)).file();
    const auto readBackFailed = [&](const StrongRead& back) -> OperationResult {
        if (auto changed = changedWhileRead(input, encoding)) {
            return *changed;
        }
        return make(OperationResult::Kind::Failed, MsgInternalProblem,
                    Failure{Step::ReadBack,
                            staged.newFile->shown(),
                            {},
                            0,
                            "the new file does not give back the input's bytes: " +
                                back.describe(layout ? layout->chunks : 0)});
    };
    if (encoding) {
        strongLock(input.file, size, out, header, keys, progress);
        if (auto changed = changedWhileRead(input, encoding)) {
            return changed;
        }
        // The new file as the disk gives it back: its header, every chunk opened with its keys,
        // and the plain bytes the input's.
        const std::uint64_t lockedSize = StrongLayout::lockedSize(size, header.chunkSize());
        layout = StrongLayout::of(lockedSize, header.chunkSize());
        StrongHeader written;
        out.readExactAt(written.bytes().data(), StrongHeader::Size, 0);
        const StrongRead back =
            written.bytes() == header.bytes() && out.size() == lockedSize
                ? strongUnlock(out, lockedSize, written, keys, StrongSinks{nullptr, &input.file, nullptr}, progress)
                : StrongRead{StrongRead::Verdict::Differs, 0, 0};
        if (back.verdict != StrongRead::Verdict::Whole) {
            return readBackFailed(back);
        }
    } else {
        // Every chunk opened is proof of what the plain bytes are; the new file read back must
        // then hold exactly those, which their checksum tells without opening the chunks again.
        Integrity written;
        const StrongRead read =
            strongUnlock(input.file, size, header, keys, StrongSinks{&out, nullptr, &written}, progress);
        if (auto changed = changedWhileRead(input, encoding)) {
            return changed;
        }
        if (read.verdict != StrongRead::Verdict::Whole) {
            return damaged(input, read.describe(layout->chunks));
        }
        if (!holdsChecksummed(out, written.record(), progress)) {
            return readBackFailed(StrongRead{StrongRead::Verdict::Differs, 0, 0});
        }
        // Every chunk's tag is the check: no checksum beside the file is needed.
        result.integrity = OperationResult::Integrity::Checked;
    }
    pollCancel();
    giveInputsAttributes(out, input.state);
    copyUserAttributes(input.file, out);
    return std::nullopt;
}

} // namespace tessel
