// One look at a file for a front end that shows its status: its status and why it can't be used,
// its kind and its owner, from one descriptor opened once.
#pragma once

#include "Quarnel.h"
#include "facts/Failure.h"
#include "operation/LockedKind.h"

#include <cstdint>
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

} // namespace tessel
