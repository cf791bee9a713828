#include "ConsoleInfoBox.h"

#include "Codepage.h"
#include "ProgressMeter.h"
#include "Quote.h"

#include "words/Translation.h"

namespace tessel::cli {

void ConsoleInfoBox::Show(const std::string& text) {
    ++m_shown;
    if (m_meter != nullptr) {
        m_meter->clear();
    }
    std::string message = cp1252ToUtf8(text);
    if (!message.empty() && message.back() == '\n') {
        message.pop_back();
    }
    // The component's messages are its values, in English; they are translated only here, where
    // they are shown.
    message = _(message);
    const std::string line =
        (m_subject.empty() ? std::string() : quoteName(m_subject) + ": ") + escapeControls(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), m_out);
    std::fflush(m_out);
}

void ConsoleInfoBox::ShowFailure(const std::string& text, const FailureWords& detail) {
    Show(text);
    std::fprintf(m_out, "  %s\n", escapeControls(detail.joined()).c_str());
    std::fflush(m_out);
}

} // namespace tessel::cli
