// A thread that takes one piece of work at a time beside the caller's, for work that splits in
// two halves that may run in any order.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace tessel {

class HalfBeside {
public:
    HalfBeside() : m_thread([this] { loop(); }) {}
    HalfBeside(const HalfBeside&) = delete;
    HalfBeside& operator=(const HalfBeside&) = delete;
    // Waits for the work in hand: it uses the caller's buffers.
    ~HalfBeside() {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return !m_work; });
            m_stopping = true;
        }
        m_changed.notify_all();
    }

    // Runs first here and second beside it, and returns once both are done; raises what either
    // raised, first's before second's.
    void both(const std::function<void()>& first, std::function<void()> second) {
        {
            const std::lock_guard lock(m_mutex);
            m_work = std::move(second);
        }
        m_changed.notify_all();
        std::exception_ptr failed;
        try {
            first();
        } catch (...) {
            failed = std::current_exception();
        }
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_work; });
        if (!failed) {
            failed = std::exchange(m_failed, nullptr);
        }
        m_failed = nullptr;
        if (failed) {
            std::rethrow_exception(failed);
        }
    }

private:
    void loop() {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_changed.wait(lock, [&] { return m_work || m_stopping; });
            if (!m_work) {
                return;
            }
            lock.unlock();
            std::exception_ptr failed;
            try {
                m_work();
            } catch (...) {
                failed = std::current_exception();
            }
            lock.lock();
            m_failed = failed;
            m_work = nullptr;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_work;
    std::exception_ptr m_failed;
    bool m_stopping = false;
    std::jthread m_thread;
};

} // namespace tessel
