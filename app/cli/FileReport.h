// The lines tessel-cli says about single files, and what it learns from writing them.
#pragma once

#include <string>

namespace tessel::cli {

class ProgressMeter;

/// Whether a write to standard output failed with EPIPE: its reader is gone, and the work stops
/// as it does for a signal.
bool outputClosed();
/// Notes the error number of a failed write to standard output.
void noteOutputFailure(int error);

/// The lines about single files: results on stdout, failures on stderr, each starting with the
/// file's quoted name, and never drawn over by the progress line.
class FileReport {
public:
    explicit FileReport(ProgressMeter* meter = nullptr) : m_meter(meter) {}

    void result(const std::string& file, const std::string& what);
    void failure(const std::string& file, const std::string& what);
    /// A reader of a pipe sees the results said so far: after each file, or each group of a
    /// batch (one write for a thousand small files rather than one each).
    void flush();
    void setFailed() { m_failed = true; }
    bool failed() const { return m_failed; }

private:
    void clearMeter();

    ProgressMeter* m_meter;
    bool m_failed = false;
    bool m_pending = false;
};

} // namespace tessel::cli
