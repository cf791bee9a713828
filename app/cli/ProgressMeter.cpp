#include "ProgressMeter.h"

namespace tessel::cli {

ProgressMeter::ProgressMeter(std::FILE* out, bool enabled, std::string label)
    : m_out(out), m_enabled(enabled), m_label(std::move(label)) {}

ProgressMeter::~ProgressMeter() {
    clear();
}

void ProgressMeter::update(std::uint64_t done, std::uint64_t total) {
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
    int width = 0;
    if (seconds > 0.1) {
        const double megabytesPerSecond = static_cast<double>(capped) / (1024.0 * 1024.0) / seconds;
        width = std::snprintf(line, sizeof line, "%s %3d%%  %.1f MB/s", m_label.c_str(), percent, megabytesPerSecond);
    } else {
        width = std::snprintf(line, sizeof line, "%s %3d%%", m_label.c_str(), percent);
    }
    if (width <= 0) {
        return;
    }
    const std::size_t length =
        static_cast<std::size_t>(width) < sizeof line ? static_cast<std::size_t>(width) : sizeof line - 1;
    // Pad over the end of a longer line drawn before.
    const std::size_t padding = m_shownWidth > length ? m_shownWidth - length : 0;
    std::fprintf(m_out, "\r%s%*s", line, static_cast<int>(padding), "");
    std::fflush(m_out);
    m_shownWidth = length > m_shownWidth ? length : m_shownWidth;
}

void ProgressMeter::clear() {
    if (m_shownWidth == 0) {
        return;
    }
    std::fprintf(m_out, "\r%*s\r", static_cast<int>(m_shownWidth), "");
    std::fflush(m_out);
    m_shownWidth = 0;
    m_shownPercent = -1;
}

} // namespace tessel::cli
