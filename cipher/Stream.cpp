#include "Stream.h"

#include "FileLayer.h"
#include "LockedHeader.h"

#include <array>
#include <cstring>
#include <memory>

namespace tessel {

namespace {

// How much written output is handed to the disk at a time.
constexpr std::uint64_t kWriteBehindRun = 32 * kIoChunk;

// The buffers for a run, not cleared: only the pages a small file touches are ever mapped. They
// are kept for the next file of the thread, since mapping fresh pages (and giving them back) for
// every file of a batch cost more than the small file's own work. Two at the most: one for each
// file that sameAfter compares.
std::uint8_t* runBuffer(std::size_t which) {
    thread_local std::array<std::unique_ptr<std::uint8_t[]>, 2> kept;
    if (!kept[which]) {
        kept[which] = std::make_unique_for_overwrite<std::uint8_t[]>(kIoChunk);
    }
    return kept[which].get();
}

} // namespace

std::uint64_t pump(File& source, std::uint64_t sourceOffset, File& target, const ChunkTransform& transform,
                   const ChunkDone& done, bool writeBehind) {
    std::uint8_t* const buffer = runBuffer(0);
    std::uint64_t moved = 0;
    std::uint64_t handedToDisk = 0;
    while (const std::size_t n = source.readAt(buffer, kIoChunk, sourceOffset + moved)) {
        transform(buffer, n, moved);
        target.writeAll(buffer, n);
        moved += n;
        if (writeBehind && moved - handedToDisk >= kWriteBehindRun) {
            // Ranges of the body; the few header bytes before it go with the final flush.
            target.startWriteback(handedToDisk, moved - handedToDisk);
            handedToDisk = moved;
        }
        done(n);
    }
    return moved;
}

bool sameAfter(File& a, std::uint64_t aOffset, const ChunkTransform& transform, File& b, std::uint64_t bOffset,
               const ChunkDone& done) {
    std::uint8_t* const fromA = runBuffer(0);
    std::uint8_t* const fromB = runBuffer(1);
    std::uint64_t compared = 0;
    for (;;) {
        const std::size_t n = a.readAt(fromA, kIoChunk, aOffset + compared);
        if (b.readAt(fromB, n == 0 ? 1 : n, bOffset + compared) != n) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        transform(fromA, n, compared);
        if (std::memcmp(fromA, fromB, n) != 0) {
            return false;
        }
        compared += n;
        done(n);
    }
}

} // namespace tessel
