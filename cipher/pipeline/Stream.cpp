#include "pipeline/Stream.h"

#include "files/FileLayer.h"
#include "fixed/LockedHeader.h"
#include "pipeline/PerThread.h"
#include "pipeline/ReaderBeside.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace tessel {

namespace {

// How much written output is handed to the disk at a time.
constexpr std::uint64_t kWriteBehindRun = 32 * kIoChunk;
// How far a writer followed by a reader may go ahead of it: what lies between is read back from
// memory, which a smaller cache than the file still holds.
constexpr std::uint64_t kReaderLead = 16 * kIoChunk;

// A run buffer has room for a pump's prefix in front of the run and for the byte read past its
// end that tells whether a file ends there.
constexpr std::size_t kRunBufferSize = kMaxPrefix + kIoChunk + 1;

enum class RunBuffer : std::size_t { Pump, Compare, SourceKept };

// The buffers for a run, not cleared: only the pages a small file touches are ever mapped. They
// are kept for the next file of the thread, since mapping fresh pages (and giving them back) for
// every file of a batch cost more than the small file's own work: one for each file sameAfter
// compares, and a copy of what pump read from a small source.
std::uint8_t* runBuffer(RunBuffer which) {
    auto& kept = perThread<std::array<std::unique_ptr<std::uint8_t[]>, 3>>();
    auto& buffer = kept[static_cast<std::size_t>(which)];
    if (!buffer) {
        buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kRunBufferSize);
    }
    return buffer.get();
}

} // namespace

Pumped pump(File& source, std::uint64_t sourceOffset, File& target, const ChunkTransform& transform,
            const ChunkDone& done, const PumpOptions& options) {
    if (options.prefix.size() > kMaxPrefix) {
        throw std::logic_error("pump: prefix longer than kMaxPrefix");
    }
    std::uint8_t* const run = runBuffer(RunBuffer::Pump) + kMaxPrefix;
    const bool toTheEnd = options.length == kToTheEnd;
    const bool keepSource = !toTheEnd && options.length <= kIoChunk;
    std::span<const std::uint8_t> prefix = options.prefix;
    Pumped pumped;
    std::uint64_t handedToDisk = 0;
    std::uint64_t awaitedWriteback = 0;
    std::uint64_t written = 0;
    while (toTheEnd || pumped.moved < options.length) {
        const std::size_t want =
            toTheEnd ? kIoChunk
                     : static_cast<std::size_t>(std::min<std::uint64_t>(kIoChunk, options.length - pumped.moved));
        if (options.written != nullptr && written > kReaderLead) {
            options.written->awaitReader(written - kReaderLead);
        }
        const std::size_t n = source.readAt(run, want, sourceOffset + pumped.moved);
        if (n == 0) {
            break;
        }
        if (keepSource) {
            std::uint8_t* const copy = runBuffer(RunBuffer::SourceKept);
            std::memcpy(copy, run, n);
            pumped.source = {copy, n == options.length ? n : 0};
        }
        transform(run, n, pumped.moved);
        std::uint8_t* const from = run - prefix.size();
        std::copy(prefix.begin(), prefix.end(), from);
        target.writeAll(from, prefix.size() + n);
        written += prefix.size() + n;
        prefix = {};
        pumped.moved += n;
        if (options.written != nullptr) {
            options.written->advance(written);
        }
        if (options.writeBehind && pumped.moved - handedToDisk >= kWriteBehindRun) {
            // Ranges of the body; the few header bytes before it go with the final flush.
            target.startWriteback(handedToDisk, pumped.moved - handedToDisk);
            if (options.written != nullptr) {
                // Followed by a reader, the file is large: what was handed to the disk before is
                // waited for, so that written pages don't fill the memory and push out those
                // still to be read.
                target.awaitWriteback(awaitedWriteback, handedToDisk - awaitedWriteback);
                awaitedWriteback = handedToDisk;
            }
            handedToDisk = pumped.moved;
        }
        done(n);
        if (n < want) {
            // readAt stops short only where the file ends.
            break;
        }
    }
    if (!prefix.empty()) {
        target.writeAll(prefix.data(), prefix.size());
        if (options.written != nullptr) {
            options.written->advance(written + prefix.size());
        }
    }
    return pumped;
}

bool sameAfter(File& a, std::uint64_t aOffset, const ChunkTransform& transform, File& b, std::uint64_t bOffset,
               std::uint64_t length, const ChunkDone& done, const KnownBytes& known) {
    std::uint8_t* const fromA = runBuffer(RunBuffer::Pump);
    std::uint8_t* const fromB = runBuffer(RunBuffer::Compare);
    // The bytes of one file for a run: given, or read; the last run asks for a byte more, which
    // must not be there.
    const auto fetch = [length](File& file, std::uint64_t offset, std::span<const std::uint8_t> given,
                                std::uint8_t* into, std::uint64_t at, std::size_t n) {
        if (given.data() != nullptr && given.size() == length) {
            std::memcpy(into, given.data() + at, n);
            return true;
        }
        const bool last = at + n == length;
        return file.readAtLeast(into, last ? std::max<std::size_t>(n, 1) : n, last ? n + 1 : n, offset + at) == n;
    };
    std::uint64_t compared = 0;
    do {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kIoChunk, length - compared));
        if (!fetch(a, aOffset, known.a, fromA, compared, n) || !fetch(b, bOffset, known.b, fromB, compared, n)) {
            return false;
        }
        transform(fromA, n, compared);
        if (std::memcmp(fromA, fromB, n) != 0) {
            return false;
        }
        compared += n;
        done(n);
    } while (compared < length);
    return true;
}

} // namespace tessel
