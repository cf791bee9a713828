#include "Stream.h"

#include "FileLayer.h"
#include "LockedHeader.h"

#include <cstring>
#include <vector>

namespace tessel {

namespace {

// How much written output is handed to the disk at a time.
constexpr std::uint64_t kWriteBehindRun = 32 * kIoChunk;

} // namespace

std::uint64_t pump(File& source, std::uint64_t sourceOffset, File& target, const ChunkTransform& transform,
                   const ChunkDone& done, bool writeBehind) {
    std::vector<std::uint8_t> buffer(kIoChunk);
    std::uint64_t moved = 0;
    std::uint64_t handedToDisk = 0;
    while (const std::size_t n = source.readAt(buffer.data(), buffer.size(), sourceOffset + moved)) {
        transform(buffer.data(), n, moved);
        target.writeAll(buffer.data(), n);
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
    std::vector<std::uint8_t> fromA(kIoChunk);
    std::vector<std::uint8_t> fromB(kIoChunk);
    std::uint64_t compared = 0;
    for (;;) {
        const std::size_t n = a.readAt(fromA.data(), fromA.size(), aOffset + compared);
        if (b.readAt(fromB.data(), n == 0 ? 1 : n, bOffset + compared) != n) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        transform(fromA.data(), n, compared);
        if (std::memcmp(fromA.data(), fromB.data(), n) != 0) {
            return false;
        }
        compared += n;
        done(n);
    }
}

} // namespace tessel
