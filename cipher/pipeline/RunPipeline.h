// A large file's runs pass three stages, each on a thread of its own: read from one file, sealed
// or opened, written to the other. The disk's two calls and the cipher then overlap instead of
// adding up, while each stage still sees the runs one at a time and in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tessel {

/// The three stages of runPipeline. Each is given the slot (0 to slots - 1) its run is in; the
/// run in a slot stays there, untouched by the other stages, from its fetch until its delivery.
struct RunStages {
    /// Reads run number run (from 0) into slot; false where there is no such run, or reading
    /// stops before it.
    std::function<bool(std::size_t slot, std::uint64_t run)> fetch;
    /// Seals or opens the run in slot; false where it must not be delivered (the caller keeps why),
    /// which ends the pipeline once the runs before it are delivered.
    std::function<bool(std::size_t slot)> work;
    /// Writes out the run in slot; false ends the pipeline there.
    std::function<bool(std::size_t slot)> deliver;
};

/// Runs fetch and work on two threads of their own and deliver on this one, over up to slots
/// runs at once (at least 2). Ends once a stage says so or every run fetched is delivered. Where a
/// stage raises, the others stop at their next run and its first exception is raised here once
/// both threads have ended: a stage's buffers may go as soon as this returns.
void runPipeline(std::size_t slots, const RunStages& stages);

} // namespace tessel
