// The input destroyed: the last phase that touches a user's file, and the only one that does so
// on purpose.
#include "operation/Operation.h"

#include "files/Paths.h"
#include "operation/OperationSupport.h"
#include "pipeline/Stream.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace tessel {

using namespace detail;

namespace {

// The new file is named and on the disk whichever way the removal ends: a warning keeps it alone,
// a failure keeps the input (or what is left of it) beside it.
OperationResult ending(OperationResult ended, OperationResult::Kind kind, const char* message,
                       std::optional<Failure> failure, std::vector<Left> left) {
    ended.kind = kind;
    ended.message = message;
    ended.failure = std::move(failure);
    ended.left = std::move(left);
    return ended;
}

} // namespace

const char* Operation::changedMessage() const {
    return m_encoding ? QuarnelMessages::MsgChangedWhileEncoding : QuarnelMessages::MsgChangedWhileDecoding;
}

OperationResult Operation::failedKeepingBoth(const char* message, std::optional<Failure> failure,
                                             std::vector<Left> left) const {
    return ending(m_result, OperationResult::Kind::Failed, message, std::move(failure), std::move(left));
}

// The name goes aside first, to a name only we use, and is looked at there: whatever is renamed
// onto the input's name from now on is not touched. Only while it is the very file that was read,
// unchanged.
std::optional<OperationResult> Operation::moveAsideChecked() {
    HeldInput& input = m_input;
    NewFile& output = *m_newFile;
    if (const auto& hook = m_request.beforeDestroy) {
        hook();
    }
    const std::vector<Left> keptNote{{Left::What::BothKept, {}, {}},
                                     {Left::What::HoldsWhatWasRead, output.shown(), {}}};
    // Anything written to the held file since it was read is in no output.
    try {
        const FileState held = input.file.state();
        if (held.links == 0) {
            // Removed by somebody else, or replaced by a file renamed onto its name: either way
            // the name is not ours to touch any more, and the new file keeps what was read.
            if (input.folder.stateOf(input.name)) {
                return failedKeepingBoth(changedMessage(),
                                         changedFailure(Step::Remove, input.shown, Reason::Changed, Change::Replaced),
                                         keptNote);
            }
            return ending(m_result, OperationResult::Kind::DoneWithWarning, QuarnelMessages::MsgInputGone,
                          failureOf(Step::Remove, input.shown, Reason::None, ENOENT), {});
        }
        if (!held.sameFileUnchanged(input.state)) {
            return failedKeepingBoth(
                changedMessage(),
                changedFailure(Step::Remove, input.shown, Reason::Changed, held.changeSince(input.state)), keptNote);
        }
        m_aside = input.folder.moveAside(input.name);
    } catch (const FileError& error) {
        if (error.errorNumber() == ENOENT) {
            // Somebody else removed it: the new file, complete and named, is all there is now.
            return ending(m_result, OperationResult::Kind::DoneWithWarning, QuarnelMessages::MsgInputGone,
                          error.failure(), {});
        }
        // The name stays, so nothing was overwritten: leave things as they were before we started.
        return failedKeepingBoth(
            QuarnelMessages::MsgInternalProblem, error.failure(),
            output.unpublish()
                ? std::vector<Left>{{Left::What::Kept, input.shown, {}}, {Left::What::RemovedAgain, output.shown(), {}}}
                : std::vector<Left>{{Left::What::Kept, input.shown, {}},
                                    {Left::What::NotRemovedAgain, output.shown(), {}},
                                    {Left::What::BothThere, {}, {}}});
    }

    std::optional<FileState> atAside;
    try {
        atAside = input.folder.stateOf(m_aside);
    } catch (const FileError& error) {
        return putInputBack(error.failure());
    }
    // The rename itself changed the file's status time: identity and contents are what count here.
    if (!atAside || !atAside->sameFileSameData(input.state)) {
        // Another file (or this one, changed) had the name: give it back.
        return keepChanged(changedFailure(Step::Remove, input.shown, Reason::Changed,
                                          atAside ? atAside->changeSince(input.state) : Change::Moved),
                           false);
    }
    return std::nullopt;
}

// Gives the input its name back and removes ours: things as they were before we started.
OperationResult Operation::putInputBack(const Failure& failure) {
    HeldInput& input = m_input;
    NewFile& output = *m_newFile;
    std::vector<Left> left{{Left::What::Kept, input.shown, {}}};
    try {
        input.folder.renameNoReplace(m_aside, input.name);
    } catch (const FileError&) {
        left = {{Left::What::KeptAs, input.shown, input.folder.shown(m_aside)}};
    }
    if (output.unpublish()) {
        left.push_back({Left::What::RemovedAgain, output.shown(), {}});
    } else {
        left.push_back({Left::What::NotRemovedAgain, output.shown(), {}});
        left.push_back({Left::What::BothThere, {}, {}});
    }
    return failedKeepingBoth(QuarnelMessages::MsgInternalProblem, failure, left);
}

// The file at our name is not (or no longer) only what was read: it is kept where a user sees
// it. Not overwritten, it gets its own name back where that is free; overwritten, never that
// name (zeros under it would pass for the user's file), but one that says it changed.
OperationResult Operation::keepChanged(const Failure& cause, bool overwritten) {
    HeldInput& input = m_input;
    Failure failure = cause;
    failure.step = overwritten ? Step::Wipe : Step::Remove;
    const Left holds{Left::What::HoldsWhatWasRead, m_newFile->shown(), {}};
    if (!overwritten) {
        try {
            input.folder.renameNoReplace(m_aside, input.name);
            return failedKeepingBoth(changedMessage(), failure, {{Left::What::BothKept, {}, {}}, holds});
        } catch (const FileError&) {
            // The name was taken again meanwhile: leave it where a user sees it, and say so.
        }
    }
    const std::string suffix = overwritten ? ".changed" : ".kept";
    // Where the file went, then what it holds, then where what was read is.
    const auto note = [&](const std::string& where) {
        return std::vector<Left>{
            {overwritten ? Left::What::ChangedKeptAs : Left::What::HeldNameKeptAs, {}, input.folder.shown(where)},
            holds};
    };
    for (int attempt = 1; attempt <= KeptNameTries; ++attempt) {
        const std::string visible = input.name + suffix + (attempt > 1 ? "-" + std::to_string(attempt) : "");
        try {
            input.folder.renameNoReplace(m_aside, visible);
            return failedKeepingBoth(changedMessage(), failure, note(visible));
        } catch (const FileError& error) {
            if (error.errorNumber() != EEXIST) {
                break;
            }
        }
    }
    return failedKeepingBoth(changedMessage(), failure, note(m_aside));
}

// With Security the blocks are overwritten while our name leads to them, that name already on the
// disk (the folder was flushed since the move): a power cut leaves zeros only under our name,
// never under the user's. They are flushed before that name goes, so no removed input leaves its
// data in blocks set free.
std::optional<OperationResult> Operation::wipeAndRemove() {
    HeldInput& input = m_input;
    bool zerosWritten = false;
    if (m_request.wipe) {
        try {
            wipeInPlace(
                input.file, [this](std::uint64_t n) { m_progress.report(n); }, input.state.size, &zerosWritten);
            m_result.wiped = true;
        } catch (const FileError& error) {
            if (!zerosWritten) {
                // Not one zero was written: the input is whole, and is given back.
                return putInputBack(error.failure());
            }
            m_wipeFailure = error.failure();
        }
    }
    // Another program that holds the file open may have written to it meanwhile, and what it
    // wrote is in no output. After our zeros its size must still be what was read; without them
    // its data too. Looked at through the descriptor and through our name, just before the name goes.
    FileState before;
    try {
        before = input.file.state();
        // A writer in place leaves the size as it was: the zeros of a whole wipe, read back, tell
        // of it.
        const bool same = zerosWritten ? before.sameFile(input.state) && before.size == input.state.size &&
                                             (m_wipeFailure || holdsOnlyZeros(input.file, input.state.size))
                                       : before.sameFileSameData(input.state);
        if (!same) {
            return keepChanged(zerosWritten ? failureOf(Step::Wipe, input.shown, Reason::WrittenWhileOverwritten)
                                            : changedFailure(Step::Remove, input.shown, Reason::Changed,
                                                             before.changeSince(input.state)),
                               zerosWritten);
        }
        const std::optional<FileState> atAside = input.folder.stateOf(m_aside);
        if (!atAside || !atAside->sameFileUnchanged(before)) {
            return keepChanged(changedFailure(Step::Remove, input.shown, Reason::Changed,
                                              atAside ? atAside->changeSince(before) : Change::Moved),
                               zerosWritten);
        }
        input.folder.remove(m_aside);
    } catch (const FileError& error) {
        if (!zerosWritten) {
            return putInputBack(error.failure());
        }
        return keptOverwritten(error.failure());
    }
    // Written to as its name went: what was written then went with it. Not kept, but said.
    try {
        if (!input.file.state().sameFileSameData(before)) {
            return ending(
                m_result, OperationResult::Kind::Failed, changedMessage(),
                failureOf(Step::Remove, input.shown, Reason::WrittenAsRemoved),
                {{Left::What::WrittenWentWithIt, {}, {}}, {Left::What::HoldsWhatWasRead, m_newFile->shown(), {}}});
        }
    } catch (const FileError&) {
        // Removed: only the look after the removal failed.
    }
    m_result.kind = OperationResult::Kind::Done;
    return std::nullopt;
}

// Overwritten, throughout or in part, and still under our name: nothing to give back (zeros under
// the user's name would pass for the file), the new file holds the data now.
OperationResult Operation::keptOverwritten(const Failure& failure) const {
    const std::vector<Left> left{{m_wipeFailure ? Left::What::WhatIsLeftOfItInPart : Left::What::WhatIsLeftOfIt,
                                  m_input.folder.shown(m_aside),
                                  {}},
                                 {Left::What::HoldsItsData, m_newFile->shown(), {}}};
    return ending(m_result, OperationResult::Kind::DoneWithWarning,
                  m_wipeFailure ? QuarnelMessages::MsgPartlyWipedNotRemoved : QuarnelMessages::MsgWipedNotRemoved,
                  failure, left);
}

namespace detail {

void wipeInPlace(File& file, const std::function<void(std::uint64_t)>& report, std::uint64_t upTo, bool* zerosWritten) {
    // In place, without truncating: re-creating the file would free the old blocks with the data
    // still on them and write the zeros somewhere else. Only where the file holds data: a hole
    // has no blocks to clear, and zeros written there would take space (a sparse file can be far
    // larger than its disk). Only as far as upTo: what another program appended beyond it is
    // its own.
    const std::uint64_t size = std::min(file.size(), upTo);
    const std::vector<char> zeros(kWipeChunk, 0);
    std::uint64_t done = 0;
    for (auto range = file.dataRange(0); range && range->second > range->first && range->first < size;
         range = file.dataRange(range->second)) {
        const std::uint64_t end = std::min(range->second, size);
        report(range->first - done);
        for (std::uint64_t offset = range->first; offset < end; offset += kWipeChunk) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kWipeChunk, end - offset));
            if (zerosWritten != nullptr) {
                *zerosWritten = true;
            }
            file.writeAllAt(zeros.data(), n, offset);
            report(n);
        }
        done = end;
    }
    report(size - done);
    file.sync();
}

bool holdsOnlyZeros(File& file, std::uint64_t upTo) {
    std::vector<char> block(kIoChunk);
    for (auto range = file.dataRange(0); range && range->second > range->first && range->first < upTo;
         range = file.dataRange(range->second)) {
        const std::uint64_t end = std::min(range->second, upTo);
        for (std::uint64_t offset = range->first; offset < end;) {
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), end - offset));
            const std::size_t got = file.readAt(block.data(), want, offset);
            if (got == 0) {
                return true;
            }
            if (std::any_of(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got),
                            [](char c) { return c != 0; })) {
                return false;
            }
            offset += got;
        }
    }
    return true;
}

} // namespace detail

} // namespace tessel
