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

// The input is destroyed last, and only while it is the very file that was read, unchanged:
// everything up to the removal of its name.
std::optional<OperationResult> Operation::destroyInput() {
    HeldInput& input = m_input;
    NewFile& output = *m_newFile;
    if (const auto& hook = m_request.beforeDestroy) {
        hook();
    }
    const char* changed =
        m_encoding ? QuarnelMessages::MsgChangedWhileEncoding : QuarnelMessages::MsgChangedWhileDecoding;
    const std::string keptNote = "both were kept, and " + noteName(output.shown()) + " holds what was read";
    // The new file is named and on the disk whichever way this ends: a warning keeps it alone, a
    // failure keeps the input beside it.
    const auto ending = [this](OperationResult::Kind kind, const char* message, std::optional<Failure> failure,
                               std::string note) {
        OperationResult ended = m_result;
        ended.kind = kind;
        ended.message = message;
        ended.failure = std::move(failure);
        ended.note = std::move(note);
        return ended;
    };
    const auto warn = [&ending](const char* message, std::optional<Failure> failure, std::string note = {}) {
        return ending(OperationResult::Kind::DoneWithWarning, message, std::move(failure), std::move(note));
    };
    const auto failNamingKept = [&ending](const char* message, std::optional<Failure> failure, std::string note) {
        return ending(OperationResult::Kind::Failed, message, std::move(failure), std::move(note));
    };

    // Anything written to the held file since it was read is in no output.
    std::string aside;
    try {
        const FileState held = input.file.state();
        if (held.links == 0) {
            // Removed by somebody else, or replaced by a file renamed onto its name: either way
            // the name is not ours to touch any more, and the new file keeps what was read.
            if (input.folder.stateOf(input.name)) {
                return failNamingKept(
                    changed, changedFailure(Step::Remove, input.shown, Reason::Changed, Change::Replaced), keptNote);
            }
            return warn(QuarnelMessages::MsgInputGone, failureOf(Step::Remove, input.shown, Reason::None, ENOENT));
        }
        if (!held.sameFileUnchanged(input.state)) {
            return failNamingKept(
                changed, changedFailure(Step::Remove, input.shown, Reason::Changed, held.changeSince(input.state)),
                keptNote);
        }
        // The name goes aside first, to a name only we use, and is looked at there: whatever is
        // renamed onto the input's name from now on is not touched.
        aside = input.folder.moveAside(input.name);
    } catch (const FileError& error) {
        if (error.errorNumber() == ENOENT) {
            // Somebody else removed it: the new file, complete and named, is all there is now.
            return warn(QuarnelMessages::MsgInputGone, error.failure());
        }
        // The name stays, so nothing was overwritten: leave things as they were before we started.
        return failNamingKept(
            QuarnelMessages::MsgInternalProblem, error.failure(),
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
        return failNamingKept(QuarnelMessages::MsgInternalProblem, error.failure(), note);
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
        const Failure what = changedFailure(Step::Remove, input.shown, Reason::Changed,
                                            atAside ? atAside->changeSince(input.state) : Change::Moved);
        try {
            input.folder.renameNoReplace(aside, input.name);
            return failNamingKept(changed, what, keptNote);
        } catch (const FileError&) {
            // The name was taken again meanwhile: leave it where a user sees it, and say so.
        }
        for (int attempt = 1; attempt <= KeptNameTries; ++attempt) {
            const std::string visible = input.name + ".kept" + (attempt > 1 ? "-" + std::to_string(attempt) : "");
            try {
                input.folder.renameNoReplace(aside, visible);
                return failNamingKept(changed, what,
                                      "the file that had its name was kept as " +
                                          noteName(input.folder.shown(visible)) + ", and " + noteName(output.shown()) +
                                          " holds what was read");
            } catch (const FileError& error) {
                if (error.errorNumber() != EEXIST) {
                    break;
                }
            }
        }
        return failNamingKept(changed, what,
                              "the file that had its name was kept as " + noteName(input.folder.shown(aside)) +
                                  ", and " + noteName(output.shown()) + " holds what was read");
    }

    // With Security the blocks are overwritten while a name of ours still leads to them, and
    // flushed, before that name goes: a kill leaves at most this one input part overwritten under
    // that name, never a removed input whose blocks still hold its data.
    if (m_request.wipe) {
        try {
            wipeInPlace(input.file, [this](std::uint64_t n) { m_progress.report(n); });
            m_result.wiped = true;
        } catch (const FileError& error) {
            m_wipeFailure = error.failure();
        }
    }
    try {
        input.folder.remove(aside);
    } catch (const FileError& error) {
        if (!m_request.wipe) {
            return undo(error);
        }
        // Overwritten, or partly: nothing to give back, the new file holds the data now.
        return warn(QuarnelMessages::MsgWipedNotRemoved, error.failure(),
                    noteName(input.folder.shown(aside)) + " is what is left of it, and " + noteName(output.shown()) +
                        " holds its data");
    }
    m_result.kind = OperationResult::Kind::Done;
    return std::nullopt;
}

namespace detail {

void wipeInPlace(File& file, const std::function<void(std::uint64_t)>& report) {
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

} // namespace detail

} // namespace tessel
