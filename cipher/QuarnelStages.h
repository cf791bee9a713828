// What one Encode or Decode holds between its phases, for the component and for a batch that
// runs the same phases over many files. Not for front ends.
#pragma once

#include "FileLayer.h"
#include "Quarnel.h"

#include <optional>
#include <string>

namespace tessel {

// A name as the user gave it: the folder that holds it, opened once, and its last part.
struct TQuarnel::Place {
    Folder folder;
    std::string name;
    std::string shown() const { return folder.shown(name); }
};

// The input of one operation, held open from the first look at it to its destruction.
struct TQuarnel::HeldInput {
    Folder folder;
    std::string name;
    std::string shown;
    File file;
    FileState state;
    std::uint8_t status = StatusInaccessible;
    LockedKind kind = LockedKind::None;
    std::optional<Failure> whyInaccessible;
};

// An operation between its phases: once staged, the new file is complete, checked against the
// input and given its attributes, but neither flushed nor named, and the input is untouched.
struct TQuarnel::Staged {
    bool encoding = false;
    HeldInput input;
    std::optional<Place> backup;
    std::optional<Place> output;
    std::optional<NewFile> newFile;
    // What the operation comes to if every phase left succeeds.
    OperationResult result;
    // finishInput leaves the removed input open for the caller to close: closing it frees its
    // blocks, which a batch does on another thread.
    bool keepInputOpen = false;
    // Why overwriting the input before its removal failed; finishInput says so.
    std::optional<Failure> wipeFailure;
};

} // namespace tessel
