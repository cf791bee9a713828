#include "pipeline/WorkThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tessel {
namespace {

// Every item of a spread job is done once, after its first step, with threads or without any
// (the waiter does it all then); work posted comes back with its result or what it raised.
TEST(WorkThreads, DoEveryItemOnceAndHandBackWhatWorkGave) {
    for (const unsigned threads : {0u, 1u, 4u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        WorkThreads io(threads);
        EXPECT_EQ(io.threads(), threads);
        std::atomic<bool> firstDone{false};
        std::vector<std::atomic<int>> taken(100);
        std::atomic<int> beforeFirst{0};
        const auto job = io.spread(
            taken.size(), [&] { firstDone = true; },
            [&](std::size_t i) {
                beforeFirst += firstDone ? 0 : 1;
                ++taken[i];
            });
        job->wait();
        EXPECT_EQ(beforeFirst, 0);
        for (std::size_t i = 0; i < taken.size(); ++i) {
            EXPECT_EQ(taken[i], 1) << i;
        }
        EXPECT_EQ(io.post([] { return 42; }).get(), 42);
        auto raised = io.post([]() -> int { throw std::runtime_error("from the thread"); });
        EXPECT_THROW(raised.get(), std::runtime_error);
        io.spread(
              0, [] { ADD_FAILURE() << "no first step without items"; }, [](std::size_t) {})
            ->wait();
    }
}

// Both halves are done before both() returns, the second on another thread where there is one;
// what the first raised comes first, and what the second raised is not lost.
TEST(WorkThreads, BothHalvesEndBeforeEitherFailureIsRaised) {
    for (const unsigned threads : {0u, 1u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        WorkThreads beside(threads);
        std::atomic<bool> secondDone{false};
        std::thread::id secondOn;
        beside.both([] {},
                    [&] {
                        secondOn = std::this_thread::get_id();
                        secondDone = true;
                    });
        EXPECT_TRUE(secondDone);
        EXPECT_EQ(secondOn != std::this_thread::get_id(), threads > 0);
        secondDone = false;
        try {
            beside.both([] { throw std::runtime_error("first"); },
                        [&] {
                            secondDone = true;
                            throw std::logic_error("second");
                        });
            ADD_FAILURE() << "nothing raised";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "first");
        }
        EXPECT_TRUE(secondDone) << "the second half ended before the first's failure was raised";
        EXPECT_THROW(beside.both([] {}, [] { throw std::logic_error("second"); }), std::logic_error);
    }
}

// Started on demand, a thread is asked for only when work finds every thread busy, never more
// than the limit; until then none runs. Everything given is done, the spread job too.
TEST(WorkThreads, StartOnDemandOnlyWhatTheWorkNeeds) {
    WorkThreads io(WorkThreads::OnDemand{3});
    EXPECT_EQ(io.threads(), 0u);
    EXPECT_EQ(io.post([] { return 1; }).get(), 1);
    EXPECT_EQ(io.threads(), 1u) << "one piece of work needs one thread";

    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::vector<std::future<int>> held;
    held.reserve(5);
    for (int i = 0; i < 5; ++i) {
        held.push_back(io.post([released, i] {
            released.wait();
            return i;
        }));
    }
    EXPECT_EQ(io.threads(), 3u);
    release.set_value();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(held[static_cast<std::size_t>(i)].get(), i);
    }
    std::atomic<int> items{0};
    io.spread(50, {}, [&](std::size_t) { ++items; })->wait();
    EXPECT_EQ(items, 50);
    EXPECT_EQ(io.threads(), 3u);
}

} // namespace
} // namespace tessel
