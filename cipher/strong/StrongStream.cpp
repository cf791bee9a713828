/*
 * Turns plain bytes into a locked body and back, and works out from sizes alone where the chunks
 * lie. Locking and unlocking set up the cipher, then pass files of at least kPipelinedFrom plain
 * bytes to the pipeline and take smaller ones on the calling thread, a run at a time through the
 * functions of StrongRuns.h. Those loops and checksumOf borrow the same per-thread buffers, so
 * none of them may run inside another on one thread. Runs already delivered stay delivered when a
 * later one fails, so the caller has to look at the returned verdict or byte count.
 */
#include "strong/StrongStream.h"

#include "strong/StrongRuns.h"

#include "files/FileLayer.h"
#include "pipeline/PerThread.h"
#include "pipeline/RunPipeline.h"
#include "secure/Sodium.h"
#include "strong/ChunkCipher.h"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace tessel {

using namespace chunks;

namespace {

// The buffers of a run, kept for the thread's next file. Plain bytes live in guarded memory that
// stays out of core dumps; the sealed ones need no such care.
struct RunBuffers {
    sodium::Secret plain;
    sodium::Secret compared;
    std::vector<std::uint8_t> sealed;

    // The buffers grow and never shrink: after a file with large chunks, a later one may get more
    // room than it needs. The lock and unlock loops therefore take their run size from the chunk
    // size, not from the buffers.
    static RunBuffers& forChunks(std::size_t chunkSize) {
        RunBuffers& kept = perThread<RunBuffers>();
        const std::size_t plainSize = chunksPerRun(chunkSize) * chunkSize;
        // plain and compared are replaced together, which keeps compared exactly one byte longer;
        // checksumOf relies on that.
        if (kept.plain.size() < plainSize) {
            kept.plain = sodium::Secret(plainSize);
            kept.compared = sodium::Secret(plainSize + 1);
        }
        // Counted with the largest overhead, so the size holds for whichever cipher the header
        // names.
        const std::size_t sealedSize =
            StrongHeader::Size + chunksPerRun(chunkSize) * (chunkSize + StrongHeader::MaxChunkOverhead);
        if (kept.sealed.size() < sealedSize) {
            kept.sealed.resize(sealedSize);
        }
        return kept;
    }
};

} // namespace

std::optional<StrongLayout> StrongLayout::of(std::uint64_t fileSize, std::size_t chunkSize, std::size_t overhead) {
    // The least a locked file holds is the header and one empty chunk. This also keeps the
    // subtraction below from wrapping.
    if (fileSize < StrongHeader::Size + overhead) {
        return std::nullopt;
    }
    const std::uint64_t body = fileSize - StrongHeader::Size;
    const std::uint64_t unit = chunkSize + overhead;
    // With chunks of 100 and an overhead of 16, a body of 298 is 2 full units of 116 and a rest of
    // 66: 3 chunks, 250 plain bytes. A body of 248 leaves a rest of 16, a third chunk with nothing
    // in it, and is refused.
    const std::uint64_t full = body / unit;
    const std::uint64_t rest = body % unit;
    if (rest == 0) {
        return StrongLayout{full, full * chunkSize};
    }
    // A last chunk holds 1 to C bytes; only an empty file's one chunk is empty. One plain file has
    // one locked form of a given chunk size.
    if (rest < overhead || (rest == overhead && full > 0)) {
        return std::nullopt;
    }
    return StrongLayout{full + 1, full * chunkSize + (rest - overhead)};
}

std::optional<StrongLayout> StrongLayout::of(std::uint64_t fileSize, const StrongHeader& header) {
    return of(fileSize, header.chunkSize(), header.chunkOverhead());
}

std::uint64_t StrongLayout::lockedSize(std::uint64_t plainSize, std::size_t chunkSize, std::size_t overhead) {
    // Rounds up: 250 bytes in chunks of 100 make 3 chunks. An empty file counts as one, as
    // strongLock seals one for it.
    const std::uint64_t chunks = plainSize == 0 ? 1 : (plainSize + chunkSize - 1) / chunkSize;
    return StrongHeader::Size + plainSize + chunks * overhead;
}

std::uint64_t StrongLayout::lockedSize(std::uint64_t plainSize, const StrongHeader& header) {
    return lockedSize(plainSize, header.chunkSize(), header.chunkOverhead());
}

std::uint64_t strongLock(File& source, std::uint64_t plainSize, File& target, StrongHeader& header,
                         const StrongFileKeys& keys, const ChunkDone& done, WrittenSoFar* writtenSoFar,
                         Integrity* plainRead) {
    // The header must be complete before the first run: sealRun copies its bytes to the output and
    // binds chunk 0 to them, so a later change would not match what was sealed.
    const std::unique_ptr<ChunkSealer> sealer = ChunkSealer::start(header, keys.streamKey());
    keys.signHeader(header);
    header.seal();
    if (plainSize >= kPipelinedFrom) {
        return lockPipelined(source, plainSize, target, header, *sealer, done, writtenSoFar, plainRead);
    }

    const std::size_t chunkSize = header.chunkSize();
    RunBuffers& buffers = RunBuffers::forChunks(chunkSize);
    const std::size_t runPlain = chunksPerRun(chunkSize) * chunkSize;
    std::uint64_t read = 0;
    std::uint64_t written = 0;
    WriteBehind behind(&target);
    // An empty file still gets its one chunk, marked as the last.
    do {
        // Comes to 0 only for an empty file, whose single pass reads nothing and still seals a
        // chunk.
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(runPlain, plainSize - read));
        const std::size_t n = want == 0 ? 0 : source.readAtLeast(buffers.plain.data(), want, want, read);
        if (n < want) {
            // The source ended early: what was read is not the file, and the caller will say so.
            return read + n;
        }
        if (plainRead != nullptr) {
            plainRead->update(buffers.plain.data(), n);
        }
        const std::size_t bytes =
            sealRun(*sealer, header, buffers.plain.data(), n, read, plainSize, buffers.sealed.data());
        target.writeAll(buffers.sealed.data(), bytes);
        // Counts sealed bytes, the header among them, since writtenSoFar and behind measure the
        // target; read counts plain bytes.
        written += bytes;
        if (writtenSoFar != nullptr) {
            writtenSoFar->advance(written);
        }
        read += n;
        behind.wrote(written);
        done(n);
    } while (read < plainSize);
    return read;
}

Failure StrongRead::failure(Step step, const std::string& shown, std::uint64_t chunks) const {
    // In the order of the verdicts.
    static constexpr std::array<Reason, 6> reasons{
        Reason::None,           Reason::ChunkDamaged, Reason::ChunkNotMarkedLast,
        Reason::ChunkAfterLast, Reason::EndsInChunk,  Reason::ChunkDiffers};
    // The verdict is the index into the table, so a new verdict needs its reason at the same
    // place.
    return failureOf(step, shown, reasons.at(static_cast<std::size_t>(verdict)), 0, {chunk, chunks, 0});
}

StrongRead strongUnlock(File& source, std::uint64_t sourceSize, const StrongHeader& header, const StrongFileKeys& keys,
                        const StrongSinks& sinks, const ChunkDone& done, WrittenSoFar* written) {
    const std::size_t chunkSize = header.chunkSize();
    const std::optional<StrongLayout> layout = StrongLayout::of(sourceSize, header);
    if (!layout) {
        // Callers are to have checked the size, so this is a programming error and not a verdict
        // about the file.
        throw std::logic_error("strongUnlock: a size no chunk ends at");
    }
    const std::unique_ptr<ChunkOpener> opener = ChunkOpener::start(header, keys.streamKey());
    if (!opener) {
        return StrongRead{StrongRead::Verdict::BadChunk, 1, 0};
    }
    if (layout->plainSize >= kPipelinedFrom) {
        return unlockPipelined(source, sourceSize, header, *layout, *opener, sinks, done, written);
    }

    RunBuffers& buffers = RunBuffers::forChunks(chunkSize);
    const std::size_t unit = chunkSize + header.chunkOverhead();
    const std::uint64_t perRun = chunksPerRun(chunkSize);
    WriteBehind behind(sinks.target);
    std::uint64_t offset = StrongHeader::Size;
    std::uint64_t moved = 0;
    for (std::uint64_t chunk = 0; chunk < layout->chunks;) {
        const std::uint64_t count = std::min(perRun, layout->chunks - chunk);
        // Only the file's last chunk can be short, so the bytes left in the source cut the last
        // run alone.
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count * unit, sourceSize - offset));
        if (!readRun(source, written, buffers.sealed.data(), want, offset)) {
            // Names the first chunk of the run, though the missing bytes may belong to a later
            // one.
            return StrongRead{StrongRead::Verdict::Short, chunk + 1, moved};
        }
        std::size_t plainBytes = 0;
        const StrongRead opened = openRun(*opener, header, buffers.sealed.data(), want, chunk, layout->chunks,
                                          buffers.plain.data(), plainBytes);
        if (opened.verdict != StrongRead::Verdict::Whole) {
            return opened;
        }
        // Moved on before the delivery: chunk is now the run's last chunk counted from 1, and
        // equals layout->chunks on the last run. moved has to wait until after it, as deliverRun
        // needs the bytes before this run.
        chunk += count;
        if (auto differs = deliverRun(sinks, buffers.plain.data(), plainBytes, moved, chunk, chunk == layout->chunks,
                                      buffers.compared.data(), behind)) {
            return *differs;
        }
        offset += want;
        moved += plainBytes;
        done(plainBytes);
    }
    return StrongRead{StrongRead::Verdict::Whole, 0, moved};
}

IntegrityRecord checksumOf(File& file, const ChunkDone& done, WrittenSoFar* written, std::uint64_t from,
                           const ChunkTransform& transform) {
    RunBuffers& buffers = RunBuffers::forChunks(std::size_t{1} << StrongHeader::DefaultChunkLog);
    const std::size_t run = buffers.plain.size();
    Integrity checksum;
    std::uint64_t offset = from;
    bool ended = written == nullptr;
    while (true) {
        // With a run of 100, a finished file of 200 bytes is asked for 101 and gives 101, so it
        // goes on; the next read gives 100, and the loop ends without an empty pass. While the
        // writing goes on, a full run is waited for and no extra byte asked.
        ended = ended || !written->await(offset + run);
        // Once the writing has ended, a byte more than the run tells whether the file goes on.
        const std::size_t asked = ended ? run + 1 : run;
        // Read into compared because it has room for the extra byte. That byte is left out of used
        // and read again with the next run.
        const std::size_t got = file.readAtLeast(buffers.compared.data(), asked, asked, offset);
        const std::size_t used = std::min(got, run);
        if (transform) {
            // Changes the bytes in place, so the checksum is that of the transformed bytes.
            transform(buffers.compared.data(), used, offset - from);
        }
        checksum.update(buffers.compared.data(), used);
        offset += used;
        if (written != nullptr) {
            written->consumed(offset);
        }
        done(used);
        // A file shorter than written said can only end the reading: its checksum will tell.
        if (ended ? got <= run : got < run) {
            break;
        }
    }
    return checksum.record();
}

} // namespace tessel
