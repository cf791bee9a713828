// How the component speaks to the user: one modal information box with an OK button.
// The window shows it as a message box captioned "Information"; the command line writes it to stderr.
#pragma once

#include "facts/OperationResult.h"

#include <string>

namespace tessel {

class InfoBox {
public:
    /// The caption every box of the component carries.
    static constexpr const char* Caption = "Information";

    virtual ~InfoBox() = default;
    /// Shows the text and returns when the user has closed the box. The text is a byte string
    /// in the Windows-1252 code page (see Codepage.h).
    virtual void Show(const std::string& text) = 0;
    /// Shows a failure: the component's message, and beneath it what failed (the step, the file,
    /// the system's words) and what is left where, in UTF-8. A front end that can't show the
    /// detail shows the message alone.
    virtual void ShowFailure(const std::string& text, const FailureWords& detail) {
        static_cast<void>(detail);
        Show(text);
    }
};

} // namespace tessel
