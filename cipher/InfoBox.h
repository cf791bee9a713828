// How the component speaks to the user: one modal information box with an OK button.
// The window shows it as a message box captioned "Information"; the command line writes it to stderr.
#pragma once

#include <string>

namespace tessel {

class InfoBox {
public:
    virtual ~InfoBox() = default;
    /// Shows the text and returns when the user has closed the box. The text is a byte string
    /// in the Windows-1252 code page (see Codepage.h).
    virtual void Show(const std::string& text) = 0;
};

} // namespace tessel
