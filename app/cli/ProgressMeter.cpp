#include "ProgressMeter.h"

#include "words/Translation.h"

#include <cstring>

namespace tessel::cli {

ProgressMeter::ProgressMeter(std::FILE* out, bool enabled, std::string label)
    : m_out(out), m_enabled(enabled), m_label(std::move(label)) {}

ProgressMeter::~ProgressMeter() {
    clear();
}

void ProgressMeter::update(std::uint64_t done, std::uint64_t total) {
    if (m_enabled && m_batch && total != 0) {
        const double part = static_cast<double>(done < total ? done : total) / static_cast<double>(total);
        drawBatch(static_cast<std::uint64_t>(part * static_cast<double>(m_currentSize)));
        return;
    }
    if (!m_enabled || total < kMinimumTotal) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!m_started) {
        m_start = now;
        m_started = true;
    }
    const std::uint64_t capped = done < total ? done : total;
    const int percent = static_cast<int>(capped * 100 / total);
    if (percent == m_shownPercent) {
        return;
    }
    m_shownPercent = percent;

    const double seconds = std::chrono::duration<double>(now - m_start).count();
    char line[128];
    int width = std::snprintf(line, sizeof line, "%s %3d%%", m_label.c_str(), percent);
    if (seconds > 0.1 && width > 0) {
        const double megabytesPerSecond = static_cast<double>(capped) / (1024.0 * 1024.0) / seconds;
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.1f", megabytesPerSecond);
        // The unit is the language's (Mo/s in French).
        const std::string speed = fill(_("%1 MB/s"), {rate});
        width = std::snprintf(line, sizeof line, "%s %3d%%  %s", m_label.c_str(), percent, speed.c_str());
    }
    draw(line, width);
}

void ProgressMeter::startBatch(std::size_t files, std::uint64_t bytes) {
    m_batch = true;
    m_batchFiles = files;
    m_batchBytes = bytes;
    m_filesDone = 0;
    m_bytesDone = 0;
    m_start = std::chrono::steady_clock::now();
    m_lastDraw = m_start;
}

void ProgressMeter::beginFile(std::uint64_t size) {
    m_currentSize = size;
}

void ProgressMeter::fileDone() {
    ++m_filesDone;
    m_bytesDone += m_currentSize;
    // The size is now part of m_bytesDone; left here, a later update() would count it twice.
    m_currentSize = 0;
    if (m_enabled && m_batch) {
        drawBatch(0);
    }
}

void ProgressMeter::drawBatch(std::uint64_t partial) {
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastDraw < kBatchInterval) {
        return;
    }
    m_lastDraw = now;
    const double megabyte = 1024.0 * 1024.0;
    char done[32];
    char all[32];
    std::snprintf(done, sizeof done, "%.1f", static_cast<double>(m_bytesDone + partial) / megabyte);
    std::snprintf(all, sizeof all, "%.1f", static_cast<double>(m_batchBytes) / megabyte);
    const std::string line = fill(_("%1 %2/%3 files  %4/%5 MB"),
                                  {m_label, std::to_string(m_filesDone), std::to_string(m_batchFiles), done, all});
    draw(line.c_str(), static_cast<int>(line.size()));
}

void ProgressMeter::draw(const char* line, int width) {
    if (width <= 0) {
        return;
    }
    // Measured in the buffer, because snprintf returns the untruncated length, which a long label
    // can push past the buffer.
    const std::size_t length = std::strlen(line);
    // Pad over the end of a longer line drawn before.
    const std::size_t padding = m_shownWidth > length ? m_shownWidth - length : 0;
    std::fprintf(m_out, "\r%s%*s", line, static_cast<int>(padding), "");
    std::fflush(m_out);
    // The widest line counts: after 20 characters, a line of 15 gets 5 spaces and the width stays
    // 20.
    m_shownWidth = length > m_shownWidth ? length : m_shownWidth;
}

void ProgressMeter::clear() {
    if (m_shownWidth == 0) {
        return;
    }
    std::fprintf(m_out, "\r%*s\r", static_cast<int>(m_shownWidth), "");
    std::fflush(m_out);
    m_shownWidth = 0;
    // Lets the next update() draw even if the percent has not changed.
    m_shownPercent = -1;
}

} // namespace tessel::cli
