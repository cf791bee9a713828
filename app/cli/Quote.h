// File names and texts written so that they can't be misread: one name, one line, one shell word.
#pragma once

#include <string>

namespace tessel::cli {

/// A file name as `ls --quoting-style=shell-escape` writes it. A name of safe characters only
/// (letters, digits, "%+,-./:@_", printable non-ASCII UTF-8 text, and "~" or "#" after the start)
/// comes back as it is. Any other name is written as a shell word that gives the name back: text
/// in single quotes, a quote as \', and each control character or byte that is not UTF-8 as
/// $'\n', $'\t', $'\033' and the like. The result never holds a control character.
std::string quoteName(const std::string& name);

/// Free text (a message that may hold names) on one line: each control character and each byte
/// that is not UTF-8 is written as a C escape (\n, \t, \033, \377), a backslash stays as it is.
std::string escapeControls(const std::string& text);

} // namespace tessel::cli
