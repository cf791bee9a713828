#include "pipeline/WorkThreads.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace tessel {

WorkThreads::WorkThreads(unsigned count, bool all) {
    m_threads.reserve(count);
    for (unsigned t = 0; t < count; ++t) {
        try {
            m_threads.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            if (all) {
                stop();
                throw;
            }
            break;
        }
    }
}

WorkThreads::WorkThreads(OnDemand limit) : m_atMost(limit.atMost), m_onDemand(true) {
    m_threads.reserve(m_atMost);
}

WorkThreads::~WorkThreads() {
    stop();
}

void WorkThreads::stop() {
    std::vector<std::jthread> threads;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        // Work still running may give more; it goes to the threads there are, which do it all
        // before they end.
        threads.swap(m_threads);
    }
    m_wake.notify_all();
    threads.clear();
}

std::size_t WorkThreads::threads() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_threads.size();
}

// Under m_mutex: one more thread, where the limit and the system allow.
bool WorkThreads::startOne() {
    if (m_stopping || m_threads.size() >= m_atMost) {
        return false;
    }
    try {
        m_threads.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void WorkThreads::both(const std::function<void()>& first, std::function<void()> second) {
    std::future<void> beside = post(std::move(second));
    std::exception_ptr failed;
    try {
        first();
    } catch (...) {
        failed = std::current_exception();
    }
    // Waited for however first ended: second works on the caller's buffers.
    beside.wait();
    if (failed) {
        std::rethrow_exception(failed);
    }
    beside.get();
}

void WorkThreads::enqueue(std::function<void()> work) {
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_onDemand && m_idle <= m_queue.size()) {
            startOne();
        }
        if (m_threads.empty()) {
            // No thread to give it to: done here and now.
            lock.unlock();
            work();
            return;
        }
        m_queue.push_back(std::move(work));
    }
    m_wake.notify_one();
}

// Until the object goes, and then until nothing given is left undone.
void WorkThreads::serve() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_idle;
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            --m_idle;
            if (m_queue.empty()) {
                return;
            }
            work = std::move(m_queue.front());
            m_queue.pop_front();
        }
        work();
    }
}

std::shared_ptr<WorkThreads::Spread> WorkThreads::spread(std::size_t count, std::function<void()> first,
                                                         std::function<void(std::size_t)> each) {
    auto job = std::make_shared<Spread>(count, std::move(first), std::move(each));
    // The waiter takes items too: with it, these are as many hands as the threads.
    const std::size_t hands = m_onDemand ? m_atMost : threads();
    for (std::size_t t = 0; t < std::min(count, hands); ++t) {
        enqueue([job] { job->work(); });
    }
    return job;
}

void WorkThreads::Spread::work() {
    if (m_count == 0) {
        return;
    }
    if (!m_firstTaken.exchange(true)) {
        if (m_first) {
            m_first();
        }
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_firstDone = true;
        }
        m_changed.notify_all();
    } else {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_firstDone; });
    }
    for (std::size_t k = m_next++; k < m_count; k = m_next++) {
        m_each(k);
        bool all = false;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            all = ++m_done == m_count;
        }
        if (all) {
            m_changed.notify_all();
        }
    }
}

void WorkThreads::Spread::wait() {
    work();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_done == m_count; });
}

} // namespace tessel
