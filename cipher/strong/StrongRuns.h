// The pieces a strongly locked file's body is sealed and opened with, run by run: shared by the
// one-thread loops (StrongStream.cpp) and the three-stage pipeline of large files
// (StrongPipelined.cpp). Only for those two.
#pragma once

#include "strong/ChunkCipher.h"
#include "strong/StrongStream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tessel::chunks {

// A run of chunks is read and written at once: about as much as the fixed format moves a call.
inline constexpr std::size_t kRunPlain = std::size_t{1} << 20;
// How much written output is handed to the disk at a time.
inline constexpr std::uint64_t kWriteBehindRun = 32ull << 20;
// From this many plain bytes on, a file's runs are read, sealed or opened, and written on three
// threads at once (RunPipeline.h): the cipher's time and the two files' then overlap.
inline constexpr std::uint64_t kPipelinedFrom = 8ull << 20;

inline std::size_t chunksPerRun(std::size_t chunkSize) {
    return std::max<std::size_t>(1, kRunPlain / chunkSize);
}

// Seals the plain bytes of one run (from plain, n of them, starting at plain byte at of the file)
// into out; the first run carries the header before its chunks. Returns the sealed bytes.
std::size_t sealRun(ChunkSealer& sealer, const StrongHeader& header, const std::uint8_t* plain, std::size_t n,
                    std::uint64_t at, std::uint64_t plainSize, std::uint8_t* out);

// Opens the want sealed bytes of one run, whose first chunk is the file's chunk'th (from 0), into
// plain; sets plainBytes to the plain bytes it gave. Whole, or why a chunk (counted from 1) failed;
// either way with the plain bytes of the chunks before the run.
StrongRead openRun(ChunkOpener& opener, const StrongHeader& header, const std::uint8_t* sealed, std::size_t want,
                   std::uint64_t chunk, std::uint64_t chunks, std::uint8_t* plain, std::size_t& plainBytes);

// Reads want bytes at offset of a source, once a writer beside has written them. False when the
// source ends before.
bool readRun(File& source, WrittenSoFar* written, std::uint8_t* into, std::size_t want, std::uint64_t offset);

// Hands what is written to a file to the disk in runs as it comes, so that its flush finds little
// left to write and the disk is busy all along.
class WriteBehind {
public:
    explicit WriteBehind(File* file) : m_file(file) {}
    // The first total bytes of the file are written.
    void wrote(std::uint64_t total);

private:
    File* m_file;
    std::uint64_t m_handed = 0;
};

// Gives a run's plain bytes to the sinks: compared with compareWith (through compared, a buffer
// of one byte more than the run), appended to target, added to the checksum. Differs where the
// comparison fails; afterChunk is the run's last chunk (from 1) and moved the bytes before it.
std::optional<StrongRead> deliverRun(const StrongSinks& sinks, const std::uint8_t* plain, std::size_t plainBytes,
                                     std::uint64_t moved, std::uint64_t afterChunk, bool lastRun,
                                     std::uint8_t* compared, WriteBehind& behind);

// strongLock for a large file: a run is read while the one before is sealed and the one before
// that written.
std::uint64_t lockPipelined(File& source, std::uint64_t plainSize, File& target, const StrongHeader& header,
                            ChunkSealer& sealer, const ChunkDone& done, WrittenSoFar* writtenSoFar,
                            Integrity* plainRead);

// strongUnlock for a large file: a run is read while the one before is opened and the one before
// that given to the sinks. What it comes to is what the one-thread loop would say: the first run
// that is short, doesn't open or differs, in the file's order.
StrongRead unlockPipelined(File& source, std::uint64_t sourceSize, const StrongHeader& header,
                           const StrongLayout& layout, ChunkOpener& opener, const StrongSinks& sinks,
                           const ChunkDone& done, WrittenSoFar* written);

} // namespace tessel::chunks
