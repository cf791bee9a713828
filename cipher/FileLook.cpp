#include "FileLook.h"

#include "files/Folder.h"
#include "fixed/LockedHeader.h"
#include "strong/StrongHeader.h"

#include <algorithm>
#include <array>
#include <exception>
#include <span>

namespace tessel {

FileLook lookAt(const Folder& folder, const std::string& name) noexcept {
    FileLook look;
    if (name.empty()) {
        return look;
    }
    try {
        // For reading and writing, as the status probe opens: a file we can't change can't be locked.
        File file = File::openAt(folder.descriptor(), name, folder.shown(name), true, true);
        look.size = file.openedState().size;
        // Enough for a strong file's header up to its owner, and for the fixed one's owner field.
        static_assert(StrongHeader::StreamHeaderOffset >= LockedHeader::MarkerSize + LockedHeader::OwnerFieldSize);
        std::array<std::uint8_t, StrongHeader::StreamHeaderOffset> start{};
        const std::size_t n = file.readAtLeast(start.data(), start.size(), start.size(), 0);
        if (n < LockedHeader::MarkerSize) {
            return look;
        }
        look.kind = lockedKindOf(std::span(start.data(), std::min(n, kKindBytes)));
        look.status = look.kind == LockedKind::None ? StatusFree : StatusLocked;
        if (look.kind == LockedKind::Strong && n == start.size()) {
            look.owner = strongOwnerOf(start);
        } else if (look.kind == LockedKind::Fixed && n >= LockedHeader::MarkerSize + LockedHeader::OwnerFieldSize) {
            look.owner = LockedHeader::ownerOf(start.data() + LockedHeader::MarkerSize);
        }
    } catch (const std::exception&) {
        look = FileLook{};
    }
    return look;
}

} // namespace tessel
