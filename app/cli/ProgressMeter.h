// One updating line on the terminal while a large file is processed: percent and speed.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tessel::cli {

class ProgressMeter {
public:
    /// Smaller jobs finish before a meter would be worth reading.
    static constexpr std::uint64_t kMinimumTotal = 16ull * 1024 * 1024;

    /// Draws on out only when enabled (stderr is a terminal); the label starts the line.
    ProgressMeter(std::FILE* out, bool enabled, std::string label);
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;
    /// Clears the line, so a message that follows starts on a clean one.
    ~ProgressMeter();

    /// Bytes done out of total, as the component reports them. Redraws only when the shown
    /// percent changes, so a fast job does not flood the terminal.
    void update(std::uint64_t done, std::uint64_t total);
    void clear();

private:
    std::FILE* m_out;
    bool m_enabled;
    std::string m_label;
    std::chrono::steady_clock::time_point m_start;
    bool m_started = false;
    int m_shownPercent = -1;
    std::size_t m_shownWidth = 0;
};

} // namespace tessel::cli
