#include "pipeline/ReaderBeside.h"

#include "pipeline/WorkThreads.h"

#include <exception>
#include <future>

namespace tessel {

void WrittenSoFar::advance(std::uint64_t n) {
    {
        const std::lock_guard lock(m_mutex);
        m_written = n;
    }
    m_changed.notify_all();
}

void WrittenSoFar::end() {
    {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_changed.notify_all();
}

bool WrittenSoFar::await(std::uint64_t n) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_written >= n || m_ended; });
    return m_written >= n;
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
