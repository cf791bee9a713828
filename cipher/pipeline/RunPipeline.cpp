/*
 * Moves numbered runs through fetch, work and deliver over a fixed ring of slots, run r using slot
 * r % m_slots. The stages share three counters and a few flags under one mutex, and one condition
 * variable wakes whoever waits on them. Each counter hands a slot on: m_fetched to the worker,
 * m_worked to the delivery, m_delivered back to the fetcher. The stage callbacks run outside the
 * mutex, so they can overlap. A normal end drains the runs already worked on, while an exception
 * stops each loop at its next check.
 */
#include "pipeline/RunPipeline.h"

#include "pipeline/WorkThreads.h"

#include <condition_variable>
#include <exception>
#include <future>
#include <mutex>
#include <stdexcept>

namespace tessel {

namespace {

class Pipeline {
public:
    Pipeline(std::size_t slots, const RunStages& stages) : m_slots(slots), m_stages(stages) {}

    void run() {
        // Both or neither: a stage without a thread would wait for ever for the other.
        WorkThreads threads(2, true);
        std::future<void> fetched = threads.post([this] { fetchAll(); });
        std::future<void> worked = threads.post([this] { workAll(); });
        {
            // Before the threads are waited for, however this ends: a stage waiting for a slot or
            // a run must not wait for ever.
            const struct EndAll {
                Pipeline& pipeline;
                ~EndAll() { pipeline.end(); }
            } endAll{*this};
            deliverAll();
        }
        fetched.wait();
        worked.wait();
        // Read without the mutex: both tasks have finished, so nothing can still write m_failed.
        if (m_failed) {
            std::rethrow_exception(m_failed);
        }
    }

private:
    void fetchAll() {
        for (std::uint64_t run = 0;; ++run) {
            {
                // With 3 slots, run 3 waits until m_delivered is 1, because it reuses slot 0. The
                // subtraction can't wrap, as no run is delivered before it was fetched.
                std::unique_lock lock(m_mutex);
                // A slot is free again once the run before in it was delivered.
                m_changed.wait(lock, [&] { return m_stopped || m_ending || run - m_delivered < m_slots; });
                if (m_stopped || m_ending) {
                    return;
                }
            }
            bool fetched = false;
            try {
                fetched = m_stages.fetch(static_cast<std::size_t>(run % m_slots), run);
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            {
                const std::lock_guard lock(m_mutex);
                if (fetched) {
                    ++m_fetched;
                } else {
                    m_fetchEnded = true;
                }
            }
            m_changed.notify_all();
            if (!fetched) {
                return;
            }
        }
    }

    void workAll() {
        for (std::uint64_t run = 0;; ++run) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stopped || m_ending || m_fetched > run || m_fetchEnded; });
                if (m_stopped || m_ending) {
                    return;
                }
                // Tested on the count, not on m_fetchEnded, so runs fetched before the end are
                // still worked on: after 3 fetched runs, 0 to 2 pass and run 3 ends the loop.
                if (m_fetched <= run) {
                    m_workEnded = true;
                    m_changed.notify_all();
                    return;
                }
            }
            bool worked = false;
            try {
                worked = m_stages.work(static_cast<std::size_t>(run % m_slots));
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            {
                const std::lock_guard lock(m_mutex);
                if (worked) {
                    ++m_worked;
                } else {
                    // The runs before are still delivered; nothing after is fetched.
                    m_workEnded = true;
                    m_ending = true;
                }
            }
            m_changed.notify_all();
            if (!worked) {
                return;
            }
        }
    }

    void deliverAll() {
        for (std::uint64_t run = 0;; ++run) {
            {
                std::unique_lock lock(m_mutex);
                // m_ending is left out of this wait on purpose: the worker sets it when it refuses
                // a run, and the runs before that one must still go out.
                m_changed.wait(lock, [&] { return m_stopped || m_worked > run || m_workEnded; });
                if (m_stopped || m_worked <= run) {
                    return;
                }
            }
            bool delivered = false;
            try {
                delivered = m_stages.deliver(static_cast<std::size_t>(run % m_slots));
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            {
                const std::lock_guard lock(m_mutex);
                // Counted even when deliver returned false; m_ending, set under the same lock,
                // keeps the fetcher from reusing the slot.
                ++m_delivered;
                m_ending = m_ending || !delivered;
            }
            m_changed.notify_all();
            if (!delivered) {
                return;
            }
        }
    }

    void fail(std::exception_ptr failure) {
        {
            const std::lock_guard lock(m_mutex);
            // Only the first exception is kept; a later one from another stage is dropped.
            if (!m_failed) {
                m_failed = std::move(failure);
            }
            m_stopped = true;
        }
        m_changed.notify_all();
    }

    void end() {
        {
            const std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_changed.notify_all();
    }

    const std::size_t m_slots;
    // A reference only, so the caller's stages must outlive run(), which they do as runPipeline
    // blocks until it returns.
    const RunStages& m_stages;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_fetched = 0;
    std::uint64_t m_worked = 0;
    std::uint64_t m_delivered = 0;
    bool m_fetchEnded = false;
    bool m_workEnded = false;
    // No more runs are to be fetched or worked on: the delivery ended, or a run won't be delivered.
    bool m_ending = false;
    // A stage raised: every stage stops.
    bool m_stopped = false;
    std::exception_ptr m_failed;
};

} // namespace

void runPipeline(std::size_t slots, const RunStages& stages) {
    // With one slot each fetch would wait for the delivery before it, so nothing would overlap;
    // with none the first fetch would wait for ever.
    if (slots < 2) {
        throw std::logic_error("runPipeline: fewer than two slots");
    }
    Pipeline(slots, stages).run();
}

} // namespace tessel
