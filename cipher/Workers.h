// A few threads that share one piece of work, taking its items by an index they count up together.
#pragma once

#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace tessel {

/// Starts up to count threads running work; fewer, or none, where the system gives no more. The
/// caller makes sure the work gets done all the same (by running it too, or where none started).
template <typename Work> std::vector<std::jthread> startWorkers(std::size_t count, const Work& work) {
    std::vector<std::jthread> pool;
    pool.reserve(count);
    for (std::size_t t = 0; t < count; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    return pool;
}

} // namespace tessel
