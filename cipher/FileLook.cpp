#include "FileLook.h"

#include "files/Folder.h"
#include "fixed/LockedHeader.h"
#include "operation/OperationSupport.h"
#include "strong/StrongHeader.h"

#include <algorithm>
#include <array>
#include <exception>
#include <span>

namespace tessel {

namespace {

// What the first bytes of an open file say.
FileLook readLook(File& file, const std::string& shown) {
    FileLook look;
    look.size = file.openedState().size;
    // Enough for a strong file's header up to its owner, and for the fixed one's owner field.
    static_assert(StrongHeader::StreamHeaderOffset >= LockedHeader::MarkerSize + LockedHeader::OwnerFieldSize);
    std::array<std::uint8_t, StrongHeader::StreamHeaderOffset> start{};
    const std::size_t n = file.readAtLeast(start.data(), start.size(), start.size(), 0);
    if (n < LockedHeader::MarkerSize) {
        look.cause = detail::tooShort(shown);
        return look;
    }
    look.kind = lockedKindOf(std::span(start.data(), std::min(n, kKindBytes)));
    look.status = look.kind == LockedKind::None ? StatusFree : StatusLocked;
    if (look.kind == LockedKind::Strong && n == start.size()) {
        look.owner = strongOwnerOf(start);
    } else if (look.kind == LockedKind::Fixed && n >= LockedHeader::MarkerSize + LockedHeader::OwnerFieldSize) {
        look.owner = LockedHeader::ownerOf(start.data() + LockedHeader::MarkerSize);
    }
    if (look.status == StatusLocked && !look.owner) {
        look.cause = failureOf(Step::Read, shown, Reason::EndsTooEarly);
    }
    return look;
}

// Whatever keeps us from reading the marker makes the file unusable for an operation.
template <typename Open> FileLook look(const std::string& shown, Open open) noexcept {
    try {
        if (shown.empty()) {
            FileLook none;
            none.cause = failureOf(Step::Open, {}, Reason::NoFileChosen);
            return none;
        }
        File file = open();
        return readLook(file, shown);
    } catch (const FileError& error) {
        FileLook failed;
        failed.cause = detail::explained(error.failure());
        return failed;
    } catch (const std::exception& error) {
        // Out of memory for a name: nothing more precise to say.
        FileLook failed;
        failed.cause = failureOf(Step::Open, shown, Reason::Library);
        failed.cause->text = error.what();
        return failed;
    }
}

} // namespace

FileLook lookAt(const Folder& folder, const std::string& name) noexcept {
    // For reading and writing, as the status probe opens: a file we can't change can't be locked.
    return look(name.empty() ? name : folder.shown(name),
                [&] { return File::openAt(folder.descriptor(), name, folder.shown(name), true, true); });
}

FileLook lookAt(const std::string& path) noexcept {
    return look(path, [&] { return File::openExisting(path); });
}

bool nameTakenIn(const Folder& folder, const std::string& name) noexcept {
    try {
        return folder.stateOf(name).has_value();
    } catch (const std::exception&) {
        return true;
    }
}

std::string freeLockedName(const std::string& name, const std::function<bool(const std::string&)>& taken) {
    // Enough to step past the copies a user keeps; beyond that the user names the file.
    constexpr int MaxNumbered = 99;
    std::string candidate = lockedNameOf(name);
    if (!taken(candidate)) {
        return candidate;
    }
    // A leading dot starts a hidden name, not an ending.
    const std::size_t dot = name.rfind('.');
    const bool hasEnding = dot != std::string::npos && dot > 0;
    const std::string stem = hasEnding ? name.substr(0, dot) : name;
    const std::string ending = hasEnding ? name.substr(dot) : std::string();
    for (int n = 2; n <= MaxNumbered; ++n) {
        std::string plain = stem;
        plain.append(" (").append(std::to_string(n)).append(")").append(ending);
        candidate = lockedNameOf(plain);
        if (!taken(candidate) && !taken(plain)) {
            break;
        }
    }
    return candidate;
}

} // namespace tessel
