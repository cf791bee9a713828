// One updating line on the terminal while a large file is processed (percent and speed), or
// while a batch of files is (files and megabytes done of all).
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

    /// From now on the line is about a whole batch of files holding bytes in all. It is drawn
    /// at most every kBatchInterval, the first time once the batch has run that long, so a short
    /// batch draws nothing.
    void startBatch(std::size_t files, std::uint64_t bytes);
    /// The next file of the batch, of the given size; update() then reports progress within it.
    void beginFile(std::uint64_t size);
    /// The file begun last is finished, whatever became of it.
    void fileDone();

    static constexpr std::chrono::milliseconds kBatchInterval{200};

private:
    void drawBatch(std::uint64_t partial);
    void draw(const char* line, int width);

    std::FILE* m_out;
    bool m_enabled;
    std::string m_label;
    std::chrono::steady_clock::time_point m_start;
    bool m_started = false;
    int m_shownPercent = -1;
    std::size_t m_shownWidth = 0;

    bool m_batch = false;
    std::size_t m_batchFiles = 0;
    std::size_t m_filesDone = 0;
    std::uint64_t m_batchBytes = 0;
    std::uint64_t m_bytesDone = 0;
    std::uint64_t m_currentSize = 0;
    std::chrono::steady_clock::time_point m_lastDraw;
};

} // namespace tessel::cli
