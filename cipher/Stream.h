// Moving a file's bytes through a transform into another file, in runs of whole blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "LockedHeader.h"

namespace tessel {

class File;

/// Reads and writes go in runs of whole blocks: large enough that the disk, not the number of
/// system calls, sets the pace, small enough that memory stays flat.
inline constexpr std::size_t kIoChunk = 35 * kBlockSize;
/// The wipe writes zeros in runs of this size.
inline constexpr std::size_t kWipeChunk = kBlockSize;

/// Transforms n bytes in place; offset counts the bytes that came before them.
using ChunkTransform = std::function<void(std::uint8_t* data, std::size_t n, std::uint64_t offset)>;
/// Told how many bytes were just moved.
using ChunkDone = std::function<void(std::uint64_t n)>;

/// Reads source from sourceOffset to its end, transforms every run and appends it to target.
/// With writeBehind the disk is asked to start on what was written every few dozen MiB, so the
/// flush that follows finds little left to do. Returns the number of bytes moved. Raises FileError.
std::uint64_t pump(File& source, std::uint64_t sourceOffset, File& target, const ChunkTransform& transform,
                   const ChunkDone& done, bool writeBehind);

/// Reads a and b from their offsets to their ends, transforms a's runs, and tells whether they
/// then hold the same bytes and end together. Raises FileError.
bool sameAfter(File& a, std::uint64_t aOffset, const ChunkTransform& transform, File& b, std::uint64_t bOffset,
               const ChunkDone& done);

} // namespace tessel
