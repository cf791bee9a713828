// The body of a strongly locked file: the plain bytes in chunks of the header's chunk size, each
// sealed with the header's cipher (ChunkCipher.h); the last chunk is marked as the last, the first
// carries the whole header as associated data.
#pragma once

#include "facts/Failure.h"
#include "fixed/Integrity.h"
#include "pipeline/ReaderBeside.h"
#include "pipeline/Stream.h"
#include "strong/StrongHeader.h"
#include "strong/StrongKeys.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace tessel {

class File;

/// Where a strongly locked file of a given size has its chunks, from its size alone.
struct StrongLayout {
    std::uint64_t chunks = 0;
    std::uint64_t plainSize = 0;
    /// The layout of a file of fileSize bytes with this chunk size and overhead a chunk; empty
    /// when no chunk can end where the file ends (it was cut short or had bytes appended).
    static std::optional<StrongLayout> of(std::uint64_t fileSize, std::size_t chunkSize, std::size_t overhead);
    static std::optional<StrongLayout> of(std::uint64_t fileSize, const StrongHeader& header);
    /// The size of the file that locks plainSize bytes.
    static std::uint64_t lockedSize(std::uint64_t plainSize, std::size_t chunkSize, std::size_t overhead);
    static std::uint64_t lockedSize(std::uint64_t plainSize, const StrongHeader& header);
};

/// Writes header and the sealed chunks of plainSize bytes of source to target. Fills in the
/// header's stream header, key check and checksum first. Stops short where source ends early
/// (the caller learns from its status that it changed). Returns the plain bytes read. A large file's
/// chunks are sealed on a second thread; every call on the files is made on this one. plainRead,
/// where given, takes the checksum of the plain bytes as they were read. Raises FileError.
std::uint64_t strongLock(File& source, std::uint64_t plainSize, File& target, StrongHeader& header,
                         const StrongFileKeys& keys, const ChunkDone& done, WrittenSoFar* written = nullptr,
                         Integrity* plainRead = nullptr);

/// What reading a strongly locked body came to.
struct StrongRead {
    enum class Verdict {
        /// Every chunk opened, the last one marked as the last.
        Whole,
        /// A chunk does not open with these keys: damaged, swapped, or from another file.
        BadChunk,
        /// The last chunk is not marked as the last: chunks are missing at the end.
        EndsEarly,
        /// A chunk before the last is marked as the last: something follows the end.
        DataAfterEnd,
        /// The file holds fewer bytes than when it was opened.
        Short,
        /// The plain bytes are not those of the file compared with.
        Differs,
    };
    Verdict verdict = Verdict::Whole;
    /// The chunk it is about, counted from 1.
    std::uint64_t chunk = 0;
    std::uint64_t moved = 0;
    /// The verdict as the reason of a failure about chunk of chunks (Reason::ChunkDamaged ...);
    /// Reason::None for a whole file.
    Failure failure(Step step, const std::string& shown, std::uint64_t chunks) const;
};

/// Where the plain bytes of strongUnlock go: appended to target (handed to the disk as they come,
/// and told to targetWritten when given), compared with those of compareWith from its start
/// (which must end there), and added to a checksum; any of them.
struct StrongSinks {
    File* target = nullptr;
    File* compareWith = nullptr;
    Integrity* checksum = nullptr;
    WrittenSoFar* targetWritten = nullptr;
};

/// Opens the chunks of a strongly locked source of sourceSize bytes into sinks, a run at a time
/// and each run only once those before it opened. A source still being written is read as far as
/// written says (Short where it ends before). A large file's chunks are opened on a second thread;
/// every call on the files is made on this one. Raises FileError.
StrongRead strongUnlock(File& source, std::uint64_t sourceSize, const StrongHeader& header, const StrongFileKeys& keys,
                        const StrongSinks& sinks, const ChunkDone& done, WrittenSoFar* written = nullptr);

/// The checksum of file's bytes from offset from to its end, each run passed through transform
/// first where there is one (told its offset from from); of a file still being written, as far as
/// written says once it has ended, telling it what was read. Raises FileError.
IntegrityRecord checksumOf(File& file, const ChunkDone& done, WrittenSoFar* written = nullptr, std::uint64_t from = 0,
                           const ChunkTransform& transform = {});

} // namespace tessel
