/*
 * Locks and unlocks file bodies in runs of about 1 MiB, each run being a row of separately sealed
 * chunks. The sizes are settled first by StrongLayout, and the place of the last chunk found there
 * must agree with the mark sealed into that chunk, which shows cut or extended files. WrittenSoFar
 * lets a second thread read a file back while the first still writes it: the writer reports its
 * total after each run, and the reader waits for the bytes it needs. Buffers belong to the thread
 * and are reused from file to file.
 */
#include "strong/StrongStream.h"

#include "FileLayer.h"
#include "strong/ChunkCipher.h"
#include "strong/Sodium.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <thread>

namespace tessel {

namespace {

// A run of chunks is read and written at once: about as much as the fixed format moves a call.
constexpr std::size_t kRunPlain = std::size_t{1} << 20;
// How much written output is handed to the disk at a time.
constexpr std::uint64_t kWriteBehindRun = 32ull << 20;

// 64 KiB chunks go 16 to a run. A 4 MiB chunk is larger than a run, and the 0 from the division is
// raised to 1.
std::size_t chunksPerRun(std::size_t chunkSize) {
    return std::max<std::size_t>(1, kRunPlain / chunkSize);
}

// The buffers of a run, kept for the thread's next file. Plain bytes live in guarded memory that
// stays out of core dumps; the sealed ones need no such care.
struct RunBuffers {
    sodium::Secret plain;
    // One byte longer than plain, so that a read can ask for a byte past the run to see whether a
    // file goes on.
    sodium::Secret compared;
    std::vector<std::uint8_t> sealed;

    // The buffers only grow. Their contents last until the thread's next use of them, so two
    // operations must not be interleaved on one thread; a reader on a thread of its own gets its
    // own set.
    static RunBuffers& forChunks(std::size_t chunkSize) {
        thread_local RunBuffers kept;
        const std::size_t plainSize = chunksPerRun(chunkSize) * chunkSize;
        if (kept.plain.size() < plainSize) {
            kept.plain = sodium::Secret(plainSize);
            kept.compared = sodium::Secret(plainSize + 1);
        }
        // Room for the header too, which goes out in one write with the first run, and for the
        // larger of the two chunk overheads, so that either cipher fits.
        const std::size_t sealedSize =
            StrongHeader::Size + chunksPerRun(chunkSize) * (chunkSize + StrongHeader::MaxChunkOverhead);
        if (kept.sealed.size() < sealedSize) {
            kept.sealed.resize(sealedSize);
        }
        return kept;
    }
};

} // namespace

// Finds the chunk count and plain size from the file size alone. With 64 KiB chunks and an
// overhead of 17, a file of 100195 bytes has a body of 100034: one full unit of 65553 and a rest
// of 34481, so 2 chunks and 65536 + 34464 = 100000 plain bytes.
std::optional<StrongLayout> StrongLayout::of(std::uint64_t fileSize, std::size_t chunkSize, std::size_t overhead) {
    if (fileSize < StrongHeader::Size + overhead) {
        return std::nullopt;
    }
    const std::uint64_t body = fileSize - StrongHeader::Size;
    const std::uint64_t unit = chunkSize + overhead;
    const std::uint64_t full = body / unit;
    const std::uint64_t rest = body % unit;
    if (rest == 0) {
        return StrongLayout{full, full * chunkSize};
    }
    // A rest too small to hold even a chunk's overhead can't be a chunk, and the subtraction below
    // would wrap.
    if (rest < overhead) {
        return std::nullopt;
    }
    return StrongLayout{full + 1, full * chunkSize + (rest - overhead)};
}

std::optional<StrongLayout> StrongLayout::of(std::uint64_t fileSize, const StrongHeader& header) {
    return of(fileSize, header.chunkSize(), header.chunkOverhead());
}

// An empty file still takes one chunk, so that there is something to carry the end mark: 161 + 0 +
// 17 = 178 bytes. For 100000 plain bytes it is 161 + 100000 + 2 * 17 = 100195.
std::uint64_t StrongLayout::lockedSize(std::uint64_t plainSize, std::size_t chunkSize, std::size_t overhead) {
    const std::uint64_t chunks = plainSize == 0 ? 1 : (plainSize + chunkSize - 1) / chunkSize;
    return StrongHeader::Size + plainSize + chunks * overhead;
}

std::uint64_t StrongLayout::lockedSize(std::uint64_t plainSize, const StrongHeader& header) {
    return lockedSize(plainSize, header.chunkSize(), header.chunkOverhead());
}

// n is the total written so far, not an addition to it. The lock is let go before the waiters are
// woken, so they don't wake only to wait for it.
void WrittenSoFar::advance(std::uint64_t n) {
    {
        const std::lock_guard lock(m_mutex);
        m_written = n;
    }
    m_changed.notify_all();
}

// Must be called even when the writing failed, or a reader waiting for more bytes would never
// wake.
void WrittenSoFar::end() {
    {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_changed.notify_all();
}

// The end of writing wakes the wait but doesn't decide the answer: if writing ended at 80 bytes,
// waiting for 80 gives true and waiting for 100 gives false.
bool WrittenSoFar::await(std::uint64_t n) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_written >= n || m_ended; });
    return m_written >= n;
}

// write runs on the calling thread and read on a new one. If write throws, its exception is the
// one that goes on, after the reader has been joined. The counter and the exception slot are
// declared before the thread so that they outlive it.
void writeWithReaderBeside(const std::function<void(WrittenSoFar&)>& write,
                           const std::function<void(WrittenSoFar&)>& read) {
    WrittenSoFar written;
    std::exception_ptr readFailed;
    std::jthread reader([&] {
        try {
            read(written);
        } catch (...) {
            // Raised on the writer's thread, once the reader has ended.
            readFailed = std::current_exception();
        }
    });
    {
        // Ends the writing from a destructor, so that it also happens when write throws; otherwise
        // the join could wait forever for a reader stuck in await().
        const struct EndWriting {
            WrittenSoFar& written;
            ~EndWriting() { written.end(); }
        } endWriting{written};
        write(written);
    }
    // The join has to come before readFailed is looked at, as the reader may set it up to its very
    // end.
    reader.join();
    if (readFailed) {
        std::rethrow_exception(readFailed);
    }
}

// Returns the plain bytes read from source. A result below plainSize means that target lacks its
// last chunk and can't be used as a locked file.
std::uint64_t strongLock(File& source, std::uint64_t plainSize, File& target, StrongHeader& header,
                         const StrongFileKeys& keys, const ChunkDone& done, WrittenSoFar* writtenSoFar) {
    // The order of these three steps is fixed: the key check covers the stream header and the
    // checksum covers the key check, so each must be final before the next is made.
    const std::unique_ptr<ChunkSealer> sealer = ChunkSealer::start(header, keys.streamKey());
    keys.signHeader(header);
    header.seal();

    const std::size_t chunkSize = header.chunkSize();
    RunBuffers& buffers = RunBuffers::forChunks(chunkSize);
    const std::size_t runPlain = chunksPerRun(chunkSize) * chunkSize;
    std::uint64_t moved = 0;
    std::uint64_t written = 0;
    std::uint64_t handedToDisk = 0;
    bool first = true;
    bool ended = false;
    while (!ended) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(runPlain, plainSize - moved));
        const std::size_t n = want == 0 ? 0 : source.readAtLeast(buffers.plain.data(), want, want, moved);
        if (n < want) {
            // The source ended early: what was read is not the file, and the caller will say so.
            return moved + n;
        }
        std::uint8_t* out = buffers.sealed.data();
        if (first) {
            out = std::copy(header.bytes().begin(), header.bytes().end(), out);
        }
        // The second condition lets an empty file through exactly once, for a single empty chunk
        // marked as last.
        for (std::size_t at = 0; at < n || (first && n == 0); at += chunkSize) {
            const std::size_t size = std::min(chunkSize, n - at);
            // With 100000 plain bytes in 64 KiB chunks, the first ends at 65536 and isn't last;
            // the second holds 34464, reaches 100000 and is. A file of exactly 65536 bytes ends
            // with its first chunk, with no empty one after it.
            const bool last = moved + at + size == plainSize;
            // The first chunk is sealed together with the whole header, so it opens only beside
            // the same header bytes. That is why the header must not change from here on.
            const std::span<const std::uint8_t> ad =
                first ? std::span<const std::uint8_t>(header.bytes()) : std::span<const std::uint8_t>();
            out += sealer->seal(out, buffers.plain.data() + at, size, ad, last);
            first = false;
            ended = last;
            if (last) {
                break;
            }
        }
        const auto bytes = static_cast<std::size_t>(out - buffers.sealed.data());
        target.writeAll(buffers.sealed.data(), bytes);
        written += bytes;
        // Reported only after writeAll() has returned, so that a reader beside never waits for
        // less than it then reads.
        if (writtenSoFar != nullptr) {
            writtenSoFar->advance(written);
        }
        moved += n;
        // Each stretch starts where the previous one stopped, so no byte is handed over twice; a
        // tail shorter than 32 MiB is not handed over here.
        if (written - handedToDisk >= kWriteBehindRun) {
            target.startWriteback(handedToDisk, written - handedToDisk);
            handedToDisk = written;
        }
        done(n);
    }
    return moved;
}

// Chunks are counted from one here. For Differs, chunk 0 stands for a finding that isn't tied to
// any chunk.
std::string StrongRead::describe(std::uint64_t chunks) const {
    const std::string which = "chunk " + std::to_string(chunk) + " of " + std::to_string(chunks);
    switch (verdict) {
    case Verdict::Whole:
        return "it is whole";
    case Verdict::BadChunk:
        return which + " is damaged: it does not open with its key";
    case Verdict::EndsEarly:
        return "it is cut short: " + which + " should be its last and is not marked so";
    case Verdict::DataAfterEnd:
        return "something follows its end: " + which + " is marked as the last";
    case Verdict::Short:
        return "it ends early, in " + which;
    case Verdict::Differs:
        return chunk == 0 ? std::string("its bytes are not those that were written")
                          : "the plain bytes of " + which + " are not those of the file compared with";
    }
    return {};
}

// A run's plain bytes go to the sinks only after all its chunks have opened and the comparison, if
// asked for, has passed. Earlier runs may already be in the target when a later one fails, so the
// target counts only if the verdict is Whole. The moved count in a failed result covers finished
// runs alone.
StrongRead strongUnlock(File& source, std::uint64_t sourceSize, const StrongHeader& header, const StrongFileKeys& keys,
                        const StrongSinks& sinks, const ChunkDone& done, WrittenSoFar* written) {
    File* const compareWith = sinks.compareWith;
    const std::size_t chunkSize = header.chunkSize();
    const std::optional<StrongLayout> layout = StrongLayout::of(sourceSize, header);
    // Callers have to test the size with StrongLayout::of beforehand; here a bad one is a mistake
    // in the program, not a verdict on the file.
    if (!layout) {
        throw std::logic_error("strongUnlock: a size no chunk ends at");
    }
    const std::unique_ptr<ChunkOpener> opener = ChunkOpener::start(header, keys.streamKey());
    if (!opener) {
        return StrongRead{StrongRead::Verdict::BadChunk, 1, 0};
    }
    RunBuffers& buffers = RunBuffers::forChunks(chunkSize);
    const std::size_t overhead = header.chunkOverhead();
    const std::size_t unit = chunkSize + overhead;
    const std::uint64_t perRun = chunksPerRun(chunkSize);
    StrongRead read;
    std::uint64_t offset = StrongHeader::Size;
    std::uint64_t handedToDisk = 0;
    for (std::uint64_t chunk = 0; chunk < layout->chunks;) {
        const std::uint64_t count = std::min(perRun, layout->chunks - chunk);
        // Full units except in the final run, whose last chunk may be shorter: for a file of
        // 100195 bytes, 2 * 65553 = 131106 is cut to the 100034 that are left.
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(count * unit, sourceSize - offset));
        // The wait comes first, so that bytes a writer beside hasn't reported yet are not read.
        // Writing that ended too soon and a read that falls short both give Short.
        if ((written != nullptr && !written->await(offset + want)) ||
            source.readAtLeast(buffers.sealed.data(), want, want, offset) < want) {
            return StrongRead{StrongRead::Verdict::Short, chunk + 1, read.moved};
        }
        std::size_t plainBytes = 0;
        for (std::size_t at = 0; at < want; at += unit, ++chunk) {
            const std::size_t size = std::min(unit, want - at);
            const std::span<const std::uint8_t> ad =
                chunk == 0 ? std::span<const std::uint8_t>(header.bytes()) : std::span<const std::uint8_t>();
            // Last by the file's size; open() holds this against the mark sealed into the chunk.
            const bool last = chunk + 1 == layout->chunks;
            switch (opener->open(buffers.plain.data() + plainBytes, buffers.sealed.data() + at, size, ad, last)) {
            case ChunkOpener::Opened::AsExpected:
                break;
            // The chunk is genuine but its mark disagrees with its place. Unmarked at the end
            // means that later chunks are gone; marked before the end means that something was
            // added.
            case ChunkOpener::Opened::MarkedOtherwise:
                return StrongRead{last ? StrongRead::Verdict::EndsEarly : StrongRead::Verdict::DataAfterEnd, chunk + 1,
                                  read.moved};
            case ChunkOpener::Opened::Not:
                return StrongRead{StrongRead::Verdict::BadChunk, chunk + 1, read.moved};
            }
            // The layout allows no chunk shorter than its overhead, so this can't wrap. Plain
            // bytes are packed without gaps, though the sealed chunks lie a unit apart.
            plainBytes += size - overhead;
        }
        if (compareWith != nullptr) {
            // One byte more than the run tells at the end whether the other file ends there too.
            const bool lastRun = chunk == layout->chunks;
            const std::size_t asked = plainBytes + (lastRun ? 1 : 0);
            // A got that differs from plainBytes covers both cases: the other file is shorter, or
            // in the last run the extra byte arrived and it is longer.
            const std::size_t got = compareWith->readAtLeast(buffers.compared.data(), asked, asked, read.moved);
            if (got != plainBytes ||
                !std::equal(buffers.plain.data(), buffers.plain.data() + plainBytes, buffers.compared.data())) {
                // chunk has already moved past the run, so this is the number, counted from one,
                // of the run's last chunk.
                return StrongRead{StrongRead::Verdict::Differs, chunk, read.moved};
            }
        }
        if (sinks.target != nullptr) {
            sinks.target->writeAll(buffers.plain.data(), plainBytes);
            const std::uint64_t inTarget = read.moved + plainBytes;
            if (sinks.targetWritten != nullptr) {
                sinks.targetWritten->advance(inTarget);
            }
            if (inTarget - handedToDisk >= kWriteBehindRun) {
                sinks.target->startWriteback(handedToDisk, inTarget - handedToDisk);
                handedToDisk = inTarget;
            }
        }
        if (sinks.checksum != nullptr) {
            sinks.checksum->update(buffers.plain.data(), plainBytes);
        }
        offset += want;
        read.moved += plainBytes;
        done(plainBytes);
    }
    return read;
}

} // namespace tessel

namespace tessel {

// Reads a whole file, possibly one still being written, into a checksum. The run is as large as
// the thread's plain buffer, which an earlier file may have made larger than 1 MiB; only the size
// of the reads depends on it.
IntegrityRecord checksumOf(File& file, const ChunkDone& done, WrittenSoFar* written) {
    RunBuffers& buffers = RunBuffers::forChunks(std::size_t{1} << StrongHeader::DefaultChunkLog);
    const std::size_t run = buffers.plain.size();
    Integrity checksum;
    std::uint64_t offset = 0;
    bool ended = written == nullptr;
    while (true) {
        // Once ended is true, await() is no longer called, which also keeps a null written from
        // being used.
        ended = ended || !written->await(offset + run);
        // Once the writing has ended, a byte more than the run tells whether the file goes on.
        const std::size_t asked = ended ? run + 1 : run;
        const std::size_t got = file.readAtLeast(buffers.compared.data(), asked, asked, offset);
        // The extra byte is left out of the checksum and read again as the first of the next run.
        // With a run of 1 MiB, a file of exactly 1 MiB gives got == run and stops at once, while
        // one of 1.5 MiB gives run + 1 and goes round again.
        const std::size_t used = std::min(got, run);
        checksum.update(buffers.compared.data(), used);
        offset += used;
        done(used);
        // A file shorter than written said can only end the reading: its checksum will tell.
        if (ended ? got <= run : got < run) {
            break;
        }
    }
    return checksum.record();
}

} // namespace tessel
