#include "FileReport.h"

#include "ProgressMeter.h"
#include "Quote.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace tessel::cli {

namespace {

std::atomic<bool> g_outputClosed{false};

} // namespace

bool outputClosed() {
    return g_outputClosed;
}

void noteOutputFailure(int error) {
    if (error == EPIPE) {
        g_outputClosed = true;
    }
}

void FileReport::result(const std::string& file, const std::string& what) {
    clearMeter();
    if (std::printf("%s: %s\n", quoteName(file).c_str(), escapeControls(what).c_str()) < 0) {
        noteOutputFailure(errno);
    }
    m_pending = true;
}

void FileReport::failure(const std::string& file, const std::string& what) {
    clearMeter();
    // Results said before it come before it, in a pipe as on a terminal.
    flush();
    std::fprintf(stderr, "%s: %s\n", quoteName(file).c_str(), escapeControls(what).c_str());
    m_failed = true;
}

void FileReport::flush() {
    if (m_pending) {
        if (std::fflush(stdout) != 0) {
            noteOutputFailure(errno);
        }
        m_pending = false;
    }
}

void FileReport::clearMeter() {
    if (m_meter != nullptr) {
        m_meter->clear();
    }
}

} // namespace tessel::cli
