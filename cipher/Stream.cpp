#include "Stream.h"

#include "FileLayer.h"
#include "LockedHeader.h"

#include <cstring>
#include <memory>

namespace tessel {

namespace {

// How much written output is handed to the disk at a time.
constexpr std::uint64_t kWriteBehindRun = 32 * kIoChunk;

// A buffer for one run, not cleared: only the pages a small file touches are ever mapped, which
// is most of the cost of a small file otherwise.
std::unique_ptr<std::uint8_t[]> runBuffer() { return std::make_unique_for_overwrite<std::uint8_t[]>(kIoChunk); }

} // namespace

std::uint64_t pump(File& source, std::uint64_t sourceOffset, File& target, const ChunkTransform& transform,
                   const ChunkDone& done, bool writeBehind) {
    const auto buffer = runBuffer();
    std::uint64_t moved = 0;
    std::uint64_t handedToDisk = 0;
    while (const std::size_t n = source.readAt(buffer.get(), kIoChunk, sourceOffset + moved)) {
        transform(buffer.get(), n, moved);
        target.writeAll(buffer.get(), n);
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
    const auto fromA = runBuffer();
    const auto fromB = runBuffer();
    std::uint64_t compared = 0;
    for (;;) {
        const std::size_t n = a.readAt(fromA.get(), kIoChunk, aOffset + compared);
        if (b.readAt(fromB.get(), n == 0 ? 1 : n, bOffset + compared) != n) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        transform(fromA.get(), n, compared);
        if (std::memcmp(fromA.get(), fromB.get(), n) != 0) {
            return false;
        }
        compared += n;
        done(n);
    }
}

} // namespace tessel
