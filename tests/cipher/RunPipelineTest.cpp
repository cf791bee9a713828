#include "pipeline/RunPipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tessel {
namespace {

constexpr std::size_t kSlots = 3;

// Runs that carry their number through the three stages, each stage pausing at random so that
// the threads meet in every order.
struct Runs {
    std::uint64_t count = 0;
    std::vector<std::uint64_t> slot = std::vector<std::uint64_t>(kSlots);
    std::vector<std::uint64_t> fetched, worked, delivered;

    static void jitter(std::mt19937& random) { std::this_thread::sleep_for(std::chrono::microseconds(random() % 200)); }
};

TEST(RunPipeline, EveryStageSeesEveryRunOnceAndInOrder) {
    Runs runs;
    runs.count = 200;
    std::mt19937 fetchRandom(1);
    std::mt19937 workRandom(2);
    std::mt19937 deliverRandom(3);
    runPipeline(kSlots, RunStages{[&](std::size_t slot, std::uint64_t run) {
                                      if (run == runs.count) {
                                          return false;
                                      }
                                      Runs::jitter(fetchRandom);
                                      runs.slot[slot] = run;
                                      runs.fetched.push_back(run);
                                      return true;
                                  },
                                  [&](std::size_t slot) {
                                      Runs::jitter(workRandom);
                                      runs.worked.push_back(runs.slot[slot]);
                                      return true;
                                  },
                                  [&](std::size_t slot) {
                                      Runs::jitter(deliverRandom);
                                      runs.delivered.push_back(runs.slot[slot]);
                                      return true;
                                  }});
    std::vector<std::uint64_t> all(runs.count);
    for (std::uint64_t i = 0; i < runs.count; ++i) {
        all[i] = i;
    }
    EXPECT_EQ(runs.fetched, all);
    EXPECT_EQ(runs.worked, all);
    // A run's slot was not taken for a later run before it was delivered.
    EXPECT_EQ(runs.delivered, all);
}

// Where a stage ends the pipeline, by refusing a run or raising, the runs before it are still
// delivered (but where a stage raised), none after it is, and the exception reaches the caller.
TEST(RunPipeline, AStageThatStopsOrRaisesEndsItAtThatRun) {
    enum class Stage { Fetch, Work, Deliver };
    struct Case {
        const char* name;
        Stage stage;
        bool raises;
        std::vector<std::uint64_t> delivered;
    };
    const std::vector<Case> cases{
        {"fetch ends", Stage::Fetch, false, {0, 1, 2, 3, 4, 5, 6}},
        {"work refuses", Stage::Work, false, {0, 1, 2, 3, 4, 5, 6}},
        {"delivery stops", Stage::Deliver, false, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"fetch raises", Stage::Fetch, true, {}},
        {"work raises", Stage::Work, true, {}},
        {"delivery raises", Stage::Deliver, true, {0, 1, 2, 3, 4, 5, 6}},
    };
    constexpr std::uint64_t kStopAt = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint64_t> slot(kSlots);
        std::vector<std::uint64_t> delivered;
        std::uint64_t lastFetched = 0;
        const auto stopsHere = [&](Stage stage, std::uint64_t run) {
            if (stage != c.stage || run != kStopAt) {
                return false;
            }
            if (c.raises) {
                throw std::runtime_error("stage failed");
            }
            return true;
        };
        const RunStages stages{[&](std::size_t at, std::uint64_t run) {
                                   lastFetched = run;
                                   if (run == 100 || stopsHere(Stage::Fetch, run)) {
                                       return false;
                                   }
                                   slot[at] = run;
                                   return true;
                               },
                               [&](std::size_t at) { return !stopsHere(Stage::Work, slot[at]); },
                               [&](std::size_t at) {
                                   if (stopsHere(Stage::Deliver, slot[at])) {
                                       delivered.push_back(slot[at]);
                                       return false;
                                   }
                                   delivered.push_back(slot[at]);
                                   return true;
                               }};
        if (c.raises) {
            EXPECT_THROW(runPipeline(kSlots, stages), std::runtime_error);
            // The stages stop at their next run: nothing after the failing one is delivered.
            ASSERT_LE(delivered.size(), kStopAt);
            for (std::size_t i = 0; i < delivered.size(); ++i) {
                EXPECT_EQ(delivered[i], i);
            }
            if (c.stage == Stage::Deliver) {
                EXPECT_EQ(delivered, c.delivered);
            }
        } else {
            runPipeline(kSlots, stages);
            EXPECT_EQ(delivered, c.delivered);
        }
        // No more runs are fetched than the slots hold beyond the one that ended it.
        EXPECT_LE(lastFetched, kStopAt + kSlots);
    }
}

} // namespace
} // namespace tessel
