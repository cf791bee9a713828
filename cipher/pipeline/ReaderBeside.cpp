#include "pipeline/ReaderBeside.h"

#include "pipeline/WorkThreads.h"

#include <exception>
#include <future>

namespace tessel {

// Changes what one side tells the other, and wakes whoever waits.
template <typename Change> void WrittenSoFar::tell(const Change& change) {
    {
        const std::lock_guard lock(m_mutex);
        change();
    }
    m_changed.notify_all();
}

void WrittenSoFar::advance(std::uint64_t n) {
    tell([&] { m_written = n; });
}

void WrittenSoFar::end() {
    tell([&] { m_ended = true; });
}

bool WrittenSoFar::await(std::uint64_t n) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_written >= n || m_ended; });
    return m_written >= n;
}

void WrittenSoFar::consumed(std::uint64_t n) {
    tell([&] { m_consumed = n; });
}

void WrittenSoFar::readerEnded() {
    tell([&] { m_readerEnded = true; });
}

void WrittenSoFar::awaitReader(std::uint64_t n) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_consumed >= n || m_readerEnded; });
}

void writeWithReaderBeside(const std::function<void(WrittenSoFar&)>& write,
                           const std::function<void(WrittenSoFar&)>& read) {
    WrittenSoFar written;
    std::exception_ptr readFailed;
    // Exactly one: without it the reader would run only once the writing has ended.
    WorkThreads beside(1, true);
    std::future<void> reader = beside.post([&] {
        try {
            read(written);
        } catch (...) {
            // Raised on the writer's thread, once the reader has ended.
            readFailed = std::current_exception();
        }
        // A writer waiting for the reader must not wait for ever.
        written.readerEnded();
    });
    {
        const struct EndWriting {
            WrittenSoFar& written;
            ~EndWriting() { written.end(); }
        } endWriting{written};
        write(written);
    }
    reader.wait();
    if (readFailed) {
        std::rethrow_exception(readFailed);
    }
}

} // namespace tessel
