// The core's threads: a few that take work in the order it is given, for the batch's grouped I/O,
// the stages of a large file's pipeline, the reader beside a writer and a run's second half. Every
// thread the core starts is one of these.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessel {

/// A few threads that take work in the order it is given. A spread job (many items) is also done
/// by whoever waits for it, so work goes on with fewer threads than asked for, or none.
class WorkThreads {
public:
    /// Items of one job, taken by an index the threads count up together.
    class Spread;

    /// Starts up to count threads; fewer, or none, where the system gives no more. With all,
    /// every one of them or none: raises std::system_error where the system gives fewer.
    explicit WorkThreads(unsigned count, bool all = false);
    /// Asks for threads as work comes: one more whenever work is given while every thread
    /// started is busy, up to atMost. A batch of one small file starts none it does not use.
    struct OnDemand {
        unsigned atMost;
    };
    explicit WorkThreads(OnDemand limit);
    /// Does every piece of work given, then joins the threads.
    ~WorkThreads();
    WorkThreads(const WorkThreads&) = delete;
    WorkThreads& operator=(const WorkThreads&) = delete;

    /// Runs each(i) for every i < count on the threads and on the waiter, once first() returned
    /// (it runs once, on whichever takes the job first). each must not raise.
    std::shared_ptr<Spread> spread(std::size_t count, std::function<void()> first,
                                   std::function<void(std::size_t)> each);
    /// Runs work on one of the threads (here and now where there is none); its result, or what
    /// it raised, comes with the future.
    template <typename Work> auto post(Work work) -> std::future<decltype(work())> {
        auto task = std::make_shared<std::packaged_task<decltype(work())()>>(std::move(work));
        auto result = task->get_future();
        enqueue([task] { (*task)(); });
        return result;
    }
    /// Runs first here and second on one of the threads at once, and returns once both are done;
    /// raises what either raised, first's before second's.
    void both(const std::function<void()>& first, std::function<void()> second);
    /// The threads started so far.
    std::size_t threads();

private:
    void stop();
    void enqueue(std::function<void()> work);
    void serve();
    bool startOne();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    bool m_stopping = false;
    // Started on demand: up to this many, one more whenever none is idle.
    unsigned m_atMost = 0;
    bool m_onDemand = false;
    unsigned m_idle = 0;
    // Last, so that they are joined before the queue goes.
    std::vector<std::jthread> m_threads;
};

class WorkThreads::Spread {
public:
    Spread(std::size_t count, std::function<void()> first, std::function<void(std::size_t)> each)
        : m_count(count), m_first(std::move(first)), m_each(std::move(each)) {}
    /// Takes items until none is left; returns once every item is done, by whoever took it.
    void wait();
    /// Takes items until none is left.
    void work();

private:
    const std::size_t m_count;
    std::function<void()> m_first;
    std::function<void(std::size_t)> m_each;
    std::atomic<bool> m_firstTaken{false};
    std::atomic<std::size_t> m_next{0};
    // Waited for with a condition variable, not std::atomic's wait: MinGW's runtime can lose its
    // wake-up, and a waiter would then wait for ever.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_firstDone = false;
    std::size_t m_done = 0;
};

} // namespace tessel
