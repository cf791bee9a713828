/*
 * Works on one run of consecutive chunks at a time: the caller says where the run starts and
 * carries the totals on to the next. Sealing is one call of sealRun; unlocking goes through
 * readRun, openRun and deliverRun in that order, so that plain bytes reach a sink only after their
 * whole run has opened. Of what is defined here, WriteBehind alone remembers something between
 * runs: how far the target has been handed to the disk.
 */
#include "strong/StrongRuns.h"

#include "files/FileLayer.h"

#include <span>

namespace tessel::chunks {

// With chunks of 100, a run of 150 bytes at 200 in a file of 350 gives chunks of 100 and 50; the
// second is the last, as 200 + 100 + 50 = 350.
std::size_t sealRun(ChunkSealer& sealer, const StrongHeader& header, const std::uint8_t* plain, std::size_t n,
                    std::uint64_t at, std::uint64_t plainSize, std::uint8_t* out) {
    const std::size_t chunkSize = header.chunkSize();
    std::uint8_t* const begin = out;
    bool first = at == 0;
    if (first) {
        out = std::copy(header.bytes().begin(), header.bytes().end(), out);
    }
    // The second condition lets an empty file through once. Clearing first after that chunk ends
    // the loop, and binds the header to chunk 0 alone.
    for (std::size_t offset = 0; offset < n || (first && n == 0); offset += chunkSize) {
        const std::size_t size = std::min(chunkSize, n - offset);
        const bool last = at + offset + size == plainSize;
        const std::span<const std::uint8_t> ad =
            first ? std::span<const std::uint8_t>(header.bytes()) : std::span<const std::uint8_t>();
        out += sealer.seal(out, plain + offset, size, ad, last);
        first = false;
        if (last) {
            break;
        }
    }
    return static_cast<std::size_t>(out - begin);
}

StrongRead openRun(ChunkOpener& opener, const StrongHeader& header, const std::uint8_t* sealed, std::size_t want,
                   std::uint64_t chunk, std::uint64_t chunks, std::uint8_t* plain, std::size_t& plainBytes) {
    // Every chunk before the last is full: what came before this run is told by its place.
    const std::uint64_t moved = chunk * header.chunkSize();
    const std::size_t overhead = header.chunkOverhead();
    const std::size_t unit = header.chunkSize() + overhead;
    plainBytes = 0;
    for (std::size_t at = 0; at < want; at += unit, ++chunk) {
        const std::size_t size = std::min(unit, want - at);
        const std::span<const std::uint8_t> ad =
            chunk == 0 ? std::span<const std::uint8_t>(header.bytes()) : std::span<const std::uint8_t>();
        const bool last = chunk + 1 == chunks;
        switch (opener.open(plain + plainBytes, sealed + at, size, ad, last)) {
        case ChunkOpener::Opened::AsExpected:
            break;
        case ChunkOpener::Opened::MarkedOtherwise:
            return StrongRead{last ? StrongRead::Verdict::EndsEarly : StrongRead::Verdict::DataAfterEnd, chunk + 1,
                              moved};
        case ChunkOpener::Opened::Not:
            return StrongRead{StrongRead::Verdict::BadChunk, chunk + 1, moved};
        }
        // Can't wrap while the run's last piece is no shorter than the overhead, which
        // StrongLayout::of has made sure of.
        plainBytes += size - overhead;
    }
    return StrongRead{StrongRead::Verdict::Whole, 0, moved};
}

bool readRun(File& source, WrittenSoFar* written, std::uint8_t* into, std::size_t want, std::uint64_t offset) {
    return (written == nullptr || written->await(offset + want)) &&
           source.readAtLeast(into, want, want, offset) >= want;
}

void WriteBehind::wrote(std::uint64_t total) {
    // total must not fall, or the unsigned difference wraps. Totals of 20 and then 40 MiB hand
    // over nothing and then all 40.
    if (m_file != nullptr && total - m_handed >= kWriteBehindRun) {
        m_file->startWriteback(m_handed, total - m_handed);
        m_handed = total;
    }
}

std::optional<StrongRead> deliverRun(const StrongSinks& sinks, const std::uint8_t* plain, std::size_t plainBytes,
                                     std::uint64_t moved, std::uint64_t afterChunk, bool lastRun,
                                     std::uint8_t* compared, WriteBehind& behind) {
    if (sinks.compareWith != nullptr) {
        // One byte more than the run tells at the end whether the other file ends there too.
        const std::size_t asked = plainBytes + (lastRun ? 1 : 0);
        const std::size_t got = sinks.compareWith->readAtLeast(compared, asked, asked, moved);
        // The length is checked first, since a short read leaves the rest of compared unfilled. A
        // run that differs returns before it is written.
        if (got != plainBytes || !std::equal(plain, plain + plainBytes, compared)) {
            return StrongRead{StrongRead::Verdict::Differs, afterChunk, moved};
        }
    }
    if (sinks.target != nullptr) {
        sinks.target->writeAll(plain, plainBytes);
        if (sinks.targetWritten != nullptr) {
            sinks.targetWritten->advance(moved + plainBytes);
        }
        behind.wrote(moved + plainBytes);
    }
    if (sinks.checksum != nullptr) {
        sinks.checksum->update(plain, plainBytes);
    }
    return std::nullopt;
}

} // namespace tessel::chunks
