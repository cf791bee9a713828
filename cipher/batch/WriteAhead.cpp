// Middle-sized files written ahead: opened and checked on the thread that adds, then written,
// read back and checked on a writer while the next ones are opened, and placed into the group in
// the order they were added.
#include "batch/Batch.h"

#include "batch/BatchEntry.h"
#include "pipeline/WorkThreads.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace tessel {

namespace {

// Files from this size up to those whose operations start threads of their own are written ahead,
// on the batch's writers, while the next is opened and checked: a file's reading, cipher and
// writing then overlap the others', where one thread would do them one after another. Smaller
// files cost the kernel's calls more than the cipher's work, and their buffers would take more
// memory than they save time.
constexpr std::uint64_t kAheadFrom = std::uint64_t{64} * 1024;

} // namespace

unsigned aheadWriters() {
    // Asked once: the system reads it from a file each time.
    static const unsigned writers = std::clamp(std::max(1u, std::thread::hardware_concurrency()) - 1, 1u, 3u);
    return writers;
}

// Opened and checked here; a middle-sized file is then written ahead, any other here once those
// ahead of it are placed. Placed in the order added either way.
void Batch::admit(std::unique_ptr<Entry> entry) {
    Operation& operation = *entry->operation;
    if (operation.hold() && operation.inputSize() >= kAheadFrom && operation.inputSize() < kReadBackBesideFrom) {
        m_ahead.push_back({std::move(entry), m_writers->post([&operation] { operation.stage(); })});
        // One waiting for each writer, within the descriptors a group may hold.
        const std::size_t atMost = std::min(std::size_t{2} * aheadWriters(), m_limits.files);
        while (!m_ahead.empty() && (m_ahead.size() > atMost || m_ahead.front().written.wait_for(std::chrono::seconds(
                                                                   0)) == std::future_status::ready)) {
            takeAhead();
        }
        return;
    }
    placeAllAhead();
    if (!operation.ended()) {
        operation.stage();
    }
    place(std::move(entry));
}

void Batch::takeAhead() {
    Ahead ahead = std::move(m_ahead.front());
    m_ahead.pop_front();
    // What a callback raised on the writer is raised here, on the thread that adds.
    ahead.written.get();
    place(std::move(ahead.entry));
}

void Batch::placeAllAhead() {
    while (!m_ahead.empty()) {
        takeAhead();
    }
}

// The files written ahead, dropped to be written again: their new files go, their inputs stay.
std::vector<std::unique_ptr<Batch::Entry>> Batch::takeBackAhead() {
    std::vector<std::unique_ptr<Entry>> again;
    for (Ahead& ahead : m_ahead) {
        ahead.written.wait();
        ahead.entry->restart();
        again.push_back(std::move(ahead.entry));
    }
    m_ahead.clear();
    return again;
}

} // namespace tessel
