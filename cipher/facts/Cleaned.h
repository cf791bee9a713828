// What a run cleaned up after a run of ours that is gone, as a fact for the words unit.
#pragma once

#include <string>

namespace tessel {

struct Cleaned {
    enum class What {
        /// A locked copy under a hidden name (a new file not yet named, or a locked input moved
        /// aside): removed.
        LockedCopyRemoved,
        /// Plain bytes under a hidden name (an input moved aside, or an opened file not yet
        /// named), perhaps cut short or overwritten in part: overwritten with zeros, then removed.
        PlainCopyWiped,
    };
    What what = What::LockedCopyRemoved;
    /// How messages name the hidden file.
    std::string shown;
    /// How messages name the whole copy beside it.
    std::string whole;
};

} // namespace tessel
