// A file read back on a second thread right behind its writing: the writer tells how far it has
// come, the reader waits for it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace tessel {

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

} // namespace tessel
