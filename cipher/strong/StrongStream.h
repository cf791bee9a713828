// The body of a strongly locked file: the plain bytes in chunks of the header's chunk size, each
// sealed with the header's cipher (ChunkCipher.h); the last chunk is marked as the last, the first
// carries the whole header as associated data.
#pragma once

#include "Integrity.h"
#include "Stream.h"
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

/// How far a file being written has come: the writer tells, a reader on another thread waits.
class WrittenSoFar {
public:
    /// The writer: the first n bytes are written.
    void advance(std::uint64_t n);
    /// The writer: no more bytes will come (it ended, or gave up).
    void end();
    /// The reader: waits until the first n bytes are written. False when they never will be.
    bool await(std::uint64_t n);
    /// The reader: it is done with the first n bytes.
    void consumed(std::uint64_t n);
    /// The reader: it reads no more.
    void readerEnded();
    /// The writer: waits until the reader is done with the first n bytes, or reads no more. A
    /// writer that keeps near its reader finds what it reads still in memory when memory is short.
    void awaitReader(std::uint64_t n);

private:
    template <typename Change> void tell(const Change& change);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_written = 0;
    bool m_ended = false;
    std::uint64_t m_consumed = 0;
    bool m_readerEnded = false;
};

/// Runs write on this thread and read on a second one that follows the writing through the
/// WrittenSoFar they share. However write ends, the reader stops waiting; an exception of either is
/// raised here once both have ended (the writer's first).
void writeWithReaderBeside(const std::function<void(WrittenSoFar&)>& write,
                           const std::function<void(WrittenSoFar&)>& read);

/// Writes header and the sealed chunks of plainSize bytes of source to target. Fills in the
/// header's stream header, key check and checksum first. Stops short where source ends early
/// (the caller learns from its status that it changed). Returns the plain bytes read. A large file's
/// chunks are sealed on a second thread; every call on the files is made on this one. Raises
/// FileError.
std::uint64_t strongLock(File& source, std::uint64_t plainSize, File& target, StrongHeader& header,
                         const StrongFileKeys& keys, const ChunkDone& done, WrittenSoFar* written = nullptr);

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
    /// In a few words, for a message ("chunk 3 of 7 does not open with its key").
    std::string describe(std::uint64_t chunks) const;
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

/// The checksum of file's bytes from its start to its end; of a file still being written, as far
/// as written says once it has ended. Raises FileError.
IntegrityRecord checksumOf(File& file, const ChunkDone& done, WrittenSoFar* written = nullptr);

} // namespace tessel
