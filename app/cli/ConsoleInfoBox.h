// The component's information box for the command line: each message becomes one line on stderr,
// after the name of the file it is about.
#pragma once

#include "InfoBox.h"

#include <cstdio>
#include <string>

namespace tessel::cli {

class ProgressMeter;

class ConsoleInfoBox : public InfoBox {
public:
    explicit ConsoleInfoBox(std::FILE* out) : m_out(out) {}
    /// Writes "NAME: " and the text converted from Windows-1252 to UTF-8, as the component words
    /// it, on a line of its own; control characters are escaped, so it stays one line.
    void Show(const std::string& text) override;
    /// Writes the text as Show does, and the detail, indented and escaped, on the line after it.
    void ShowFailure(const std::string& text, const FailureWords& detail) override;
    /// How many messages were shown: with Execute, any message means a refusal or a failure.
    int shown() const { return m_shown; }
    /// A meter whose line is cleared before a message is written.
    void setProgressMeter(ProgressMeter* meter) { m_meter = meter; }
    /// The file the next messages are about, as typed; shown quoted (quoteName) before each.
    void setSubject(const std::string& fileName) { m_subject = fileName; }

private:
    std::FILE* m_out;
    ProgressMeter* m_meter = nullptr;
    int m_shown = 0;
    std::string m_subject;
};

} // namespace tessel::cli
