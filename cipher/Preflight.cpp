/*
 * Looks for reasons to refuse an Encode or Decode before it writes. The component's own Precheck
 * comes first, then for a decode the input's length, then the output's name; the first refusal is
 * returned. Relative paths start from the given base folder, or from the current directory without
 * one. A pass holds only for the moment of looking, as files can change afterwards.
 */
#include "Preflight.h"

#include "Quarnel.h"
#include "files/FileLayer.h"
#include "files/Paths.h"

#include <array>
#include <cerrno>

namespace tessel {

namespace {

OperationResult refusedFor(const char* message, Failure failure) {
    OperationResult result;
    result.kind = OperationResult::Kind::Refused;
    result.message = message;
    result.failure = std::move(failure);
    return result;
}

// With base at "/home", "sub/a.txt" opens "sub" from base and passes "/home/sub" as its path; an
// absolute folder is passed unchanged.
Folder folderOf(const Folder& base, const std::string& path) {
    if (path.find('/') == std::string::npos) {
        return base.duplicate();
    }
    const std::string dir = directoryPart(path);
    return Folder::open(&base, dir, dir.front() == '/' ? dir : joinPath(base.path(), dir));
}

std::optional<OperationResult> inputTooShort(const Folder& base, const std::string& input) {
    const Folder folder = folderOf(base, input);
    const std::string name = fileNamePart(input);
    const std::optional<FileState> state = folder.stateOf(name);
    // Only the fixed format starts with the marker; the strong one has a header of its own.
    std::array<std::uint8_t, LockedHeader::MarkerSize> marker{};
    // A short read leaves zeros in the array, so the count is tested before the marker is
    // compared.
    const bool fixed = folder.peek(name, marker.data(), marker.size()) == marker.size() &&
                       LockedHeader::startsWithMarker(marker.data());
    // Exactly BothHeaders bytes is long enough; one byte fewer is refused.
    if (fixed && state && state->size < LockedHeader::BothHeaders) {
        return refusedFor(MsgTooShortToOpen, failureOf(Step::Check, folder.shown(name), Reason::TooShortToOpen, 0,
                                                       {state->size, LockedHeader::BothHeaders, 0}));
    }
    return std::nullopt;
}

std::optional<OperationResult> outputUnusable(const Folder& base, const std::string& output) {
    const std::string name = fileNamePart(output);
    // "out/" leaves an empty name, and "." and ".." are folders, so none can name a new file.
    if (output.empty() || output.back() == '/' || name == "." || name == "..") {
        return refusedFor(TQuarnel::MsgInternalProblem, failureOf(Step::Name, output, Reason::NamesNoFile));
    }
    const Folder folder = folderOf(base, output);
    try {
        if (folder.stateOf(name)) {
            return refusedFor(TQuarnel::MsgInternalProblem,
                              failureOf(Step::Name, folder.shown(name), Reason::Exists, EEXIST));
        }
    } catch (const FileError& error) {
        // The failed look was made for the output's name, so it is reported under that step; a
        // folder that folderOf can't open keeps its own step.
        Failure failure = error.failure();
        failure.step = Step::Name;
        return refusedFor(TQuarnel::MsgInternalProblem, failure);
    }
    return std::nullopt;
}

} // namespace

OperationResult Preflight(TQuarnel& quarnel, char action, const Folder* base) {
    OperationResult checked = quarnel.Precheck(action);
    if (!checked.ok()) {
        return checked;
    }
    try {
        const Folder here = base ? base->duplicate() : Folder::current();
        if (action == 'd') {
            if (auto refusal = inputTooShort(here, quarnel.File_In())) {
                return *refusal;
            }
        }
        if (auto refusal = outputUnusable(here, quarnel.File_Out())) {
            return *refusal;
        }
    } catch (const FileError& error) {
        // A folder on the way that can't be opened: the operation would fail there before writing.
        return refusedFor(TQuarnel::MsgInternalProblem, error.failure());
    }
    // Precheck's result is handed back rather than a fresh one, so a warning it carries reaches
    // the caller.
    return checked;
}

} // namespace tessel
