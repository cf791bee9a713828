// The user's language for Tessel's words: gettext's text domain "tessel". Every text is written
// in English where it is made, marked with _() where it is said and with N_() where it is only
// listed; the English is the key, and where the user's language has no translation it is the
// text itself. Placeholders are %1 to %9, so a translation may put them in any order.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tessel {

/// The text domain: the catalogs are LOCALEDIR/LANGUAGE/LC_MESSAGES/tessel.mo.
inline constexpr const char* kTextDomain = "tessel";

/// english in the language of the process's LC_MESSAGES (and LANGUAGE), in UTF-8; english itself
/// where there is no translation, and always where english is empty. The front end chooses the
/// language by calling setlocale(); the catalogs are found beside the program, installed or in
/// the build tree.
const char* _(const char* english);
std::string _(const std::string& english);

/// The form for count of a text that has a singular and a plural in English.
const char* n_(const char* singular, const char* plural, unsigned long count);

/// Marks a text for the catalogs where it is only listed; _() translates it where it is said.
constexpr const char* N_(const char* english) {
    return english;
}

/// text with each %1 to %9 replaced by the value of its number, in one pass: a value is never
/// searched for placeholders, so a file name with "%1" in it stays as it is.
std::string fill(std::string_view text, std::initializer_list<std::string_view> values);

} // namespace tessel
