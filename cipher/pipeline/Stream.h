// Moving a file's bytes through a transform into another file, in runs of whole blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>

#include "fixed/LockedHeader.h"

namespace tessel {

class WrittenSoFar;

class File;

/// Reads and writes go in runs of whole blocks: large enough that the disk, not the number of
/// system calls, sets the pace, small enough that memory stays flat.
inline constexpr std::size_t kIoChunk = 35 * kBlockSize;
/// The wipe writes zeros in runs of this size.
inline constexpr std::size_t kWipeChunk = kBlockSize;
/// A pump's length that reads the source until it ends.
inline constexpr std::uint64_t kToTheEnd = std::numeric_limits<std::uint64_t>::max();
/// The most a pump writes in front of the first run, in the same write.
inline constexpr std::size_t kMaxPrefix = 64;

/// Transforms n bytes in place; offset counts the bytes that came before them.
using ChunkTransform = std::function<void(std::uint8_t* data, std::size_t n, std::uint64_t offset)>;
/// Told how many bytes were just moved.
using ChunkDone = std::function<void(std::uint64_t n)>;

struct PumpOptions {
    /// How many bytes to move; kToTheEnd reads until the source ends. With a length taken from
    /// the source's status, no call is spent to find its end: a source that ends early stops the
    /// pump short, and the caller learns that it grew or shrank from its status afterwards.
    std::uint64_t length = kToTheEnd;
    /// Written in front of the first run (at most kMaxPrefix bytes), in the same write.
    std::span<const std::uint8_t> prefix;
    /// Ask the disk to start on what was written every few dozen MiB, so the flush that follows
    /// finds little left to do.
    bool writeBehind = false;
    /// Told how far target is written from its start (a target that started empty), for a
    /// reader that follows the writing on another thread.
    WrittenSoFar* written = nullptr;
};

struct Pumped {
    std::uint64_t moved = 0;
    /// The source's bytes as read, before the transform, when a known length came in one run:
    /// whoever checks the result against the source needs not read a small file again. Valid
    /// until the next pump on this thread.
    std::span<const std::uint8_t> source;
};

/// Reads source from sourceOffset, transforms every run and appends it to target. Raises FileError.
Pumped pump(File& source, std::uint64_t sourceOffset, File& target, const ChunkTransform& transform,
            const ChunkDone& done, const PumpOptions& options = {});

/// Bytes of a compared range that the caller holds already, instead of reading them again.
struct KnownBytes {
    std::span<const std::uint8_t> a;
    std::span<const std::uint8_t> b;
};

/// Reads length bytes of a and of b from their offsets (or takes those given in known),
/// transforms a's runs, and tells whether they then hold the same bytes, and whether each file
/// read ends right there. Raises FileError.
bool sameAfter(File& a, std::uint64_t aOffset, const ChunkTransform& transform, File& b, std::uint64_t bOffset,
               std::uint64_t length, const ChunkDone& done, const KnownBytes& known = {});

} // namespace tessel
