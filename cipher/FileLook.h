// One look at a file for a front end that shows its status: its status and why it can't be used,
// its kind and its owner, from one descriptor opened once.
#pragma once

#include "Quarnel.h"
#include "facts/Failure.h"
#include "operation/LockedKind.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tessel {

class Folder;

struct FileLook {
    /// StatusFree, StatusLocked or StatusInaccessible, judged as TQuarnel::GetFileStatus judges.
    std::uint8_t status = StatusInaccessible;
    LockedKind kind = LockedKind::None;
    /// The owner TQuarnel::ReadOwner would read; empty when the file isn't locked or is too short
    /// to hold one.
    std::optional<std::string> owner;
    /// The file's size when it was opened; 0 when it couldn't be.
    std::uint64_t size = 0;
    /// Why it is inaccessible, or why a locked file's owner could not be read.
    std::optional<Failure> cause;
};

/// Opens name in folder once (links followed, as the status probe follows them) and reads what
/// its first bytes say. Never raises and shows nothing.
FileLook lookAt(const Folder& folder, const std::string& name) noexcept;
/// The same for a path, relative to the current directory.
FileLook lookAt(const std::string& path) noexcept;

/// Whether anything (a file, a folder, a link) stands at name in folder, looked at without
/// following a link; a name that can't be looked at counts as taken.
bool nameTakenIn(const Folder& folder, const std::string& name) noexcept;

/// The name Encode gives the locked file of name: lockedNameOf(name) where that is free, else a
/// number before name's ending, "plan (2).txt.Tessel", "plan (3).txt.Tessel", ..., so Decode gives
/// the file its type back. A numbered name is passed over also where its plain name is taken:
/// that file may be locked to it next. The last one tried where all are taken (the operation
/// then refuses it).
std::string freeLockedName(const std::string& name, const std::function<bool(const std::string&)>& taken);

} // namespace tessel
