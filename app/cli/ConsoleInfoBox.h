// The component's information box for the command line: each message becomes one line on stderr.
#pragma once

#include "InfoBox.h"

#include <cstdio>

namespace tessel::cli {

class ProgressMeter;

class ConsoleInfoBox : public InfoBox {
public:
    explicit ConsoleInfoBox(std::FILE* out) : m_out(out) {}
    /// Writes the text converted from Windows-1252 to UTF-8, as the component words it, on a
    /// line of its own.
    void Show(const std::string& text) override;
    /// Writes the text as Show does, and the detail on the line after it.
    void ShowFailure(const std::string& text, const std::string& detail) override;
    /// How many messages were shown: with Execute, any message means a refusal or a failure.
    int shown() const { return m_shown; }
    /// A meter whose line is cleared before a message is written.
    void setProgressMeter(ProgressMeter* meter) { m_meter = meter; }

private:
    std::FILE* m_out;
    ProgressMeter* m_meter = nullptr;
    int m_shown = 0;
};

} // namespace tessel::cli
